#pragma once

#include <QLatin1String>
#include <QVector>

// The toneless Mandarin readings of Han characters (ü written v), read once from the bundled table made by
// tools/pinyin/make-readings.py. A character with several readings has each of them: 长 is chang and zhang.
class PinyinReadings {
public:
    static const PinyinReadings& instance();

    // The readings of one character: entries first to first + count - 1; none for a character the table
    // does not know.
    struct Span {
        int first = 0;
        int count = 0;
    };
    Span of(char32_t character) const;
    QLatin1String reading(int entry) const {
        return QLatin1String(m_syllables.at(m_entries.at(entry).syllable));
    }
    int characterCount() const { return m_entries.size(); }

private:
    PinyinReadings();

    struct Entry {
        char32_t character;
        int syllable;
    };
    QVector<QByteArray> m_syllables;
    // Sorted by character; a character with several readings has consecutive entries.
    QVector<Entry> m_entries;
};
