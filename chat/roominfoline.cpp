/*
 * Produces the printed line for a room-information answer while avoiding needless XML
 * serialisation. For each room, line() keeps a copy of the last form together with its XML; the
 * incoming form is compared with that copy, and the XML is rebuilt only on a difference. An answer
 * without a form leaves the stored one untouched.
 */
#include "chat/roominfoline.h"

#include <gloox/dataform.h>
#include <gloox/dataformfield.h>
#include <gloox/dataformitem.h>
#include <gloox/dataformreported.h>
#include <gloox/tag.h>

namespace {

bool sameField(const gloox::DataFormField& a, const gloox::DataFormField& b) {
    return a.type() == b.type() && a.name() == b.name() && a.required() == b.required() &&
           a.label() == b.label() && a.description() == b.description() && a.values() == b.values() &&
           a.options() == b.options();
}

bool sameFields(const gloox::DataFormFieldContainer& a, const gloox::DataFormFieldContainer& b) {
    const gloox::DataFormFieldContainer::FieldList& left = a.fields();
    const gloox::DataFormFieldContainer::FieldList& right = b.fields();
    // Equal sizes let one end test serve both iterators below. Fields are compared by position, so
    // the same fields in another order count as different, as their XML would be.
    if (left.size() != right.size()) {
        return false;
    }
    for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
        if (!sameField(**l, **r)) {
            return false;
        }
    }
    return true;
}

}  // namespace

RoomInfoLine::RoomInfoLine() = default;
RoomInfoLine::~RoomInfoLine() = default;

std::string RoomInfoLine::formXml(const gloox::DataForm* form) {
    if (form == nullptr) {
        return std::string();
    }
    gloox::Tag* tag = form->tag();
    std::string xml = tag != nullptr ? tag->xml() : std::string();
    // tag() returns a newly built tag that the caller owns.
    delete tag;
    return xml;
}

bool RoomInfoLine::sameForm(const gloox::DataForm& a, const gloox::DataForm& b) {
    if (a.type() != b.type() || a.title() != b.title() || a.instructions() != b.instructions() ||
        !sameFields(a, b) || (a.reported() == nullptr) != (b.reported() == nullptr) ||
        a.items().size() != b.items().size()) {
        return false;
    }
    // The check above made sure that both forms have a reported part or neither has, so testing
    // one is enough before dereferencing both.
    if (a.reported() != nullptr && !sameFields(*a.reported(), *b.reported())) {
        return false;
    }
    for (auto l = a.items().begin(), r = b.items().begin(); l != a.items().end(); ++l, ++r) {
        if (!sameFields(**l, **r)) {
            return false;
        }
    }
    return true;
}

std::string RoomInfoLine::line(const std::string& room, int features, const std::string& name,
                               const gloox::DataForm* form) {
    std::string xml;
    if (form != nullptr) {
        std::lock_guard<std::mutex> locker(m_lock);
        Seen& seen = m_seen[room];
        // A room seen for the first time gets an entry without a form here, which forces the XML
        // to be built.
        if (!seen.form || !sameForm(*seen.form, *form)) {
            seen.xml = formXml(form);
            seen.form = std::make_unique<gloox::DataForm>(*form);
            // A copy that lost anything could match a later form it does not stand for: not kept.
            if (!sameForm(*seen.form, *form)) {
                // Only the comparison copy is dropped: this answer still prints the XML built from
                // the original form, and the next answer builds it anew.
                seen.form.reset();
            }
        }
        xml = seen.xml;
    }
    const std::string head = "features: " + std::to_string(features) + ", name: ";
    return head + name + ", form xml: " + xml + "\n";
}
