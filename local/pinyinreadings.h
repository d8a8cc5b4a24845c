#pragma once

#include <QLatin1String>
#include <QVector>

// The toneless Mandarin readings of Han characters (ü written v), read once from the bundled table made by
// tools/pinyin/make-readings.py. A character with several readings has each of them: 长 is chang and zhang.
class PinyinReadings {
public:
    static const PinyinReadings& instance();

    // Indexes of the readings of a character, none for a character the table does not know.
    QVector<int> of(char32_t character) const;
    QLatin1String syllable(int index) const { return QLatin1String(m_syllables.at(index)); }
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
