/*
 * Keeps one QFont per distinct logical font description for the cache's lifetime. GetFont searches
 * the list in order and appends a new CFont on a miss. The SetFont overloads put the cached font
 * on a painter, and the sizing one first derives height and width from font metrics. Fonts are
 * held by unique_ptr, so CFont pointers given out stay valid as the vector grows, until ClearFonts
 * or destruction.
 */
#include "basalt/usefonts.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>

CFont::CFont(const platform::LogFont& lf) : lf_(lf), font_(platform::FontFromLogFont(lf)) {}

// Here this always copies the description and returns true, so GetFont never skips a font made by
// this class.
bool CFont::GetLogFont(platform::LogFont& lf) const
{
    lf = lf_;
    return true;
}

CUseFonts::CUseFonts() = default;

CUseFonts::~CUseFonts()
{
    ClearFonts();
}

void CUseFonts::ClearFonts()
{
    fonts_.clear();
}

CFont* CUseFonts::GetFont(const platform::LogFont& lf)
{
    for (const auto& font : fonts_) {
        platform::LogFont have;
        if (!font->GetLogFont(have)) continue;
        // The fixed fields are compared as raw bytes, then the face name as a C string, so bytes
        // after its terminator do not matter.
        if (std::memcmp(&have, &lf, platform::kLogFontFixedBytes) != 0) continue;
        if (std::strncmp(have.lfFaceName, lf.lfFaceName, sizeof lf.lfFaceName) != 0) continue;
        return font.get();
    }
    fonts_.push_back(std::make_unique<CFont>(lf));
    return fonts_.back().get();
}

void CUseFonts::SetFont(QPainter* dc, platform::LogFont& lf)
{
    CFont* font = GetFont(lf);
    // A null painter still caches the font. The comparison avoids resetting a font the painter
    // already uses.
    if (dc && dc->font() != font->Font()) dc->setFont(font->Font());
}

void CUseFonts::SetFont(QPainter* dc, platform::LogFont& lf, double height, double widthFactor,
                        const QString* sample)
{
    // Adding 0.5 and truncating rounds halves up: 19.5 gives 20. Results below 1, including
    // negative heights, become 1.
    const double h = height + 0.5;
    lf.lfHeight = h >= 2147483647.0 ? 2147483647 : (h > 1.0 ? static_cast<int>(h) : 1);
    if (widthFactor <= 0.0) {
        lf.lfWidth = 0;
    } else {
        // Width and rotation are cleared so the metrics are those of the natural, upright font at
        // the new height, taken on the painter's device when there is one.
        platform::LogFont probe = lf;
        probe.lfWidth = 0;
        probe.lfEscapement = 0;
        probe.lfOrientation = 0;
        const QPaintDevice* device = dc ? dc->device() : nullptr;
        const QFontMetrics metrics(platform::FontFromLogFont(probe, device), device);
        // An empty sample would divide by a zero extent; it measures as "@".
        const QString text = (sample && !sample->isEmpty()) ? *sample : QStringLiteral("@");
        const double average = metrics.averageCharWidth();
        const double extent = metrics.horizontalAdvance(text);
        // Example: factor 11, average 10, 10 characters and extent 100 give 11 * 10 * 10 / 100 +
        // 0.5 = 11.5, so lfWidth is 11.
        const double w = extent > 0.0 ? widthFactor * average * text.size() / extent + 0.5 : 0.0;
        lf.lfWidth = w >= 2147483647.0 ? 2147483647 : static_cast<int>(w);
    }
    SetFont(dc, lf);
}
