/*
 * Ranks how well a typed query fits a name, either as plain text or as a spelling by pinyin, first
 * letters and digits. The constructor does the costly work once: it folds the name into a
 * comparison text and cuts it into units, each holding the ways it can be typed. A query folded by
 * the same searchFolded then goes through rank, which tries equality, next the walk over the
 * units, and last a plain search in the text. Names and queries must share that folding, or equal
 * text would not compare equal.
 */
#include "local/namematch.h"

#include <QVarLengthArray>
#include <algorithm>

#include "local/pinyinreadings.h"

namespace {

bool isHan(uint character) {
    return QChar::script(character) == QChar::Script_Han;
}

// How many characters of the query, from at, begin the text; a typed u stands for the v (ü) of a reading.
int commonStart(const QString& query, int at, QLatin1String reading) {
    int n = 0;
    while (at + n < query.size() && n < reading.size()) {
        const QChar typed = query.at(at + n);
        const char wanted = reading.at(n).toLatin1();
        if (typed != QLatin1Char(wanted) && !(typed == QLatin1Char('u') && wanted == 'v')) {
            break;
        }
        ++n;
    }
    return n;
}

int commonStart(const QString& query, int at, const QString& word) {
    int n = 0;
    while (at + n < query.size() && n < word.size() && query.at(at + n) == word.at(n)) {
        ++n;
    }
    return n;
}

QString folded(const QString& text, bool keepSpaces) {
    // Form KC also joins a letter and a following combining accent where one code exists for the
    // pair; the loop below strips only such joined letters.
    const QString compatible = text.normalized(QString::NormalizationForm_KC);
    QString result;
    result.reserve(compatible.size());
    for (QChar character : compatible) {
        if (character.isSpace()) {
            if (keepSpaces) {
                result += QLatin1Char(' ');
            }
            continue;
        }
        // Latin letters with accents or tone marks (é, ǚ) become the plain letter.
        while (character.unicode() >= 0xC0 && character.unicode() < 0x250 &&
               character.decompositionTag() == QChar::Canonical) {
            // One step may leave another accented letter, so this repeats: ǚ gives ü, and ü gives
            // u. A letter without a canonical decomposition, such as ø, stays as it is.
            character = character.decomposition().at(0);
        }
        result += character;
    }
    return result.toLower();
}

// How many UTF-16 units of the query, from at, are the character; 0 when they are not.
int typedAs(const QString& query, int at, char32_t character) {
    if (QChar::requiresSurrogates(character)) {
        return at + 1 < query.size() && query.at(at) == QChar(QChar::highSurrogate(character)) &&
                       query.at(at + 1) == QChar(QChar::lowSurrogate(character))
                   ? 2
                   : 0;
    }
    return query.at(at).unicode() == character ? 1 : 0;
}

}  // namespace

QString searchFolded(const QString& text) {
    // Login names and ids are plain ASCII: nothing to fold but the case.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar character) {
        // White space sends the text to folded, because toLower alone would keep it.
        return character.unicode() < 0x80 && !character.isSpace();
    });
    return plain ? text.toLower() : folded(text, false);
}

// The name is folded twice. m_text drops white space like the query, while the units are cut from
// a form that keeps it, since a space must end a word: "Alice Wong" gives two units, so "aw"
// spells it.
NameKey::NameKey(const QString& name) : m_text(searchFolded(name)) {
    const PinyinReadings& table = PinyinReadings::instance();
    // UCS-4 makes a character outside the 16-bit range one element, so it becomes a single unit.
    const QVector<uint> characters = folded(name, true).toUcs4();
    for (int i = 0; i < characters.size(); ++i) {
        const uint character = characters.at(i);
        // Han characters count as letters too, so they are tested first; otherwise they would be
        // gathered into a word.
        if (isHan(character)) {
            // Without readings in the table the count is 0, and the character can only be typed as
            // itself.
            const PinyinReadings::Span readings = table.of(character);
            m_units.append({character, QString(), readings.first, readings.count});
        } else if (QChar::isDigit(character)) {
            m_units.append({character, QString(), 0, 0});
        } else if (QChar::isLetter(character)) {
            QString word;
            for (; i < characters.size() && QChar::isLetter(characters.at(i)) && !isHan(characters.at(i));
                 ++i) {
                const uint letter = characters.at(i);
                word += QString::fromUcs4(&letter, 1);
            }
            // The inner loop stopped one past the word; stepping back lets the outer ++i land on
            // the character that ended it.
            --i;
            m_units.append({0, word, 0, 0});
        }
    }
}

// Spelling is tried before the plain start because it can still give 0. The text tests catch what
// units cannot: punctuation has no unit, so "a-" fits "a-b" only through startsWith.
int NameKey::rank(const QString& foldedQuery) const {
    if (m_text == foldedQuery) {
        return 0;
    }
    const int spelled = spellingRank(foldedQuery);
    if (spelled >= 0) {
        return spelled;
    }
    if (m_text.startsWith(foldedQuery)) {
        return 1;
    }
    return m_text.contains(foldedQuery) ? 2 : -1;
}

// Walks the units in order, keeping the query positions reached so far: any way (a start of the name) and
// by whole units or first letters only (the whole name).
int NameKey::spellingRank(const QString& query) const {
    const int end = query.size();
    QVarLengthArray<char, 64> reached(end + 1);
    QVarLengthArray<char, 64> next(end + 1);
    enum : char { None = 0, Loose = 1, Strict = 2 };
    std::fill(reached.begin(), reached.end(), None);
    // Nothing typed yet counts as strict. A position stays strict only while each unit up to it
    // was given whole or by its first letter.
    reached[0] = Strict;
    const PinyinReadings& table = PinyinReadings::instance();
    int best = -1;
    for (int u = 0; u < m_units.size(); ++u) {
        const Unit& unit = m_units.at(u);
        std::fill(next.begin(), next.end(), None);
        bool any = false;
        auto reach = [&](int at, int typed, bool whole) {
            const char how = reached[at] == Strict && whole ? Strict : Loose;
            // Two ways may lead to the same position; the stricter one wins. For "zhs" on 张三, "zh"
            // is loose, so the end is loose as well and the rank is 1, not 0.
            next[at + typed] = qMax(next[at + typed], how);
            any = true;
        };
        // Every start of a spelling of the unit, from one character on.
        auto spell = [&](int at, int common, int full) {
            for (int typed = 1; typed <= common; ++typed) {
                reach(at, typed, typed == full || typed == 1);
            }
        };
        // Stopping before end means each unit must use up at least one typed character.
        for (int at = 0; at < end; ++at) {
            if (reached[at] == None) {
                continue;
            }
            if (unit.literal != 0) {
                const int typed = typedAs(query, at, unit.literal);
                if (typed > 0) {
                    reach(at, typed, true);
                }
            }
            if (!unit.word.isEmpty()) {
                spell(at, commonStart(query, at, unit.word), unit.word.size());
            }
            for (int entry = unit.firstReading; entry < unit.firstReading + unit.readingCount; ++entry) {
                const QLatin1String syllable = table.reading(entry);
                spell(at, commonStart(query, at, syllable), syllable.size());
            }
        }
        // Units cannot be skipped, so later ones cannot match either; a rank found earlier stands.
        if (!any) {
            break;
        }
        if (next[end] != None) {
            // After a 1 the walk goes on, since the same letters may be split differently: "an" on
            // 安宁 is first all of 安 (1), then a and n as two first letters (0).
            best = u + 1 == m_units.size() && next[end] == Strict ? 0 : 1;
            if (best == 0) {
                break;
            }
        }
        std::swap(reached, next);
    }
    return best;
}
