#pragma once

#include <QString>
#include <QVector>

// Text as the list search compares it: compatibility forms folded (full-width letters and digits), accents
// taken off Latin letters, lower case, without white space.
QString searchFolded(const QString& text);

// One name made ready for the list search, once per name.
//
// A query matches a name when the name holds it (0 the whole name, 1 its start, 2 another part of it), or
// when it spells the name from its first character on (0 all of it, 1 a leading part). Spelling goes
// character by character, in order: a Han character by itself or by a non-empty start of one of its
// pinyin readings (any reading: 长 by chang or zhang; ü typed v or u), a Latin word by a non-empty start of
// it, a digit by itself; white space and punctuation in the name are passed over. A spelling of all of the
// name counts as whole (0) only when every character is given whole or by its first letter: for 张三
// "zs", "zhangsan", "zhangs", "zsan" and "张san" are whole, "zhangsa" and "zhs" are starts, "lsi" spells 李四
// whole and "sa" or "zx" is nothing.
class NameKey {
public:
    explicit NameKey(const QString& name = QString());

    // foldedQuery: searchFolded of what was typed, not empty.
    int rank(const QString& foldedQuery) const;
    int length() const { return m_text.size(); }

private:
    // One character (or word of letters) of the name and the ways to type it.
    struct Unit {
        char32_t literal = 0;  // typed as itself: a Han character or a digit
        QString word;          // typed by any start of it: a word of letters
        int firstReading = 0;  // or by any start of one of its pinyin readings (PinyinReadings entries)
        int readingCount = 0;
    };

    int spellingRank(const QString& query) const;

    QString m_text;
    QVector<Unit> m_units;
};
