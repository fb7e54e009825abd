#pragma once
// A cache of fonts keyed by their full logical description, so that drawing
// with the same few fonts over and over creates each font once.
#include "platform/logfont.h"

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

// One cached font: the description it was made from and the QFont.
class CFont {
public:
    explicit CFont(const platform::LogFont& lf);
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // The font's logical description; false for an empty font object.
    bool GetLogFont(platform::LogFont& lf) const;
    const QFont& Font() const { return font_; }

private:
    platform::LogFont lf_;
    QFont font_;
};

class CUseFonts {
public:
    CUseFonts();
    ~CUseFonts();
    CUseFonts(const CUseFonts&) = delete;
    CUseFonts& operator=(const CUseFonts&) = delete;

    void ClearFonts();
    // The cached font whose description equals lf (the 28 bytes before the
    // face name byte for byte, the face names case-sensitively), else a new
    // one, appended.
    CFont* GetFont(const platform::LogFont& lf);
    // Puts GetFont(lf) on the painter unless it already draws with it.
    void SetFont(QPainter* dc, platform::LogFont& lf);
    // Sizes lf to `height` pixels (at least 1, halves up) and, with a
    // positive width factor, to the width at which the sample text ("@"
    // when null or empty) spans widthFactor pixels per character: with A
    // the natural average character width, n the sample's length and E its
    // natural extent, lf.lfWidth = widthFactor * A * n / E (halves up). So
    // the width factor is a character width in pixels, as a map label's
    // height is a height in pixels, not a ratio. A width factor of 0 or less
    // leaves the width to the font (lf.lfWidth 0). lf is changed for the
    // caller. Then as SetFont above.
    void SetFont(QPainter* dc, platform::LogFont& lf, double height, double widthFactor,
                 const QString* sample = nullptr);

    std::size_t GetCount() const { return fonts_.size(); }

private:
    std::vector<std::unique_ptr<CFont>> fonts_;
};
