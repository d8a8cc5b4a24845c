/*
 * Checks the answer that MUCRoomConfigHandlerTest::submittedForm() gives to a room configuration
 * form. serverForm() builds a received form, and submittedForm() walks it in step with the answer
 * to compare names, types, labels and values. A second data-driven test feeds in just the presence
 * broadcast field and looks at which roles come back. Both tests read the answer through values(),
 * which turns a field's value list into a QStringList.
 */
#include <gloox/dataform.h>

#include <QtTest>
#include <memory>

#include "chat/mucroomconfighandlertest.h"
#include "support/testenvironment.h"

using gloox::DataFormField;

namespace {

// A server form shaped like a real one: hidden FORM_TYPE, booleans, texts, list-multi, a field without value.
std::unique_ptr<gloox::DataForm> serverForm(bool withLoggingField) {
    auto form = std::make_unique<gloox::DataForm>(gloox::TypeForm, "Configuration");
    form->addField(DataFormField::TypeHidden, "FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
    form->addField(DataFormField::TypeTextSingle, "muc#roomconfig_roomname", "", "Title");
    form->addField(DataFormField::TypeBoolean, "muc#roomconfig_persistentroom", "0", "Persistent");
    form->addField(DataFormField::TypeBoolean, "muc#roomconfig_publicroom", "1");
    form->addField(DataFormField::TypeBoolean, "muc#roomconfig_membersonly", "0");
    form->addField(DataFormField::TypeBoolean, "muc#roomconfig_moderatedroom", "0");
    form->addField(DataFormField::TypeBoolean, "muc#roomconfig_changesubject", "0");
    DataFormField* broadcast =
        form->addField(DataFormField::TypeListMulti, "muc#roomconfig_presencebroadcast", "moderator");
    // The list now holds moderator and visitor but not participant, so the answer has to add a
    // role as well as keep the two received.
    broadcast->addValue("visitor");
    DataFormField* whois =
        form->addField(DataFormField::TypeListSingle, "muc#roomconfig_whois", "moderators");
    whois->addOption("Moderators only", "moderators");
    // Has no entry in the map of changed fields, so the test expects its "20" to come back
    // untouched.
    form->addField(DataFormField::TypeTextSingle, "muc#roomconfig_historylength", "20");
    if (withLoggingField) {
        form->addField(DataFormField::TypeBoolean, "muc#roomconfig_enablelogging", "1");
    }
    return form;
}

// Returns the whole value list, whereas value() gives just the first entry and would hide roles
// added behind it.
QStringList values(const DataFormField* field) {
    QStringList result;
    for (const std::string& value : field->values()) {
        result << QString::fromStdString(value);
    }
    return result;
}

}  // namespace

class TestMucRoomConfig : public QObject {
    Q_OBJECT
private slots:
    void submittedForm_data() {
        QTest::addColumn<bool>("withLoggingField");
        QTest::newRow("server-without-logging-field") << false;
        QTest::newRow("server-with-logging-field") << true;
    }

    // Every field comes back, in order, with its type and first value; only the fixed ones change.
    void submittedForm() {
        QFETCH(bool, withLoggingField);
        // Both forms are owned here, the answer through the raw pointer submittedForm() returns,
        // and both must live until the last comparison because the loop reads them side by side.
        const std::unique_ptr<gloox::DataForm> received = serverForm(withLoggingField);
        const std::unique_ptr<gloox::DataForm> submitted(MUCRoomConfigHandlerTest::submittedForm(*received));

        QCOMPARE(submitted->type(), gloox::TypeSubmit);
        // Must come before the loop: a failed QCOMPARE leaves the function, so the iterator over
        // the received fields, which has no end check of its own, cannot run past the last one.
        QCOMPARE(submitted->fields().size(), received->fields().size());

        // Expected values of the fields that are fixed. An entry whose field is not in the form,
        // such as the logging one in the first row, is simply not looked up.
        const QMap<QString, QStringList> changed = {
            {"muc#roomconfig_persistentroom", {"1"}},
            {"muc#roomconfig_membersonly", {"1"}},
            {"muc#roomconfig_changesubject", {"1"}},
            {"muc#roomconfig_publicroom", {"0"}},
            {"muc#roomconfig_enablelogging", {"0"}},
            {"muc#roomconfig_moderatedroom", {"1"}},
            {"muc#roomconfig_presencebroadcast", {"moderator", "visitor", "participant"}},
            {"muc#roomconfig_whois", {"anyone"}},
        };
        auto in = received->fields().begin();
        for (const DataFormField* out : submitted->fields()) {
            const QString name = QString::fromStdString(out->name());
            QCOMPARE(name, QString::fromStdString((*in)->name()));
            QCOMPARE(out->type(), (*in)->type());
            // The answer drops labels: the persistent room field arrives with "Persistent" and
            // must go back with none.
            QVERIFY2(out->label().empty(), qPrintable(name));
            // The first received value; an empty one for a field that had none.
            const QStringList firstValue{QString::fromStdString((*in)->value())};
            // Compares complete lists in order. The broadcast field goes in as moderator, visitor
            // and must come out as moderator, visitor, participant, while the history length falls
            // back to its received "20".
            QCOMPARE(values(out), changed.value(name, firstValue));
            ++in;
        }
        // A logging field in the answer is accepted just when the server offered one.
        QVERIFY(!submitted->hasField("muc#roomconfig_enablelogging") || withLoggingField);
    }

    // The server lists the roles it shows in any order; members must keep seeing the owner and admins
    // (moderators) and each other (participants), whatever came first.
    void presenceBroadcastKeepsEveryRole_data() {
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("submitted");
        // Expected lists are written in alphabetical order because the test sorts the roles sent
        // before comparing.
        const QStringList all{"moderator", "participant", "visitor"};
        QTest::newRow("all, visitor first") << QStringList{"visitor", "moderator", "participant"} << all;
        QTest::newRow("all, participant first") << QStringList{"participant", "visitor", "moderator"} << all;
        QTest::newRow("all, moderator first") << QStringList{"moderator", "participant", "visitor"} << all;
        QTest::newRow("no moderators")
            << QStringList{"participant"} << QStringList{"moderator", "participant"};
        // Moderator and participant are added to the received visitor, which gives all three. In
        // the next row nothing is received and visitor stays out, so that role is kept but not
        // added.
        QTest::newRow("visitors only") << QStringList{"visitor"} << all;
        QTest::newRow("nobody") << QStringList{} << QStringList{"moderator", "participant"};
    }
    void presenceBroadcastKeepsEveryRole() {
        QFETCH(QStringList, received);
        QFETCH(QStringList, submitted);
        gloox::DataForm form(gloox::TypeForm);
        DataFormField* broadcast =
            form.addField(DataFormField::TypeListMulti, "muc#roomconfig_presencebroadcast");
        gloox::StringList roles;
        for (const QString& role : received) {
            roles.push_back(role.toStdString());
        }
        // Replaces the field's values in one go; in the "nobody" row this leaves the list empty.
        broadcast->setValues(roles);
        const std::unique_ptr<gloox::DataForm> answer(MUCRoomConfigHandlerTest::submittedForm(form));
        QStringList sent = values(answer->field("muc#roomconfig_presencebroadcast"));
        // Sorting makes the order irrelevant, but a role sent twice would still fail, since the
        // list would be longer than expected.
        sent.sort();
        QCOMPARE(sent, submitted);
    }
};

BRIMLO_TEST_MAIN(TestMucRoomConfig)
#include "tst_mucroomconfig.moc"
