#include "webservices/parsehtml.h"

#include <QQuickTextDocument>
#include <QTextDocument>

ParseHtml* ParseHtml::m_instance = nullptr;

ParseHtml::ParseHtml(QQuickItem* parent) : QQuickItem(parent) {}

ParseHtml* ParseHtml::getInstance() {
    if (!m_instance) {
        m_instance = new ParseHtml();
    }
    return m_instance;
}

QString ParseHtml::strParseHtml(QQuickTextDocument* document) {
    if (!document) {
        return QString();
    }
    m_pDocument = document->textDocument();
    return m_pDocument ? m_pDocument->toPlainText() : QString();
}
