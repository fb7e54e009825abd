#include "platform/codepage.h"
#include "platform/folders.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <QString>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Names as they come from old disks and from people: Latin, Cyrillic (Ё and
// the Ukrainian and Belarusian letters), Greek with final sigma, German ß and
// ẞ, Turkish dotted and dotless I, ligatures, full-width and Deseret letters
// (outside the basic plane), digits and signs.
const std::vector<std::string> kNames = {
    "ROADS.SHP", "roads.shp", "Roads.Shp", "R42IND.IND", "r42l12.3", "Дороги.shp", "ДОРОГИ.SHP", "дороги.shp",
    "Ёлки.dbf", "ёлки.DBF", "ЕЛКИ.dbf", "Їжак", "їжак", "Ўсход", "ўсход", "ΣΟΦΊΑ", "σοφία", "σοφιας", "ΣΟΦΙΑς",
    "Straße", "STRASSE", "STRAẞE", "straße", "İstanbul", "istanbul", "ISTANBUL", "ıstanbul", "ﬁle", "FILE", "Ｆｉｌｅ",
    "ｆｉｌｅ", "𐐀𐐁", "𐐨𐐩", "µm", "ΜM", "Kelvin K", "kelvin k", "Å.shp", "å.shp", "Å.shp", "12 - Лес (№3).shp",
    "", "a", "A",
};

std::string QtFolded(const std::string& utf8) { return QString::fromStdString(utf8).toCaseFolded().toStdString(); }

} // namespace

TEST(FileNames, CaseFoldingIsTheRuleTheWindowsTextsUse)
{
    // The one rule of the converter and the driver gives what Qt's case
    // folding gave the converter's lookup before: name by name and pair by pair.
    for (const std::string& a : kNames) {
        std::string folded;
        ASSERT_TRUE(FoldNameCase(a, folded)) << a;
        EXPECT_EQ(folded, QtFolded(a)) << a;
        for (const std::string& b : kNames) {
            std::string other;
            ASSERT_TRUE(FoldNameCase(b, other));
            EXPECT_EQ(folded == other, QtFolded(a) == QtFolded(b)) << a << " / " << b;
        }
    }
    // Every letter of the basic plane and beyond folds as Qt folds it.
    for (char32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        std::string one, folded;
        AppendUtf8(one, c);
        ASSERT_TRUE(FoldNameCase(one, folded));
        // (fromUcs4 would drop a leading U+FEFF as a byte order mark.)
        const QString q = (c < 0x10000 ? QString(QChar(static_cast<char16_t>(c))) : QString::fromUcs4(&c, 1)).toCaseFolded();
        ASSERT_EQ(folded, q.toStdString()) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(FileNames, NamesThatAreNotUtf8MatchOnlyByteForByte)
{
    const std::string way = Utf8ToAnsi("Путь.shp"), homes = Utf8ToAnsi("Дома.shp"), wayOem = Utf8ToOem("Путь.shp");
    std::string folded;
    EXPECT_FALSE(FoldNameCase(way, folded));
    EXPECT_FALSE(FoldNameCase(homes, folded));
    EXPECT_FALSE(FoldNameCase(std::string("ab\xFF", 3), folded));
    EXPECT_FALSE(FoldNameCase(std::string("\xC0\xAF", 2), folded));  // overlong "/"

    zent_test::TempDir dir;
    dir.write(way, "points");
    dir.write("ROADS.SHP", "roads");
    // Another cp1251 name finds nothing (read as UTF-8, both would be
    // replacement characters alone); the same bytes find themselves.
    EXPECT_EQ(ExistingSpelling(dir.folder() + homes), dir.folder() + homes);
    EXPECT_EQ(ExistingSpelling(dir.folder() + way), dir.folder() + way);
    EXPECT_EQ(ExistingSpelling(dir.folder() + wayOem), dir.folder() + wayOem);
    // Upper-case cp1251 letters are other bytes: no case-blind match either.
    EXPECT_EQ(ExistingSpelling(dir.folder() + Utf8ToAnsi("ПУТЬ.shp")), dir.folder() + Utf8ToAnsi("ПУТЬ.shp"));
    // UTF-8 names still find their file in any case.
    EXPECT_EQ(ExistingSpelling(dir.folder() + "roads.shp"), dir.folder() + "ROADS.SHP");
    EXPECT_EQ(ExistingSpelling(dir.folder() + "Roads.Shp"), dir.folder() + "ROADS.SHP");
    EXPECT_EQ(ExistingSpelling(dir.folder() + "rivers.shp"), dir.folder() + "rivers.shp");
}

TEST(CodePage, MalformedUtf8CountsAsTheWindowsTextsCountIt)
{
    // Each byte that cannot start a well-formed sequence is one '?', as the
    // text of a widget holds one replacement character for it; a character
    // outside the basic plane is two.
    const std::vector<std::string> inputs = {
        "\xD0", "\xD0\x9F", "\xE1\x80", "\xE1\xE1\x8F", "\xF4\x80", "\xED\xA0\x80", "\xE0\x80\x80",
        "\xF0\x9F\x98\x80", "\xF5\x80", "\xC0\xAF", "\x80\xBF", "a\xFF" "b", "\xD0\xEF\xA0\xC2",
    };
    for (const std::string& in : inputs) {
        const QString q = QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size()));
        std::string expected;
        for (QChar ch : q) expected.push_back(ch.unicode() < 0x80 ? static_cast<char>(ch.unicode()) : '?');
        std::string ansi = Utf8ToAnsi(in);
        for (char& c : ansi)
            if (c != '?' && static_cast<unsigned char>(c) >= 0x80) c = '?';  // only the count matters here
        EXPECT_EQ(ansi, expected) << in;
    }
    EXPECT_EQ(Utf8ToAnsi("Я\xFFЯ"), "\xDF?\xDF");
    EXPECT_EQ(Utf8ToOem("\xF0\x9F\x98\x80"), "??");
}
