/*
 * Tests the font cache against a real font system. CUseFonts must give one CFont per distinct
 * logical description, and SetFont must size a description from a pixel height and a per-character
 * width. Expected widths are recomputed from QFontMetrics of a width-0 probe on the same image, so
 * the checks follow the installed fonts rather than fixed numbers. Also checked: deleteDC, the
 * CallShowTiffPtr hook, and GetDisplayKoeff falling back to the primary screen when there is no
 * DRM data.
 */
#include "basalt/display.h"
#include "basalt/drawutil.h"
#include "basalt/usefonts.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace {

// A negative height asks for that many pixels; -14 gives a pixel size of 14.
platform::LogFont Sans(int height)
{
    platform::LogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = 400;
    lf.lfCharSet = platform::RUSSIAN_CHARSET;
    lf.SetFaceName("DejaVu Sans");
    return lf;
}

TEST(UseFontsTest, SameDescriptionSameFont)
{
    CUseFonts cache;
    const platform::LogFont lf = Sans(-14);
    CFont* a = cache.GetFont(lf);
    EXPECT_EQ(cache.GetCount(), 1u);
    // A second lookup returns the same pointer and adds nothing.
    EXPECT_EQ(cache.GetFont(lf), a);
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(a->Font().family(), "DejaVu Sans");
    EXPECT_EQ(a->Font().pixelSize(), 14);

    // The face name is compared with its case.
    platform::LogFont lower = lf;
    lower.SetFaceName("dejavu sans");
    // Differing only in face-name case makes a second entry.
    CFont* b = cache.GetFont(lower);
    EXPECT_NE(b, a);
    EXPECT_EQ(cache.GetCount(), 2u);

    // Every field of the description counts.
    int added = 0;
    // Each of the 13 numeric fields is changed on its own, and each variant must become a new
    // entry.
    for (int field = 0; field < 13; ++field) {
        platform::LogFont other = lf;
        switch (field) {
        case 0: other.lfHeight = -15; break;
        case 1: other.lfWidth = 7; break;
        case 2: other.lfEscapement = 900; break;
        case 3: other.lfOrientation = 900; break;
        case 4: other.lfWeight = 700; break;
        case 5: other.lfItalic = 1; break;
        case 6: other.lfUnderline = 1; break;
        case 7: other.lfStrikeOut = 1; break;
        case 8: other.lfCharSet = 0; break;
        case 9: other.lfOutPrecision = 3; break;
        case 10: other.lfClipPrecision = 2; break;
        case 11: other.lfQuality = 4; break;
        case 12: other.lfPitchAndFamily = 0x22; break;
        }
        EXPECT_NE(cache.GetFont(other), a) << field;
        ++added;
    }
    EXPECT_EQ(cache.GetCount(), 2u + added);
    // Lookups scan in insertion order, so the original description still finds the first font.
    EXPECT_EQ(cache.GetFont(lf), a);  // still the first match

    cache.ClearFonts();
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(UseFontsTest, SetFontSizesTheDescription)
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    CUseFonts cache;

    platform::LogFont lf = Sans(-30);
    lf.lfWidth = 99;
    cache.SetFont(&painter, lf, 0.2, 0.0);
    // 0.2 + 0.5 truncates to 0, which is raised to the minimum of 1. A width factor of 0 resets
    // lfWidth from 99 to 0.
    EXPECT_EQ(lf.lfHeight, 1);
    EXPECT_EQ(lf.lfWidth, 0);

    cache.SetFont(&painter, lf, 19.5, 0.0);
    EXPECT_EQ(lf.lfHeight, 20);  // halves round up
    EXPECT_EQ(painter.font(), cache.GetFont(lf)->Font());

    // A width factor of 1 on "@" is the natural average width scaled by the
    // average over the "@" advance.
    cache.SetFont(&painter, lf, 24.0, 1.0);
    platform::LogFont probe = lf;
    probe.lfWidth = 0;
    const QFontMetrics m(platform::FontFromLogFont(probe, &image), &image);
    // Mirrors SetFont's formula with n = 1 for "@", measured on the same image.
    const int expected = static_cast<int>(1.0 * m.averageCharWidth() * 1 / m.horizontalAdvance("@") + 0.5);
    EXPECT_EQ(lf.lfHeight, 24);
    EXPECT_EQ(lf.lfWidth, expected);

    // Half the width factor on a long sample: about half of that.
    const QString sample = QStringLiteral("Москва");
    cache.SetFont(&painter, lf, 24.0, 0.5, &sample);
    const int half = static_cast<int>(0.5 * m.averageCharWidth() * sample.size() / m.horizontalAdvance(sample) + 0.5);
    EXPECT_EQ(lf.lfWidth, half);
    // An empty sample measures as "@" instead of dividing by zero.
    const QString empty;
    cache.SetFont(&painter, lf, 24.0, 1.0, &empty);
    EXPECT_EQ(lf.lfWidth, expected);
    EXPECT_EQ(painter.font(), cache.GetFont(lf)->Font());
}

TEST(UseFontsTest, WidthMakesTheFontNarrower)
{
    platform::LogFont lf = Sans(-40);
    const QFont natural = platform::FontFromLogFont(lf);
    // Half the natural average width must bring the string under 70% of its natural advance, which
    // holds only if lfWidth reaches the QFont.
    lf.lfWidth = QFontMetrics(natural).averageCharWidth() / 2;
    const QFont narrow = platform::FontFromLogFont(lf);
    EXPECT_LT(QFontMetrics(narrow).horizontalAdvance("Широкая строка"),
              0.7 * QFontMetrics(natural).horizontalAdvance("Широкая строка"));
}

// The width factor is a character width in pixels: a label drawn with the
// font SetFont picks spans about that many pixels per character of its
// sample, at any height, narrow or wide.
TEST(UseFontsTest, ALabelSpansItsCharacterWidthTimesItsLength)
{
    QImage image(400, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    CUseFonts cache;
    struct Case {
        const char* text;
        double height, charWidth;
    };
    const Case cases[] = {
        {"р. Вычегда", 22, 11}, {"р. Вычегда", 22, 7},  {"СЫКТЫВКАР", 28, 18},
        {"СЫКТЫВКАР", 28, 26},  {"ур. Красный Бор", 14, 8}, {"выс. 127,4", 11.6, 6},
    };
    for (const Case& c : cases) {
        platform::LogFont lf = Sans(0);
        const QString sample = QString::fromUtf8(c.text);
        cache.SetFont(&painter, lf, c.height, c.charWidth, &sample);
        const double extent = QFontMetricsF(painter.font(), &image).horizontalAdvance(sample);
        const double wanted = c.charWidth * sample.size();
        // Within 12% of charWidth times the character count, across heights and both narrow and
        // wide factors.
        EXPECT_NEAR(extent, wanted, 0.12 * wanted) << c.text << " " << c.height << "/" << c.charWidth;
    }
}

TEST(DrawUtilTest, DeleteDCDisposesOfThePainterAndItsBitmap)
{
    // The painter draws on a heap image it does not own. deleteDC must free both and null the
    // caller's pointer.
    QPainter* dc = new QPainter(new QImage(10, 10, QImage::Format_ARGB32));
    dc->fillRect(0, 0, 10, 10, Qt::red);
    deleteDC(dc);
    EXPECT_EQ(dc, nullptr);
    QPainter* none = nullptr;
    deleteDC(none);  // left alone
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(CallShowTiffPtr, nullptr);
    // static because a lambda converted to a plain function pointer cannot capture. The hook is
    // reset to null afterwards, as the other tests expect.
    static std::string shown;
    CallShowTiffPtr = [](const char* name) { shown = name; };
    CallShowTiffPtr("plan.tif");
    EXPECT_EQ(shown, "plan.tif");
    CallShowTiffPtr = nullptr;
}

TEST(DisplayKoeffGuiTest, ThePrimaryScreenAnswersWithoutMonitorData)
{
    const DisplayScreenFacts facts = PrimaryScreenFacts();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(facts.widthPx, screen->geometry().width());
    EXPECT_EQ(facts.logicalDpiX, screen->logicalDotsPerInchX());

    // A DRM root that does not exist leaves no monitor data, so the result must equal
    // ComputeDisplayKoeff on the primary screen's facts alone. 0.05 to 2 mm per pixel is a loose
    // plausibility check.
    SetDisplayDrmRootForTesting("/nonexistent-drm");
    double x = 0, y = 0;
    GetDisplayKoeff(x, y);
    double ex = 0, ey = 0;
    ComputeDisplayKoeff({}, facts, ex, ey);
    EXPECT_DOUBLE_EQ(x, ex);
    EXPECT_DOUBLE_EQ(y, ey);
    EXPECT_GT(x, 0.05);
    EXPECT_LT(x, 2.0);
    SetDisplayDrmRootForTesting(QString());
}

} // namespace
