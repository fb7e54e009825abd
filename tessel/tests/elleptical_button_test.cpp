// The elliptical button: its ellipse, its shading, its hit area and its
// place in a dialog made from a template.
#include "tessel/controls/EllepticalButton.h"

#include "tessel/layout/DialogTemplate.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Distinct colours for every role the button paints with.
QPalette TestPalette()
{
    // Each role gets its own colour, so a sampled pixel shows which role painted it; the caption
    // colour (0, 0, 160) is the only one with blue above 100 and red below 100, which the ink
    // searches below rely on.
    QPalette p;
    p.setColor(QPalette::Button, QColor(192, 192, 192));
    p.setColor(QPalette::Light, QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, QColor(224, 224, 224));
    p.setColor(QPalette::Dark, QColor(128, 128, 128));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::ButtonText, QColor(0, 0, 160));
    return p;
}

QImage Render(const CEllepticalButton& b, bool pressed, bool focus = false)
{
    QImage img(b.size(), QImage::Format_RGB32);
    // Magenta is not in the test palette, so any pixel still magenta after DrawItem was not
    // painted by the button.
    img.fill(Qt::magenta);
    QPainter p(&img);
    b.DrawItem(p, pressed, focus, false);
    return img;
}

// The first pixel that is not the face colour, walking from `from` toward
// the centre: the outer rim.
QColor RimPixel(const QImage& img, QPoint from, QPoint centre)
{
    const QColor face(192, 192, 192);
    // The walk samples 101 points with integer division, e.g. from (0, 0) to (40, 20) step 50
    // lands on (20, 10); the first colour that is neither face nor background is taken as the rim.
    for (int i = 0; i <= 100; ++i) {
        const QPoint p(from.x() + (centre.x() - from.x()) * i / 100, from.y() + (centre.y() - from.y()) * i / 100);
        const QColor c = img.pixelColor(p);
        if (c != face && c != QColor(Qt::magenta)) return c;
    }
    // An invalid QColor when every sample was face or background, which makes the equality checks
    // below fail.
    return QColor();
}

TEST(EllepticalButton, CentreAndRadiiOfAnEightyOneByFortyOneButton)
{
    CEllepticalButton b(QStringLiteral("Пуск"));
    b.resize(81, 41);
    // For an 81 by 41 button the centre is (40, 20) and each radius is one less than the centre
    // coordinate.
    EXPECT_EQ(b.CentreX(), 40);
    EXPECT_EQ(b.CentreY(), 20);
    EXPECT_EQ(b.RadiusX(), 39);
    EXPECT_EQ(b.RadiusY(), 19);
}

TEST(EllepticalButton, MaskHoldsTheEllipseAndNotTheCorners)
{
    CEllepticalButton b(QStringLiteral("Пуск"));
    b.resize(81, 41);
    b.show();
    // The mask is read after show() and must be the same region the button computes itself.
    const QRegion mask = b.mask();
    EXPECT_EQ(mask, b.Region());
    // Points just inside the ellipse: one pixel in from each end of both axes, plus (20, 5) near
    // the upper-left arc.
    for (QPoint p : {QPoint(40, 20), QPoint(40, 1), QPoint(40, 39), QPoint(1, 20), QPoint(79, 20), QPoint(20, 5)})
        EXPECT_TRUE(mask.contains(p)) << p.x() << "," << p.y();
    // Corners and points close to them lie outside the ellipse and must be outside the mask.
    for (QPoint p : {QPoint(0, 0), QPoint(80, 0), QPoint(0, 40), QPoint(80, 40), QPoint(5, 3), QPoint(76, 38)})
        EXPECT_FALSE(mask.contains(p)) << p.x() << "," << p.y();
}

TEST(EllepticalButton, OutlineRunsFromTheSideToTheTopOncePerStep)
{
    std::vector<QPoint> steps;
    // The callback gets each outline point with a running index n that must count 0, 1, 2 and so
    // on in call order, so no step is skipped or repeated.
    CEllepticalButton::EllipseSteps(39, 19, [&](int x, int y, int n) {
        EXPECT_EQ(n, static_cast<int>(steps.size()));
        steps.emplace_back(x, y);
    });
    ASSERT_FALSE(steps.empty());
    // One quadrant is traced, from (radiusX, 0) on the x axis to (0, radiusY) on the y axis.
    EXPECT_EQ(steps.front(), QPoint(39, 0));
    EXPECT_EQ(steps.back(), QPoint(0, 19));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // Neighbours touch, x never grows, y never shrinks.
        EXPECT_LE(std::abs(steps[i].x() - steps[i - 1].x()), 1);
        EXPECT_LE(std::abs(steps[i].y() - steps[i - 1].y()), 1);
        EXPECT_LE(steps[i].x(), steps[i - 1].x());
        EXPECT_GE(steps[i].y(), steps[i - 1].y());
        // Every point lies within a pixel of the true ellipse.
        const double e = std::pow(steps[i].x() / 39.0, 2) + std::pow(steps[i].y() / 19.0, 2);
        EXPECT_NEAR(e, 1.0, 0.12) << steps[i].x() << "," << steps[i].y();
    }
}

TEST(EllepticalButton, TheRimIsLitFromTheUpperLeftAndInvertedWhenPressed)
{
    CEllepticalButton b(QStringLiteral("Пуск"));
    b.setPalette(TestPalette());
    b.resize(81, 41);
    const QPoint c(40, 20);
    const QImage up = Render(b, false);
    const QImage down = Render(b, true);
    // Walking in from opposite corners compares the upper-left rim with the lower-right one of the
    // same image.
    const QColor upperLeft = RimPixel(up, QPoint(0, 0), c);
    const QColor lowerRight = RimPixel(up, QPoint(80, 40), c);
    EXPECT_GT(upperLeft.lightness(), 200);
    EXPECT_LT(lowerRight.lightness(), 60);
    // Pressed, the sides swap: the upper-left rim turns dark and the lower-right light.
    const QColor pressedUpperLeft = RimPixel(down, QPoint(0, 0), c);
    const QColor pressedLowerRight = RimPixel(down, QPoint(80, 40), c);
    EXPECT_LT(pressedUpperLeft.lightness(), 60);
    EXPECT_GT(pressedLowerRight.lightness(), 200);
    // The shading itself: the light's direction gives the bright colour.
    EXPECT_EQ(CEllepticalButton::ShadeAt(-2.356, Qt::white, Qt::black), QColor(Qt::white));
    EXPECT_EQ(CEllepticalButton::ShadeAt(0.785, Qt::white, Qt::black), QColor(Qt::black));
}

TEST(EllepticalButton, PressedCaptionMovesOnePixelDownAndRight)
{
    // A one-letter caption keeps the ink box small.
    CEllepticalButton b(QStringLiteral("I"));
    b.setPalette(TestPalette());
    b.resize(81, 41);
    auto textBox = [](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).blue() > 100 && img.pixelColor(x, y).red() < 100)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect up = textBox(Render(b, false));
    const QRect down = textBox(Render(b, true));
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(down.topLeft(), up.topLeft() + QPoint(1, 1));
}

// An enabled caption is plain text: "&" is drawn, not taken as the mark of
// an underlined mnemonic.
TEST(EllepticalButton, AnEnabledCaptionDrawsItsAmpersand)
{
    auto inkWidth = [](const QString& caption) {
        CEllepticalButton b(caption);
        b.setPalette(TestPalette());
        // The 121-pixel width gives the longer caption room inside the ellipse.
        b.resize(121, 41);
        const QImage img = Render(b, false);
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).blue() > 100 && img.pixelColor(x, y).red() < 100) box |= QRect(x, y, 1, 1);
        return box.width();
    };
    const int plain = inkWidth(QStringLiteral("Пуск"));
    const int marked = inkWidth(QStringLiteral("&Пуск"));
    ASSERT_GT(plain, 0);
    // The marked caption must be wider than the plain one by at least half the advance of "&",
    // which a drawn ampersand meets and a hidden mnemonic mark would not.
    EXPECT_GE(marked, plain + QFontMetrics(QFont()).horizontalAdvance(QLatin1Char('&')) / 2);
}

TEST(EllepticalButton, DefaultButtonHasABlackRimWithoutTheFocus)
{
    CEllepticalButton b(QStringLiteral("Пуск"));
    b.setPalette(TestPalette());
    b.resize(81, 41);
    // Before being made default, the upper-left rim is light, not black.
    EXPECT_NE(RimPixel(Render(b, false), QPoint(0, 0), QPoint(40, 20)), QColor(Qt::black));
    b.setDefault(true);
    // PreSubclassWindow is called after setDefault and before IsDefaultButton is expected to
    // report the default state.
    b.PreSubclassWindow();
    EXPECT_TRUE(b.IsDefaultButton());
    const QImage img = Render(b, false);
    // A default button draws black on both the upper-left and lower-right rim, with focus off.
    EXPECT_EQ(RimPixel(img, QPoint(0, 0), QPoint(40, 20)), QColor(Qt::black));
    EXPECT_EQ(RimPixel(img, QPoint(80, 40), QPoint(40, 20)), QColor(Qt::black));
}

TEST(EllepticalButton, ClicksOutsideTheEllipseDoNotPressIt)
{
    CEllepticalButton b(QStringLiteral("Пуск"));
    b.resize(81, 41);
    b.show();
    QSignalSpy clicks(&b, &QPushButton::clicked);
    // (2, 2) and (78, 38) lie inside the widget rectangle but outside the ellipse mask, so neither
    // click may emit clicked.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(78, 38));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(40, 20));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(EllepticalButton, AttachesToAPushButtonOfADialogTemplate)
{
    const tessel::ControlTemplate controls[] = {
        {1001, tessel::CtlKind::Edit, "", 5, 5, 80, 12},
        {1002, tessel::CtlKind::DefPushButton, "&Пуск", 5, 25, 40, 20},
        {1003, tessel::CtlKind::PushButton, "Выход", 50, 25, 40, 20},
    };
    const tessel::DialogTemplate tmpl{7301, "Проба", 100, 50, "MS Shell Dlg", 8, 0, controls};
    QWidget dialog;
    // BuildDialog creates the plain QPushButton for 1002 that Attach then replaces.
    tessel::BuildDialog(&dialog, tmpl);
    auto* old = tessel::FindControl<QPushButton>(&dialog, 1002);
    ASSERT_NE(old, nullptr);
    const QRect geometry = old->geometry();

    // Attach finds the control by identifier and puts the elliptical button in its place, taking
    // over caption, geometry and default state.
    CEllepticalButton* b = CEllepticalButton::Attach(&dialog, 1002);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(tessel::FindControl(&dialog, 1002), b);
    EXPECT_EQ(b->text(), QStringLiteral("&Пуск"));
    EXPECT_EQ(b->geometry(), geometry);
    EXPECT_TRUE(b->IsDefaultButton());
    // findChildren counts subclasses too, so two buttons means the replaced QPushButton is gone,
    // not hidden beside the new one.
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 2);
    // The tab order keeps the button's place: edit, then it, then "Выход".
    EXPECT_EQ(tessel::FindControl(&dialog, 1001)->nextInFocusChain(), b);
    EXPECT_EQ(b->nextInFocusChain(), tessel::FindControl(&dialog, 1003));
    // An identifier with no control gives nullptr.
    EXPECT_EQ(CEllepticalButton::Attach(&dialog, 4711), nullptr);
}

} // namespace
