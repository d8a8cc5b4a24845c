/*
 * Switches texts, default locale and framework texts together, then announces the change.
 */
#include "app/translator.h"
#include "local/processwide.h"

Translator* Translator::m_instance = nullptr;

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

Translator* Translator::instance() {
    return createOnce(m_instance, [] { return new Translator(); });
}

QString Translator::strGetCurLanguageType() const {
    return m_language;
}

// Any code is remembered and announced, even one that loads nothing.
void Translator::load(QString filename) {
    m_language = filename;
    if (filename == QLatin1String("en")) {
        QTranslator::load(QStringLiteral(":/en_us.qm"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The framework's texts are English without a translation.
        m_framework.load(QString());
    } else if (filename == QLatin1String("zh")) {
        QTranslator::load(QStringLiteral(":/zh_cn.qm"));
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // Looks for qtbase_zh_CN.qm, then for shorter names such as qtbase_zh.qm.
        m_framework.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    }
    // Without an application object the installation is left to a later load().
    if (!m_frameworkInstalled && QCoreApplication::instance()) {
        // Installed once: an empty translator reports false but stays installed.
        QCoreApplication::installTranslator(&m_framework);
        m_frameworkInstalled = true;
    }
    // Emitted last, so that receivers which retranslate already get the new texts.
    emit languageChanged(filename);
}
