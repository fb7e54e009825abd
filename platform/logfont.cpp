/*
 * Converts between the fixed-size font record and a QFont. FontFromLogFont maps the family bits,
 * pitch, weight, style flags and quality onto QFont settings, then sets the size. When the record
 * gives a positive cell height or a nonzero width, it measures the font with QFontMetrics on the
 * given device and rescales. LogFontFromFont goes the other way: it always yields a negative (em)
 * height and leaves the width and the remaining fields at zero.
 */
#include "logfont.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

QString LogFont::FaceName() const
{
    // strnlen is bounded by the array size, so a record whose name has no terminating zero still
    // reads at most 32 bytes.
    return QString::fromUtf8(lfFaceName, static_cast<qsizetype>(strnlen(lfFaceName, sizeof lfFaceName)));
}

void LogFont::SetFaceName(const QString& name)
{
    QByteArray utf8 = name.toUtf8();
    // n is capped at 31 so the last byte stays zero. When the name is cut, the loop below may
    // shorten it further. For example, a two-byte Cyrillic letter that starts at byte 30 is
    // dropped whole, leaving 30 bytes.
    qsizetype n = std::min<qsizetype>(utf8.size(), sizeof lfFaceName - 1);
    // Back up to the start of a character: continuation bytes are 10xxxxxx.
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    // Zeroing the whole array first leaves it null-padded after byte n, which is what FaceName's
    // strnlen relies on.
    std::memset(lfFaceName, 0, sizeof lfFaceName);
    std::memcpy(lfFaceName, utf8.constData(), static_cast<std::size_t>(n));
}

QFont FontFromLogFont(const LogFont& lf, const QPaintDevice* device)
{
    QFont f;
    const QString face = lf.FaceName();
    if (!face.isEmpty()) f.setFamily(face);

    switch (lf.lfPitchAndFamily & 0xF0) {
    case 0x10: f.setStyleHint(QFont::Serif); break;        // roman
    case 0x20: f.setStyleHint(QFont::SansSerif); break;    // swiss
    case 0x30: f.setStyleHint(QFont::TypeWriter); break;   // modern (fixed)
    case 0x40: f.setStyleHint(QFont::Cursive); break;      // script
    case 0x50: f.setStyleHint(QFont::Decorative); break;   // decorative
    default: break;
    }
    // Only the low two bits are tested, so fixed pitch is set whatever the family nibble says.
    if ((lf.lfPitchAndFamily & 0x03) == 1) f.setFixedPitch(true);

    // A zero or negative weight means normal (400). Any other weight is clamped to 1..1000 and
    // cast directly to QFont::Weight.
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp(lf.lfWeight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == 3)
        f.setStyleStrategy(QFont::NoAntialias);
    else if (lf.lfQuality == 4 || lf.lfQuality == 5)
        f.setStyleStrategy(QFont::PreferAntialias);

    // A negative height is the em in pixels: -13 gives pixel size 13, and the max keeps it at
    // least 1.
    if (lf.lfHeight < 0) {
        f.setPixelSize(std::max(1, -lf.lfHeight));
    } else if (lf.lfHeight > 0) {
        // A cell height: the em is the cell less the internal leading.
        f.setPixelSize(lf.lfHeight);
        // The cell is measured at the em-sized font and the em is scaled down in proportion. For
        // example, lfHeight 20 measuring a 23-pixel cell gives lround(20*20/23) = 17.
        const int cell = QFontMetrics(f, device).height();
        if (cell > 0 && cell != lf.lfHeight)
            f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(lf.lfHeight) * lf.lfHeight / cell))));
    }
    if (lf.lfWidth > 0) {
        // The width is measured after the height is final. For example, a wanted width of 14 over
        // a natural average of 7 gives stretch lround(1400/7) = 200, clamped to 1..4000.
        const int natural = QFontMetrics(f, device).averageCharWidth();
        if (natural > 0)
            f.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * lf.lfWidth / natural)), 1, 4000));
    }
    return f;
}

LogFont LogFontFromFont(const QFont& font)
{
    LogFont lf;
    if (font.pixelSize() > 0)
        lf.lfHeight = -font.pixelSize();
    else
        lf.lfHeight = -std::max(1, static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0)));
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.SetFaceName(font.family());
    return lf;
}

} // namespace platform
