/*
 * Turns a name into its initials in one pass. ASCII letters and digits are handled directly; other
 * characters are encoded as GB18030 and looked up by code range, which works because that encoding
 * keeps the GB 2312 codes.
 */
#include "local/pinyininitials.h"

#include <QTextCodec>
#include <iterator>

namespace {

// The common characters of the GB 2312 set (rows 16 to 55) are ordered by pinyin: the first code of each
// initial.
struct InitialStart {
    int code;
    char letter;
};
constexpr InitialStart kInitialStarts[] = {
    {0xB0A1, 'a'}, {0xB0C5, 'b'}, {0xB2C1, 'c'}, {0xB4EE, 'd'}, {0xB6EA, 'e'}, {0xB7A2, 'f'},
    {0xB8C1, 'g'}, {0xB9FE, 'h'}, {0xBBF7, 'j'}, {0xBFA6, 'k'}, {0xC0AC, 'l'}, {0xC2E8, 'm'},
    {0xC4C3, 'n'}, {0xC5B6, 'o'}, {0xC5BE, 'p'}, {0xC6DA, 'q'}, {0xC8BB, 'r'}, {0xC8F6, 's'},
    {0xCBFA, 't'}, {0xCDDA, 'w'}, {0xCEF4, 'x'}, {0xD1B9, 'y'}, {0xD4D1, 'z'}};
constexpr int kLastCommonCode = 0xD7F9;

char initialOf(QChar character) {
    static QTextCodec* const codec = QTextCodec::codecForName("GB18030");
    if (!codec) {
        return 0;
    }
    const QByteArray encoded = codec->fromUnicode(QString(character));
    // Only two-byte codes can lie in the table's range; one-byte and four-byte results give no
    // initial.
    if (encoded.size() != 2) {
        return 0;
    }
    const int code =
        (static_cast<unsigned char>(encoded.at(0)) << 8) | static_cast<unsigned char>(encoded.at(1));
    if (code < kInitialStarts[0].code || code > kLastCommonCode) {
        return 0;
    }
    char letter = 0;
    for (const InitialStart& start : kInitialStarts) {
        // The last start not above the code wins, so the table must stay in ascending order:
        // 0xB0C4 still gives a, 0xB0C5 gives b.
        if (code < start.code) {
            break;
        }
        letter = start.letter;
    }
    return letter;
}

}  // namespace

QString pinyinInitials(const QString& name) {
    QString initials;
    bool inLatinWord = false;
    for (const QChar character : name) {
        if (character.unicode() < 0x80 && character.isLetterOrNumber()) {
            // Every digit is kept and ends the word, so "Room12b" gives "r12b".
            if (!inLatinWord || character.isDigit()) {
                initials += character.toLower();
            }
            inLatinWord = character.isLetter();
            continue;
        }
        inLatinWord = false;
        if (const char letter = initialOf(character)) {
            initials += QLatin1Char(letter);
        }
    }
    return initials;
}
