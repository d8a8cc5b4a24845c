/*
 * Loads the bundled syllable table into one array sorted by character, which lookups then search
 * by halves. Each entry refers to its syllable by index, so characters with the same reading share
 * one string.
 */
#include "local/pinyinreadings.h"

#include <QFile>
#include <algorithm>

#include "local/logging.h"

const PinyinReadings& PinyinReadings::instance() {
    static const PinyinReadings readings;
    return readings;
}

PinyinReadings::PinyinReadings() {
    QFile file(QStringLiteral(":/local/pinyinreadings.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLocal) << "pinyin readings are missing from the program";
        // Without the table the object stays empty, and of returns a count of 0 for any character.
        return;
    }
    const QByteArray table = file.readAll();
    m_entries.reserve(45000);
    for (const QByteArray& line : table.split('\n')) {
        // A usable line is a syllable, one space, then its characters; empty lines and those
        // without a syllable are passed over.
        const int space = line.indexOf(' ');
        if (line.startsWith('#') || space <= 0) {
            continue;
        }
        const int syllable = m_syllables.size();
        m_syllables.append(line.left(space));
        for (const uint character : QString::fromUtf8(line.mid(space + 1)).toUcs4()) {
            m_entries.append({char32_t(character), syllable});
        }
    }
    // The stable sort keeps a character's readings in table order, and lower_bound in of needs
    // this order.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.character < b.character; });
}

PinyinReadings::Span PinyinReadings::of(char32_t character) const {
    const auto byCharacter = [](const Entry& entry, char32_t wanted) { return entry.character < wanted; };
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), character, byCharacter);
    Span span;
    span.first = int(at - m_entries.cbegin());
    for (auto it = at; it != m_entries.cend() && it->character == character; ++it) {
        ++span.count;
    }
    return span;
}
