/*
 * Checks TransData as a keyed store that signals each setData, and ParseHtml as a converter from a
 * rich-text document to plain text. No server or waiting is involved: the signals arrive before
 * setData returns, so the spies are read straight away.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextDocument>
#include <QtTest>
#include <memory>

#include "support/testenvironment.h"
#include "webservices/parsehtml.h"
#include "webservices/transdata.h"

class TestRelay : public QObject {
    Q_OBJECT
private slots:
    void keyLifecycle() {
        TransData relay;
        QVERIFY(!relay.isExist("form"));
        relay.setData("form", "page", "{\"a\":1}");
        QVERIFY(relay.isExist("form"));
        // Keys are compared exactly: case and a trailing blank both make a different key.
        QVERIFY(!relay.isExist("Form"));
        QVERIFY(!relay.isExist("form "));
        relay.removeData("form");
        QVERIFY(!relay.isExist("form"));
    }

    void everySetDataTriggersOnce() {
        TransData relay;
        QSignalSpy triggers(&relay, &TransData::_sig_trigger);
        relay.setData("k", "k1", "first");
        QCOMPARE(triggers.count(), 1);
        QCOMPARE(triggers.at(0), QVariantList({"k", "k1", "first"}));
        // An empty value under a known key still signals and keeps the key; only removeData takes
        // it away.
        relay.setData("k", "other", "");
        QCOMPARE(triggers.count(), 2);
        QCOMPARE(triggers.at(1), QVariantList({"k", "other", ""}));
        QVERIFY(relay.isExist("k"));
    }

    void removingAbsentKeyChangesNothing() {
        TransData relay;
        relay.setData("kept", "", "x");
        // Attached after setData, so the signal of that call is not counted.
        QSignalSpy triggers(&relay, &TransData::_sig_trigger);
        relay.removeData("absent");
        QCOMPARE(triggers.count(), 0);
        QVERIFY(relay.isExist("kept"));
        QVERIFY(!relay.isExist("absent"));
    }

    void parseHtmlGivesPlainText() {
        ParseHtml helper;
        QCOMPARE(helper.strParseHtml(nullptr), QString());
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick 2.15\nTextEdit { textFormat: TextEdit.RichText;"
            " text: '<p><b>Hello</b> there</p>' }",
            QUrl());
        std::unique_ptr<QObject> edit(component.create());
        QVERIFY2(edit, qPrintable(component.errorString()));
        // The document belongs to the TextEdit, so edit has to stay alive until the text has been
        // read.
        auto* document = edit->property("textDocument").value<QQuickTextDocument*>();
        QVERIFY(document);
        QCOMPARE(helper.strParseHtml(document), QStringLiteral("Hello there"));
    }
};

BRIMLO_TEST_MAIN(TestRelay)
#include "tst_relay.moc"
