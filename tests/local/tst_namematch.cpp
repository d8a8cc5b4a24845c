/*
 * Checks the search for names by text, pinyin and initials at three depths: the table of readings
 * for one character, the rank a NameKey gives one name for a query, and a NameIndex that gathers
 * conversations, contacts and groups and returns them ranked. ListModel and groupsNamed build the
 * input for gather; found and namesFound reduce search results to strings in their order, so
 * comparing lists also checks the ranking. Each gather replaces what the index held, and the order
 * in which entries are listed settles ties.
 */
#include <QStandardItemModel>
#include <QtTest>

#include "local/nameindex.h"
#include "local/namematch.h"
#include "local/pinyinreadings.h"
#include "support/testenvironment.h"

namespace {

// Rows with role names, as the front end's list models have them.
class ListModel : public QStandardItemModel {
public:
    // The position in roles ties everything together: role i is Qt::UserRole + i, and value i of a
    // row is stored under it. A row shorter than roles gets empty strings for the rest, as the
    // chats below do for "preview".
    explicit ListModel(const QList<QStringList>& rows, const QStringList& roles) {
        QHash<int, QByteArray> names;
        for (int i = 0; i < roles.size(); ++i) {
            names.insert(Qt::UserRole + i, roles.at(i).toUtf8());
        }
        setItemRoleNames(names);
        for (const QStringList& row : rows) {
            auto* item = new QStandardItem;
            for (int i = 0; i < roles.size(); ++i) {
                item->setData(row.value(i), Qt::UserRole + i);
            }
            // The model takes ownership of the item, so nothing here deletes it.
            appendRow(item);
        }
    }
};

// The room is derived from the name, 用户5 giving "用户5@conference", so different names make
// different groups and none of them is merged as a duplicate.
QVariantList groupsNamed(const QStringList& names) {
    QVariantList groups;
    for (const QString& name : names) {
        groups << QVariantMap{{QStringLiteral("room"), name + QStringLiteral("@conference")},
                              {QStringLiteral("name"), name}};
    }
    return groups;
}

// "kind:cid" of what a search finds.
QStringList found(const NameIndex& index, const QString& query, int limit = 50) {
    // Keeps the order of the search result, so a comparison fails on a wrong ranking as well as on
    // a wrong set.
    QStringList ids;
    for (const QVariant& item : index.search(query, limit)) {
        const QVariantMap entry = item.toMap();
        ids << entry.value(QStringLiteral("kind")).toString() + QLatin1Char(':') +
                   entry.value(QStringLiteral("cid")).toString();
    }
    return ids;
}

QStringList namesFound(const NameIndex& index, const QString& query, int limit = 50) {
    QStringList names;
    for (const QVariant& item : index.search(query, limit)) {
        names << item.toMap().value(QStringLiteral("name")).toString();
    }
    return names;
}

// A row of the rank table.
void rankRow(const char* tag, const QString& name, const QString& query, int rank) {
    // Values are filled in by position, so their order must stay that of the columns added in
    // rank_data, which have to exist before the first row.
    QTest::newRow(tag) << name << query << rank;
}

}  // namespace

class TestNameMatch : public QObject {
    Q_OBJECT
private slots:
    // The expected readings are in alphabetical order because the test sorts what it finds before
    // comparing.
    void readingsOfHeteronyms_data() {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QStringList>("readings");
        QTest::newRow("long / grow") << QStringLiteral("长") << QStringList{"chang", "zhang"};
        QTest::newRow("row / walk") << QStringLiteral("行") << QStringList{"hang", "heng", "xing"};
        QTest::newRow("surname shan") << QStringLiteral("单") << QStringList{"chan", "dan", "shan"};
        QTest::newRow("u umlaut as v") << QStringLiteral("吕") << QStringList{"lv"};
        QTest::newRow("one reading") << QStringLiteral("张") << QStringList{"zhang"};
        // U+20000 takes two UTF-16 units, hence fromUcs4 here and toUcs4 in the test: a single
        // QChar would hold just half of the character.
        QTest::newRow("outside the basic block") << QString::fromUcs4(U"𠀀") << QStringList{"he"};
        QTest::newRow("not Han") << QStringLiteral("a") << QStringList{};
    }
    void readingsOfHeteronyms() {
        QFETCH(QString, character);
        QFETCH(QStringList, readings);
        const PinyinReadings& table = PinyinReadings::instance();
        QStringList found;
        // A span is a run of entries in the table, from first up to but not including first +
        // count. A character without readings, such as "a", has a count of 0, and the loop adds
        // nothing.
        const PinyinReadings::Span span = table.of(character.toUcs4().at(0));
        for (int entry = span.first; entry < span.first + span.count; ++entry) {
            found << table.reading(entry);
        }
        found.sort();
        QCOMPARE(found, readings);
        // The rows above would also pass with a small table that happened to hold their
        // characters; the count rules that out.
        QVERIFY2(table.characterCount() > 40000, "the whole table is bundled");
    }

    // rank: 0 whole, 1 start, 2 another part, -1 none.
    void rank_data() {
        // Ranks 0 and 1 are for a match from the beginning of the name, 2 for text found further
        // in. Pinyin never earns a 2 in these rows: it matches from the first character or not at
        // all.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("rank");
        // The name itself.
        rankRow("whole name", "李四", "李四", 0);
        rankRow("start of the name", "用户599", "用户5", 1);
        rankRow("inside the name", "产品用户组", "用户", 2);
        rankRow("inside a group name", "项目组讨论", "组讨", 2);
        rankRow("given name alone is inside", "李四", "四", 2);
        rankRow("another character", "李四", "王", -1);
        // As a pattern ".*" would match any name; as text it does not occur in "a.b".
        rankRow("regex characters are text", "a.b", ".*", -1);
        rankRow("regex characters literally", "a.b", "A.B", 0);
        rankRow("emoji", QString::fromUcs4(U"小😀"), QString::fromUcs4(U"😀"), 2);
        // Full pinyin, initials and mixes, from the first character on.
        rankRow("surname", "李四", "li", 1);
        rankRow("full pinyin", "李四", "lisi", 0);
        rankRow("with a space", "李四", "li si", 0);
        rankRow("upper case", "李四", "LISI", 0);
        // Whole means that every character is accounted for, not that every syllable is typed out:
        // "li" stands for 李 and "s" for 四, so the rank is 0.
        rankRow("syllable and initial", "李四", "lis", 0);
        rankRow("initial and syllable", "李四", "lsi", 0);
        rankRow("initials", "李四", "ls", 0);
        rankRow("first letter", "李四", "l", 1);
        // 四 alone finds 李四 with rank 2, but its pinyin does not: "si" would have to begin at 李.
        rankRow("not from the first character", "李四", "si", -1);
        rankRow("letters out of order", "李四", "sl", -1);
        rankRow("wrong second", "李四", "lix", -1);
        rankRow("longer than the name", "李四", "lisiw", -1);
        rankRow("starts mid-syllable", "李四", "isi", -1);
        rankRow("zhangs", "张三", "zhangs", 0);
        rankRow("zsan", "张三", "zsan", 0);
        rankRow("pinyin and character", "张三", "zhang三", 0);
        rankRow("character and pinyin", "张三", "张san", 0);
        rankRow("other character and pinyin", "张三", "李san", -1);
        // A character counts as fully typed by its whole reading or by its first letter. "zh" is
        // neither for zhang, so the match is just a start, even when the last syllable is complete
        // as in the next row.
        rankRow("zh for zhang is a start", "张三", "zhs", 1);
        rankRow("zhsan", "张三", "zhsan", 1);
        rankRow("half the last syllable", "张三", "zhangsa", 1);
        // The "s" could stand for 三, but the "han" after it has nothing left to match, and "san"
        // is not "shan".
        rankRow("another reading of the sound", "张三", "zhangshan", -1);
        rankRow("initials of a longer name", "张三丰", "ZS", 1);
        rankRow("initials not in the middle", "张三丰", "sf", -1);
        // Every reading of a character counts.
        rankRow("surname shan", "单雄信", "shanxiongxin", 0);
        // The table gives 单 the readings chan, dan and shan, and each is accepted with its own
        // first letter: "dxx" and "sxx" both match the whole name.
        rankRow("surname read dan", "单雄信", "dxx", 0);
        rankRow("surname read shan", "单雄信", "sxx", 0);
        rankRow("zeng", "曾小贤", "zengxiaoxian", 0);
        rankRow("ceng", "曾小贤", "cxx", 0);
        rankRow("chang", "长江", "changjiang", 0);
        rankRow("zhang", "长江", "zhangj", 0);
        rankRow("hang", "行长", "hangzhang", 0);
        rankRow("xing", "行长", "xingchang", 0);
        rankRow("u umlaut typed v", "吕布", "lvbu", 0);
        // The table holds "lv" for 吕, as readingsOfHeteronyms shows, yet "lu" has to match as
        // well.
        rankRow("u umlaut typed u", "吕布", "lubu", 0);
        rankRow("tone marks typed", "吕布", "lǚbù", 0);
        rankRow("full-width letters", "张三", "ＺＳ", 0);
        // Latin names, digits and mixed scripts.
        rankRow("whole latin name, any case", "Alice", "ALICE", 0);
        rankRow("latin start", "Alice Wong", "alice", 1);
        rankRow("latin whole, any case", "Alice Wong", "ALICE WONG", 0);
        // A Latin word is treated like a Han character: typed in full or by its first letter it
        // counts as complete, so "aw" and "alicew" have rank 0, while "alwo" leaves both words
        // unfinished and has rank 1.
        rankRow("latin initials", "Alice Wong", "aw", 0);
        rankRow("latin word and initial", "Alice Wong", "alicew", 0);
        // Unlike pinyin, a second Latin word is part of the name's own text and is found there,
        // with rank 2.
        rankRow("latin second word is inside", "Alice Wong", "WONG", 2);
        rankRow("latin across the space", "Alice Wong", "ce w", 2);
        rankRow("latin starts of words", "Alice Wong", "alwo", 1);
        rankRow("accents", "José Núñez", "josenunez", 0);
        rankRow("cyrillic initials", "Иван Петров", "ИП", 0);
        // Digits have no shorter form, so each has to be typed: "yh5" is the whole of 用户5 but just
        // the start of 用户599.
        rankRow("digits one by one", "用户5", "yh5", 0);
        rankRow("start of the digits", "用户599", "yh5", 1);
        rankRow("pinyin and digits", "用户599", "yonghu599", 0);
        rankRow("group with a year", "项目组2026", "xmz2026", 0);
        rankRow("the year alone is inside", "项目组2026", "2026", 2);
        rankRow("latin then Han", "Tom张", "tomzhang", 0);
        rankRow("latin then Han initials", "Tom张", "tz", 0);
        // The brackets need not be typed, and leaving them out does not lower the rank: "li",
        // "si", "y" and "f" cover all four characters.
        rankRow("punctuation passed over", "李四（研发）", "lisiyf", 0);
        rankRow("punctuation, start", "李四（研发）", "lisi", 1);
        // With the punctuation passed over, nothing is left to match, and that must not count as a
        // match.
        rankRow("only punctuation", "（）", "l", -1);
        rankRow("character outside the basic block", QString::fromUcs4(U"𠀀明"), QString::fromUcs4(U"𠀀m"),
                0);
        rankRow("its reading", QString::fromUcs4(U"𠀀明"), "heming", 0);
        // Half of a surrogate pair with no partner is not a character; it is skipped and the match
        // begins at 李.
        rankRow("unpaired surrogate passed over", QChar(0xD800) + QStringLiteral("李四"), "lisi", 0);
    }
    void rank() {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(int, rank);
        // rank is given a folded query, while the name goes in as it is. NameIndex::search takes
        // the query as typed.
        QCOMPARE(NameKey(name).rank(searchFolded(query)), rank);
    }

    // Whole matches, then starts, then the rest; the shorter name first, then as listed; at most limit.
    void rankedByRankThenLength() {
        NameIndex index;
        // For "yh5", 用户5 is whole and comes first, then 用户50 as the shortest start. 用户599 and
        // 用户500 are equally long and keep their listed order. 用户15 does not match, and 产品用户5组
        // matches just the typed characters, from inside the name, so it comes last.
        index.gather(nullptr, nullptr,
                     groupsNamed({"产品用户5组", "用户599", "用户50", "用户5", "用户15", "用户500"}));
        QCOMPARE(namesFound(index, "yh5"), (QStringList{"用户5", "用户50", "用户599", "用户500"}));
        QCOMPARE(namesFound(index, "用户5"),
                 (QStringList{"用户5", "用户50", "用户599", "用户500", "产品用户5组"}));
        // The limit applies after sorting: 用户599 is listed before 用户50 but is the one cut off.
        QCOMPARE(namesFound(index, "用户5", 2), (QStringList{"用户5", "用户50"}));
        // A query of nothing but spaces finds nothing, rather than everything.
        QCOMPARE(namesFound(index, "  "), QStringList{});
        QCOMPARE(namesFound(index, "yh", 0), QStringList{});
    }

    void loginNamesAndUserIds_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("login name") << "zhangsan" << QStringList{"张三"};
        QTest::newRow("login name any case") << "LiSi" << QStringList{"李四"};
        QTest::newRow("login name only") << "weiw" << QStringList{"Wang Wei"};
        QTest::newRow("start of a login name") << "wei" << QStringList{"Wang Wei"};
        QTest::newRow("part of a login name counts not") << "angs" << QStringList{};
        // Id 5 is matched whole and comes before 57, which merely starts with it. 1057 has the 5
        // inside and is left out.
        QTest::newRow("whole id before the start of another") << "5" << QStringList{"张三", "李四"};
        QTest::newRow("whole id") << "57" << QStringList{"李四"};
        QTest::newRow("part of an id counts not") << "05" << QStringList{};
        // Both names match by their initials; 王五 has two characters and Wang Wei eight, so 王五
        // comes first.
        QTest::newRow("initials of both, the shorter first") << "ww" << QStringList{"王五", "Wang Wei"};
        QTest::newRow("login name, not the initials") << "wwu" << QStringList{"王五"};
        // The group's room is "12", yet it is not found: ids are matched for users alone.
        QTest::newRow("a group has no id to match") << "12" << QStringList{};
    }
    void loginNamesAndUserIds() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        ListModel contacts({{"5", "张三", "zhangsan"},
                            {"57", "李四", "lisi"},
                            {"1057", "Wang Wei", "weiw"},
                            {"9", "王五", "wwu"}},
                           {"uid", "name", "login"});
        NameIndex index;
        index.gather(nullptr, &contacts, {QVariantMap{{"room", "12"}, {"name", "项目组"}}});
        QCOMPARE(namesFound(index, query), found);
    }

    // Conversations first, then contacts, then groups, each once; a conversation with a user takes the
    // login name from the contacts.
    void gatheredOnceInOrder() {
        // User 9 is listed twice and turns up again among the contacts, and group r1 is in the
        // chats and in the groups.
        ListModel chats({{"9", "user", "李四"}, {"r1", "group", "李四组"}, {"9", "user", "李四"}},
                        {"cid", "kind", "name", "preview"});
        ListModel contacts({{"8", "李四", "lisi2"}, {"9", "李四", "lisi"}}, {"uid", "name", "login"});
        NameIndex index;
        index.gather(
            &chats, &contacts,
            {QVariantMap{{"room", "r1"}, {"name", "李四组"}}, QVariantMap{{"room", "r2"}, {"name", "李思"}}});
        // Seven rows go in and four entries remain: user 9, group r1, user 8 and group r2.
        QCOMPARE(index.size(), 4);
        // r1 is gathered before r2 but comes after it: "ls" covers all of 李思 and just the start of
        // 李四组. The two users named 李四 tie, so the one from the conversations stays first.
        QCOMPARE(found(index, "ls"), (QStringList{"user:9", "user:8", "group:r2", "group:r1"}));
        QCOMPARE(found(index, "lisi"), (QStringList{"user:9", "user:8", "group:r2", "group:r1"}));
        QCOMPARE(found(index, "lisi2"), QStringList{"user:8"});
        // Taken anew: what is no longer listed is not found.
        index.gather(nullptr, &contacts, {});
        // Without the conversation, user 9 is back in its place among the contacts, behind user 8.
        QCOMPARE(found(index, "ls"), (QStringList{"user:8", "user:9"}));
        index.gather(nullptr, nullptr, {});
        QCOMPARE(index.size(), 0);
        QCOMPARE(found(index, "ls"), QStringList{});
    }
};

BRIMLO_TEST_MAIN(TestNameMatch)
#include "tst_namematch.moc"
