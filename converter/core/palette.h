#pragma once
// Palette files of the old system: 256 entries of three 6-bit intensities
// (red, green, blue, 0 to 63), 768 bytes; anything after them is ignored.
// An object's colour number selects an entry by its low byte.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zent6 {

inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr const char* kDefaultPaletteName = "Zent6.pal";

// An object's colour: the three components scaled to 0..255 (intensities
// above 63 are not palette data and scale beyond 255) and the RGB value
// 0x00BBGGRR made of their low bytes.
struct PaletteColour {
    std::int32_t red = 0, green = 0, blue = 0;
    std::uint32_t colourRef = 0;
    bool operator==(const PaletteColour&) const = default;
};

// floor(v * 255.0 / 63.0): 0 -> 0, 1 -> 4, 31 -> 125, 63 -> 255.
std::int32_t ScaleIntensity(std::uint8_t v);

class Palette {
public:
    using Entry = std::array<std::uint8_t, 3>;

    // Reads the first 768 bytes of the file; entries a shorter file does not
    // cover become (0, 0, 0). False when the file cannot be opened (a folder
    // neither); the palette is then unchanged.
    bool Load(const std::string& path);
    // The same from bytes in memory.
    void SetBytes(std::string_view bytes);

    const std::array<Entry, kPaletteEntries>& entries() const { return entries_; }
    // The colour of an object with this colour number (entry colour & 255).
    const PaletteColour& Colour(std::uint16_t colourNumber) const { return colours_[colourNumber & 0xFF]; }

private:
    std::array<Entry, kPaletteEntries> entries_{};
    std::array<PaletteColour, kPaletteEntries> colours_{};  // the colour of every entry
};

// The palette check of the window: the last three characters of the path,
// lowercased, are "pal".
bool HasPaletteExtension(const std::string& path);

// The suite folder from the settings ("Directories", "Zent"), with the
// separator it is stored with.
std::string SuiteFolder();
// The suite folder followed directly by "Zent6.pal".
std::string DefaultPalettePath();

// The palette the build puts beside the programs as "Zent6.pal": the sixteen
// classic display colours, sixteen greys, a 6 x 6 x 6 colour cube and eight
// map tints (768 bytes).
std::string DefaultPaletteBytes();

// Texts of the palette messages, all with the caption "Ошибка".
std::string PaletteErrorCaption();
std::string NotPaletteText();      // the chosen file is no palette
std::string PaletteOpenErrorText(); // the palette cannot be opened at the start of a run

} // namespace zent6
