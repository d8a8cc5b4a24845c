/*
 * Compares the text RoomInfoLine::line() returns with a line put together directly from the form's
 * XML. The tests ask the same RoomInfoLine repeatedly about a room, so a later call can meet what
 * an earlier one left behind. roomInfoForm() supplies equal but separate forms, a Change alters
 * one of them, and expectedLine() computes the wanted text afresh each time.
 */
#include <gloox/dataform.h>
#include <gloox/dataformfield.h>
#include <gloox/tag.h>
#include <QtTest>
#include <functional>
#include <memory>

#include "chat/roominfoline.h"
#include "support/testenvironment.h"

namespace {

using Change = std::function<void(gloox::DataForm&)>;

// A room-information form as a conference service answers it.
std::unique_ptr<gloox::DataForm> roomInfoForm() {
    auto form = std::make_unique<gloox::DataForm>(gloox::TypeResult);
    form->addField(gloox::DataFormField::TypeHidden, "FORM_TYPE", "http://jabber.org/protocol/muc#roominfo");
    form->addField(gloox::DataFormField::TypeTextSingle, "muc#roominfo_occupants", "20",
                   "Number of occupants");
    gloox::DataFormField* lang =
        form->addField(gloox::DataFormField::TypeListSingle, "muc#roominfo_lang", "zh");
    lang->addOption("Chinese", "zh");
    // The markup characters and quotes make the line depend on correct XML escaping.
    form->addField(gloox::DataFormField::TypeTextSingle, "muc#roominfo_description", "a <b> & 'c'");
    return form;
}

// The field stays owned by the form, so a setter called on the result changes the form in place.
// The name must exist, since the callers use the pointer unchecked.
gloox::DataFormField* field(gloox::DataForm& form, const char* name) {
    return form.field(name);
}

std::string expectedLine(int features, const std::string& name, const gloox::DataForm* form) {
    std::string xml;
    if (form != nullptr) {
        // tag() builds a new tag that belongs to the caller, hence the delete. Without a form the
        // XML part stays empty.
        gloox::Tag* tag = form->tag();
        xml = tag->xml();
        delete tag;
    }
    return "features: " + std::to_string(features) + ", name: " + name + ", form xml: " + xml + "\n";
}

}  // namespace

// Lets a std::function travel through a QTest data column. It has to stand outside the unnamed
// namespace, because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Change)

// The line for each room-information answer is the library's XML of the form, whether it was built anew or
// taken from the previous answer.
class TestRoomInfoLine : public QObject {
    Q_OBJECT
private slots:
    void lineFollowsEveryChange_data() {
        QTest::addColumn<Change>("change");
        // Equal content in a different object: the line must be the same as before.
        QTest::newRow("same form") << Change([](gloox::DataForm&) {});
        QTest::newRow("value") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_occupants")->setValue("21"); });
        // Adds the value the field already has, so the list grows from one "20" to two. Comparing
        // first values alone would miss it.
        QTest::newRow("second value")
            << Change([](gloox::DataForm& f) { field(f, "muc#roominfo_occupants")->addValue("20"); });
        QTest::newRow("label") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_occupants")->setLabel("n"); });
        QTest::newRow("description") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_occupants")->setDescription("d"); });
        QTest::newRow("required") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_occupants")->setRequired(true); });
        QTest::newRow("option") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_lang")->addOption("English", "en"); });
        QTest::newRow("field name") << Change(
            [](gloox::DataForm& f) { field(f, "muc#roominfo_lang")->setName("x"); });
        QTest::newRow("field added") << Change([](gloox::DataForm& f) {
            f.addField(gloox::DataFormField::TypeBoolean, "muc#roomconfig_x", "1");
        });
        QTest::newRow("field removed") << Change([](gloox::DataForm& f) {
            // The list holds plain pointers: the field is deleted and its entry removed, so that
            // the form does not delete it a second time.
            delete f.fields().back();
            f.fields().pop_back();
        });
        QTest::newRow("field replaced by another type") << Change([](gloox::DataForm& f) {
            delete f.fields().back();
            f.fields().pop_back();
            // Name and value are those of the field just removed; the type is the one difference.
            f.addField(gloox::DataFormField::TypeTextMulti, "muc#roominfo_description", "a <b> & 'c'");
        });
        QTest::newRow("title") << Change([](gloox::DataForm& f) { f.setTitle("Room"); });
        QTest::newRow("instructions") << Change([](gloox::DataForm& f) { f.setInstructions({"read"}); });
        QTest::newRow("form type") << Change([](gloox::DataForm& f) { f.setType(gloox::TypeForm); });
    }
    void lineFollowsEveryChange() {
        QFETCH(Change, change);
        // One object for all three calls: the first sees the original form, the second the changed
        // one under the same room, so a stale XML would show up as a mismatch.
        RoomInfoLine lines;
        const std::unique_ptr<gloox::DataForm> first = roomInfoForm();
        QCOMPARE(lines.line("r@conference.x", 5, "room", first.get()), expectedLine(5, "room", first.get()));
        const std::unique_ptr<gloox::DataForm> second = roomInfoForm();
        change(*second);
        QCOMPARE(lines.line("r@conference.x", 5, "room", second.get()),
                 expectedLine(5, "room", second.get()));
        // The form is unchanged but features and name are new, so the line must begin "features:
        // 6, name: new" even if its XML is taken over.
        QCOMPARE(lines.line("r@conference.x", 6, "new", second.get()), expectedLine(6, "new", second.get()));
    }

    void roomsKeepTheirOwnForms() {
        RoomInfoLine lines;
        const std::unique_ptr<gloox::DataForm> a = roomInfoForm();
        const std::unique_ptr<gloox::DataForm> b = roomInfoForm();
        field(*b, "muc#roominfo_occupants")->setValue("3");
        // The second round asks for each room after the other has been answered. The forms differ
        // in the occupants, 20 and 3, so mixing up the rooms would change a line.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(lines.line("a@c", 1, "a", a.get()), expectedLine(1, "a", a.get()));
            QCOMPARE(lines.line("b@c", 1, "b", b.get()), expectedLine(1, "b", b.get()));
        }
    }

    void answerWithoutForm() {
        RoomInfoLine lines;
        const std::unique_ptr<gloox::DataForm> form = roomInfoForm();
        // Leaves a form behind for this room; the following answer has none and must not bring the
        // old XML back.
        lines.line("r@c", 0, "r", form.get());
        QCOMPARE(lines.line("r@c", 0, "r", nullptr), std::string("features: 0, name: r, form xml: \n"));
    }
};

BRIMLO_TEST_MAIN(TestRoomInfoLine)
#include "tst_roominfoline.moc"
