#pragma once

#include <QString>
#include <QTranslator>

// The application's one translator: the Chinese or English texts of the front end, from the bundle. The
// framework's own texts (the buttons and labels of file dialogs) follow the same language, and so does the
// default locale, which the web engine takes when it starts (its own pages, the language OA pages are asked
// in).
class Translator : public QTranslator {
    Q_OBJECT
public:
    static Translator* instance();

    // The language code last given to load().
    QString strGetCurLanguageType() const;

public slots:
    // "zh" or "en"; any other code loads nothing and keeps the texts loaded before.
    void load(QString filename);

signals:
    void languageChanged(QString filename);

private:
    static Translator* m_instance;
    Translator() = default;

    QString m_language;
    QTranslator m_framework;
    bool m_frameworkInstalled = false;
};
