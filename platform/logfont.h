#pragma once
// The logical description of a font as the suite's drawing code passes it
// around (the fields of the old window system's font record, in its order and
// sizes), and how such a description becomes a QFont.
//
// Heights follow the old convention: a negative height is the character
// height in pixels (the em), a positive one the cell height (ascent plus
// descent), 0 a default size. A width of 0 lets the font keep its natural
// proportions; another width is the wanted average character width in pixels.
// Escapement and orientation are tenths of a degree; QFont has no rotation of
// its own, so they are left to the code that draws.
#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>

class QPaintDevice;

namespace platform {

struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;          // 0 = normal (400); 700 = bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;         // character set (0 Western, 204 Cyrillic, 2 symbol, ...)
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;         // 3 = no anti-aliasing, 4/5 = anti-aliased
    std::uint8_t lfPitchAndFamily = 0;  // low bits pitch (1 fixed, 2 variable), high nibble family
    char lfFaceName[32] = {};           // UTF-8, zero-terminated, at most 31 bytes

    QString FaceName() const;
    // Stores at most 31 bytes of UTF-8, never cutting a character in two.
    void SetFaceName(const QString& name);
};

// The first 28 bytes: everything before the face name.
constexpr std::size_t kLogFontFixedBytes = 28;
static_assert(offsetof(LogFont, lfFaceName) == kLogFontFixedBytes);
static_assert(sizeof(LogFont) == 60);

// Character sets of the font record.
enum : std::uint8_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
};

// The QFont for a description. `device` (may be null: the screen) gives the
// resolution at which a positive (cell) height and a width are measured.
QFont FontFromLogFont(const LogFont& lf, const QPaintDevice* device = nullptr);

// The description of a QFont (pixel height as a negative height, width 0).
LogFont LogFontFromFont(const QFont& font);

} // namespace platform
