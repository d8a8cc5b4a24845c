#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>

class QQuickTextDocument;
class QTextDocument;

// A published helper item; it offers nothing to the front end itself.
class ParseHtml : public QQuickItem {
    Q_OBJECT
public:
    explicit ParseHtml(QQuickItem* parent = nullptr);
    static ParseHtml* getInstance();

    // The plain text of the document's underlying text document, which is remembered; empty for none.
    QString strParseHtml(QQuickTextDocument* document);

private:
    static ParseHtml* m_instance;

    QPointer<QTextDocument> m_pDocument;  // the last one given
};
