/*
 * Turns palette bytes, read from a file or given in memory, into 256 entries of three intensities.
 * Each entry's 0..255 components and packed RGB value are worked out at once, so a colour lookup
 * is a plain table read. The file also builds the default palette's bytes, tests a path's
 * extension and supplies the palette message texts.
 */
#include "converter/core/palette.h"

#include "converter/core/fileio.h"

#include <algorithm>
#include <cctype>

namespace zent6 {

std::int32_t ScaleIntensity(std::uint8_t v)
{
    // The product is a double and the cast truncates toward zero: 42 gives exactly 170, and 21
    // gives 85.
    return static_cast<std::int32_t>(v * 255.0 / 63.0);
}

bool Palette::Load(const std::string& path)
{
    File f(path);
    // Returning before SetBytes leaves both entries and colours as they were.
    if (!f) return false;
    char bytes[kPaletteBytes];
    const std::size_t got = f.Read(bytes, sizeof bytes);
    SetBytes(std::string_view(bytes, got));
    return true;
}

void Palette::SetBytes(std::string_view bytes)
{
    // Zeroing first makes the entries a short input does not reach (0, 0, 0) instead of keeping
    // the previous palette's values.
    entries_ = {};
    const std::size_t n = std::min(bytes.size(), kPaletteBytes);
    // Byte i goes to entry i / 3, component i % 3, so byte 301 is entry 100's green.
    for (std::size_t i = 0; i < n; ++i) entries_[i / 3][i % 3] = static_cast<std::uint8_t>(bytes[i]);
    // Every object asks for its colour: all 256 are worked out here once.
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const Entry& e = entries_[i];
        PaletteColour& c = colours_[i];
        c.red = ScaleIntensity(e[0]);
        c.green = ScaleIntensity(e[1]);
        c.blue = ScaleIntensity(e[2]);
        // Entry (42, 21, 0) scales to 170, 85, 0 and packs to 0x000055AA.
        c.colourRef = (static_cast<std::uint32_t>(c.red) & 0xFF) | (static_cast<std::uint32_t>(c.green) & 0xFF) << 8 |
                      (static_cast<std::uint32_t>(c.blue) & 0xFF) << 16;
    }
}

bool HasPaletteExtension(const std::string& path)
{
    if (path.size() < 3) return false;
    std::string last = path.substr(path.size() - 3);
    // The cast to unsigned char keeps tolower defined for bytes above 127; "PAL" and "Pal" both
    // match.
    for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return last == "pal";
}

std::string DefaultPaletteBytes()
{
    std::string p;
    p.reserve(kPaletteBytes);
    auto add = [&p](int r, int g, int b) {
        p.push_back(static_cast<char>(r));
        p.push_back(static_cast<char>(g));
        p.push_back(static_cast<char>(b));
    };
    // 0-15: the classic sixteen display colours (levels 0, 21, 42, 63).
    static const int classic[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    for (const auto& c : classic) add(c[0], c[1], c[2]);
    // 16-31: greys from black to white.
    for (int i = 0; i < 16; ++i) add(i * 63 / 15, i * 63 / 15, i * 63 / 15);
    // 32-247: every combination of six levels per component.
    static const int level[6] = {0, 12, 25, 38, 51, 63};
    // Blue varies fastest, so an entry's index is 32 + 36r + 6g + b: r = 1, g = 2, b = 3 is entry
    // 83 with (12, 25, 38).
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) add(level[r], level[g], level[b]);
    // 248-255: tints maps use a lot: forest, meadow, water, shallows, sand,
    // relief brown, road orange, built-up pink.
    static const int tints[8][3] = {
        {10, 40, 14}, {40, 58, 30}, {20, 40, 60}, {44, 56, 63}, {60, 56, 40}, {44, 28, 12}, {63, 40, 8}, {63, 48, 48},
    };
    for (const auto& c : tints) add(c[0], c[1], c[2]);
    // 16 + 16 + 216 + 8 = 256 entries of three bytes each, 768 in all.
    return p;
}

std::string PaletteErrorCaption() { return "Ошибка"; }
std::string NotPaletteText()
{
    return "Выбранный вами в качестве палитры файл не является файлом палитры";
}
std::string PaletteOpenErrorText() { return "Ошибка при открытии файла палитры"; }

} // namespace zent6
