/*
 * Compares pinyinInitials with a table of names: a Han character gives the first letter of its
 * reading, a Latin word its first letter in lower case, and digits stay as they are.
 */
#include <QtTest>

#include "local/pinyininitials.h"
#include "support/testenvironment.h"

class TestPinyinInitials : public QObject {
    Q_OBJECT
private slots:
    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two characters") << QStringLiteral("张三") << QStringLiteral("zs");
        QTest::newRow("demo names") << QStringLiteral("李四王五赵六") << QStringLiteral("lswwzl");
        QTest::newRow("first and last of the table") << QStringLiteral("啊座") << QStringLiteral("az");
        // Syllables that begin with a vowel give that vowel.
        QTest::newRow("o and e") << QStringLiteral("欧阳鹅") << QStringLiteral("oye");
        QTest::newRow("group name with digits") << QStringLiteral("项目组2026") << QStringLiteral("xmz2026");
        QTest::newRow("latin words") << QStringLiteral("Alice Wong") << QStringLiteral("aw");
        // A change of script starts a new letter without a space: "t" for Tom, then "z" for 张.
        QTest::newRow("mixed") << QStringLiteral("Tom张") << QStringLiteral("tz");
        QTest::newRow("punctuation and emoji give nothing")
            << (QStringLiteral("，。!") + QString::fromUcs4(U"😀")) << QString();
        // Null strings are enough here: QString compares null and empty as equal.
        QTest::newRow("empty") << QString() << QString();
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(pinyinInitials(name), initials);
    }
};

BRIMLO_TEST_MAIN(TestPinyinInitials)
#include "tst_pinyininitials.moc"
