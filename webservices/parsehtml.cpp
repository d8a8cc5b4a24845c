/*
 * Reads the plain text out of a Qt Quick text document by way of the QTextDocument beneath it.
 */
#include "webservices/parsehtml.h"
#include "local/processwide.h"

#include <QQuickTextDocument>
#include <QTextDocument>

ParseHtml* ParseHtml::m_instance = nullptr;

ParseHtml::ParseHtml(QQuickItem* parent) : QQuickItem(parent) {}

ParseHtml* ParseHtml::getInstance() {
    return createOnce(m_instance, [] { return new ParseHtml(); });
}

QString ParseHtml::strParseHtml(QQuickTextDocument* document) {
    if (!document) {
        return QString();
    }
    // Held through a QPointer, which turns null when the document is deleted and does not own it.
    // A null argument returns earlier and leaves the remembered document as it was.
    m_pDocument = document->textDocument();
    return m_pDocument ? m_pDocument->toPlainText() : QString();
}
