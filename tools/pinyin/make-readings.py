#!/usr/bin/env python3
"""Writes local/pinyinreadings.txt, the toneless Mandarin readings of every Han character, from the Unihan
readings file of Debian's unicode-data package.

    apt-get download unicode-data && dpkg -x unicode-data_*.deb /tmp/unicode-data
    tools/pinyin/make-readings.py /tmp/unicode-data/usr/share/unicode/Unihan_Readings.txt.bz2 \
        > local/pinyinreadings.txt

A character gets every reading of the present-day dictionaries the file carries (kMandarin, kHanyuPinlu,
kTGHZ2013, kXHC1983), so a surname read apart from the common word (单 shan, 曾 zeng) is there too; a
character none of them lists takes the readings of kHanyuPinyin. Tones are dropped and ü is written v.
One line per syllable: the syllable, a space, its characters in code point order.
"""
import bz2
import collections
import re
import sys
import unicodedata

MODERN_FIELDS = ("kMandarin", "kHanyuPinlu", "kTGHZ2013", "kXHC1983")

# The Unicode data files licence asks for its notice with every copy and for a note on what was changed.
PERMISSION_NOTICE = """\
Permission is hereby granted, free of charge, to any person obtaining a copy of the Unicode data files and
any associated documentation (the "Data Files") or Unicode software and any associated documentation (the
"Software") to deal in the Data Files or Software without restriction, including without limitation the
rights to use, copy, modify, merge, publish, distribute, and/or sell copies of the Data Files or Software,
and to permit persons to whom the Data Files or Software are furnished to do so, provided that (a) the above
copyright notice(s) and this permission notice appear with all copies of the Data Files or Software, (b)
both the above copyright notice(s) and this permission notice appear in associated documentation, and (c)
there is clear notice in each modified Data File or in the Software as well as in the documentation
associated with the Data File(s) or Software that the data or software has been modified.

THE DATA FILES AND SOFTWARE ARE PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,
INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
NONINFRINGEMENT OF THIRD PARTY RIGHTS. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR HOLDERS INCLUDED IN THIS
NOTICE BE LIABLE FOR ANY CLAIM, OR ANY SPECIAL INDIRECT OR CONSEQUENTIAL DAMAGES, OR ANY DAMAGES WHATSOEVER
RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS
ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THE DATA FILES OR SOFTWARE.

Except as contained in this notice, the name of a copyright holder shall not be used in advertising or
otherwise to promote the sale, use or other dealings in these Data Files or Software without prior written
authorization of the copyright holder."""


def toneless(reading):
    decomposed = unicodedata.normalize("NFD", reading.lower()).replace("u\u0308", "v")
    return "".join(c for c in decomposed if not unicodedata.combining(c))


def readings_of(field, value):
    """The readings of one field's value, as written in it."""
    if field == "kMandarin":
        return value.split()
    if field == "kHanyuPinlu":  # zhǎng(1879) cháng(1179)
        return [item.split("(")[0] for item in value.split()]
    # kTGHZ2013, kXHC1983, kHanyuPinyin: location:reading,reading ...
    return [reading for item in value.split() for reading in item.split(":")[1].split(",")]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Unihan_Readings.txt.bz2"
    opener = bz2.open if path.endswith(".bz2") else open
    fields = collections.defaultdict(dict)
    version = "?"
    copyright_line = "Copyright Unicode, Inc."
    with opener(path, "rt", encoding="utf-8") as source:
        for line in source:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if line.startswith("# \u00a9"):
                copyright_line = line[2:].strip()
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            fields[int(code[2:], 16)][field] = value

    by_syllable = collections.defaultdict(list)
    for code in sorted(fields):
        known = fields[code]
        chosen = [f for f in MODERN_FIELDS if f in known] or (["kHanyuPinyin"] if "kHanyuPinyin" in known else [])
        syllables = []
        for field in chosen:
            for reading in readings_of(field, known[field]):
                syllable = toneless(reading)
                if re.fullmatch("[a-z]+", syllable) and syllable not in syllables:
                    syllables.append(syllable)
        for syllable in syllables:
            by_syllable[syllable].append(chr(code))

    out = sys.stdout
    out.write("# Toneless Mandarin readings of Han characters (ü written v), made by tools/pinyin/make-readings.py\n")
    out.write("# from Unihan_Readings.txt of the Unicode Character Database %s (Debian package unicode-data).\n" % version)
    out.write("# Modified: only the Mandarin readings of the dictionary fields named in the generator, toneless.\n")
    out.write("#\n# Unicode Character Database %s\n#\n" % copyright_line)
    for notice_line in PERMISSION_NOTICE.split("\n"):
        out.write(("# " + notice_line).rstrip() + "\n")
    for syllable in sorted(by_syllable):
        out.write("%s %s\n" % (syllable, "".join(by_syllable[syllable])))


if __name__ == "__main__":
    main()
