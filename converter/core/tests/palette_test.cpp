/*
 * Checks the palette component: six-bit intensities are scaled to 0–255, entries are looked up by
 * the low byte of a colour index and packed into an RGB value, and 768-byte files load with zero
 * fill for short ones. It also checks the extension test for palette files, the default palette
 * path, the built-in palette and the fixed message texts. Each test builds its own Palette or
 * input, so no state passes between them.
 */
#include "converter/core/palette.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace zent6;

TEST(Palette, ScalesSixBitIntensities)
{
    // The expected values match v * 255 / 63 with the fraction dropped: 32 gives 129.5, so 129. A
    // 64, outside six bits, still scales to 259.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 129}, {62, 250}, {63, 255}, {64, 259}};
    for (auto [v, scaled] : cases) EXPECT_EQ(ScaleIntensity(static_cast<std::uint8_t>(v)), scaled) << v;
}

TEST(Palette, ColourOfAnEntryByTheLowByte)
{
    std::string bytes(768, '\0');
    // Entry i takes bytes 3i to 3i+2, red first, so entry 7 is bytes 21–23.
    bytes[21] = 63, bytes[22] = 32, bytes[23] = 0;  // entry 7
    bytes[24] = 64;                                  // entry 8: not palette data
    Palette p;
    p.SetBytes(bytes);
    const PaletteColour expected{255, 129, 0, 0x000081FF};
    EXPECT_EQ(p.Colour(7), expected);
    // Only the low byte of the index picks the entry, so 0x0107 and 0xFF07 both give entry 7.
    EXPECT_EQ(p.Colour(0x0107), expected);
    EXPECT_EQ(p.Colour(0xFF07), expected);
    EXPECT_EQ(p.Colour(8).red, 259);
    EXPECT_EQ(p.Colour(8).colourRef, 3u);  // only the low byte reaches the RGB value
}

TEST(Palette, LoadsFileAndZeroFillsShortOnes)
{
    zent_test::TempDir dir;
    std::string bytes(800, '\0');
    for (int i = 0; i < 800; ++i) bytes[i] = static_cast<char>(i % 64);
    dir.write("full.pal", bytes);
    dir.write("short.pal", bytes.substr(0, 10));
    Palette p;
    ASSERT_TRUE(p.Load(dir.file("full.pal")));
    // Only the first 768 of the 800 bytes count; entry 255 is bytes 765–767.
    EXPECT_EQ(p.entries()[255], (Palette::Entry{765 % 64, 766 % 64, 767 % 64}));
    ASSERT_TRUE(p.Load(dir.file("short.pal")));
    // Ten bytes put byte 9 into entry 3's red; every byte after the file's end reads as zero.
    EXPECT_EQ(p.entries()[3], (Palette::Entry{9, 0, 0}));
    EXPECT_EQ(p.entries()[4], (Palette::Entry{0, 0, 0}));
    EXPECT_EQ(p.entries()[255], (Palette::Entry{0, 0, 0}));
    // A missing file (or a folder) fails and leaves the palette as it was.
    EXPECT_FALSE(p.Load(dir.file("gone.pal")));
    EXPECT_FALSE(p.Load(dir.path().string()));
    EXPECT_EQ(p.entries()[3], (Palette::Entry{9, 0, 0}));
}

TEST(Palette, ExtensionCheck)
{
    const std::pair<const char*, bool> cases[] = {
        {"/x/Zent6.pal", true}, {"/x/MAP.PAL", true}, {"/x/a.Pal", true}, {"/x/a.txt", false},
        {"pal", true}, {"al", false}, {"", false}, {"/x/a.pal ", false},
    };
    // The cases show a case-insensitive match of the last three characters, with no dot needed; a
    // trailing space already fails.
    for (auto [path, ok] : cases) EXPECT_EQ(HasPaletteExtension(path), ok) << path;
}

TEST(Palette, DefaultPathIsSuiteFolderPlusName)
{
    EXPECT_EQ(DefaultPalettePath(), SuiteFolder() + "Zent6.pal");
    EXPECT_FALSE(SuiteFolder().empty());
}

TEST(Palette, OwnDefaultPaletteIsValid)
{
    const std::string bytes = DefaultPaletteBytes();
    ASSERT_EQ(bytes.size(), kPaletteBytes);
    // Every byte of the built-in palette is a six-bit intensity.
    for (char b : bytes) EXPECT_LE(static_cast<unsigned char>(b), 63);
    Palette p;
    p.SetBytes(bytes);
    EXPECT_EQ(p.Colour(0).colourRef, 0u);
    // Entry 0 is black and entry 15 is white.
    EXPECT_EQ(p.Colour(15).colourRef, 0xFFFFFFu);
}

TEST(Palette, MessageTexts)
{
    EXPECT_EQ(NotPaletteText(), "Выбранный вами в качестве палитры файл не является файлом палитры");
    EXPECT_EQ(PaletteOpenErrorText(), "Ошибка при открытии файла палитры");
    EXPECT_EQ(PaletteErrorCaption(), "Ошибка");
}
