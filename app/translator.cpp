#include "app/translator.h"

Translator* Translator::instance() {
    static Translator* translator = new Translator();
    return translator;
}

QString Translator::strGetCurLanguageType() const {
    return m_language;
}

void Translator::load(QString filename) {
    m_language = filename;
    if (filename == QLatin1String("en")) {
        QTranslator::load(QStringLiteral(":/en_us.qm"));
    } else if (filename == QLatin1String("zh")) {
        QTranslator::load(QStringLiteral(":/zh_cn.qm"));
    }
    emit languageChanged(filename);
}
