/*
 * Implements the elliptical push button. UpdateShape derives the centre, radii and elliptic mask
 * from the widget size, and EnsureShape redoes it whenever the cached shapeSize_ differs from
 * size(), so hit tests, accessors and painting see the current ellipse. paintEvent hands the state
 * to DrawItem, which fills the face and traces rims with Outline or ShadedOutline over the integer
 * walk of EllipseSteps. It then draws the caption clipped to the inner ellipse and a dotted focus
 * ring. Attach swaps a dialog's QPushButton for one of these, copying its settings and deleting
 * the original.
 */
#include "tessel/controls/EllepticalButton.h"

#include "tessel/layout/DialogTemplate.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <cstdint>

CEllepticalButton::CEllepticalButton(QWidget* parent) : QPushButton(parent)
{
    PreSubclassWindow();
}

CEllepticalButton::CEllepticalButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    PreSubclassWindow();
}

CEllepticalButton::~CEllepticalButton() = default;

CEllepticalButton* CEllepticalButton::Attach(QWidget* dialog, int id)
{
    // A missing control gives null here, and the other Attach returns null for it.
    return Attach(tessel::FindControl<QPushButton>(dialog, id));
}

CEllepticalButton* CEllepticalButton::Attach(QPushButton* old)
{
    if (!old) return nullptr;
    // A button that is already elliptical is returned as it is, so attaching twice replaces
    // nothing.
    if (auto* already = qobject_cast<CEllepticalButton*>(old)) return already;
    auto* b = new CEllepticalButton(old->text(), old->parentWidget());
    const int id = tessel::ControlId(old);
    // The old button's id is cleared first, so only the new button carries it.
    tessel::SetControlId(old, 0);
    tessel::SetControlId(b, id);
    b->setObjectName(old->objectName());
    b->setFont(old->font());
    b->setToolTip(old->toolTip());
    b->setFocusPolicy(old->focusPolicy());
    b->setAutoDefault(old->autoDefault());
    b->setDefault(old->isDefault());
    b->setFlat(old->isFlat());
    b->setEnabled(old->isEnabled());
    b->setGeometry(old->geometry());
    QWidget::setTabOrder(old, b);  // takes the old button's place in the tab chain
    // Stacked directly under the old button; once that is deleted the new one holds both its tab
    // and stacking places.
    b->stackUnder(old);
    b->setVisible(!old->isHidden());
    // Focus is read before the deletion, which would move it elsewhere.
    const bool hadFocus = old->hasFocus();
    delete old;
    if (hadFocus) b->setFocus();
    // Run after the copying, so the default flag and the shape match the copied settings and
    // geometry.
    b->PreSubclassWindow();
    return b;
}

void CEllepticalButton::PreSubclassWindow()
{
    // Captured only here, so a later setDefault shows in painting only after another call.
    defaultButton_ = isDefault();
    UpdateShape();
}

void CEllepticalButton::UpdateShape()
{
    const int r = width(), bottom = height();
    centreX_ = r / 2;
    centreY_ = bottom / 2;
    // Radii are one pixel under half the size so the outline stays inside: width 100 gives centre
    // 50, radius 49, points from 1 to 99.
    radiusX_ = r / 2 - 1;
    radiusY_ = bottom / 2 - 1;
    region_ = QRegion(QRect(0, 0, r, bottom), QRegion::Ellipse);
    shapeSize_ = size();
    setMask(region_);
    update();
}

const CEllepticalButton& CEllepticalButton::EnsureShape() const
{
    // shapeSize_ starts at (-1, -1), so the first call always computes; const_cast lets the const
    // accessors refresh the cache.
    if (shapeSize_ != size()) const_cast<CEllepticalButton*>(this)->UpdateShape();
    return *this;
}

void CEllepticalButton::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    // A layout engine may size the button later: the ellipse follows.
    UpdateShape();
}

bool CEllepticalButton::hitButton(const QPoint& pos) const
{
    // Clicks in the corners outside the ellipse do not press the button.
    return EnsureShape().region_.contains(pos);
}

void CEllepticalButton::EllipseSteps(int rx, int ry, const std::function<void(int, int, int)>& step)
{
    // A negative radius yields no steps.
    if (rx < 0 || ry < 0) return;
    // The standard midpoint method for an ellipse with semi-axes a (along
    // the stepping axis) and b, run with the axes exchanged so that it
    // starts at (rx, 0): its "x" is our vertical offset, its "y" our
    // horizontal one. Decision values are kept four times over to stay in
    // integers.
    const std::int64_t a = ry, b = rx;
    // 64-bit, so squared radii and their products cannot overflow.
    const std::int64_t a2 = a * a, b2 = b * b;
    std::int64_t x = 0, y = b;
    int n = 0;
    // Four times b^2 - a^2*b + a^2/4, the decision value at the first midpoint.
    std::int64_t p = 4 * b2 - 4 * a2 * b + a2;
    // First region, while the outline is flatter than 45 degrees: each step advances x, and y
    // drops when p is not negative.
    while (b2 * x < a2 * y) {
        step(static_cast<int>(y), static_cast<int>(x), n++);
        ++x;
        if (p < 0) {
            p += 4 * (2 * b2 * x + b2);
        } else {
            --y;
            p += 4 * (2 * b2 * x - 2 * a2 * y + b2);
        }
    }
    // Four times the second-region decision b^2(x+1/2)^2 + a^2(y-1)^2 - a^2*b^2.
    p = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
    // Steps y down to 0, advancing x when p is not positive. For rx = ry = 1 the calls are (1, 0)
    // numbered 0 and (0, 1) numbered 1.
    while (y >= 0) {
        step(static_cast<int>(y), static_cast<int>(x), n++);
        --y;
        if (p > 0) {
            p += 4 * (a2 - 2 * a2 * y);
        } else {
            ++x;
            p += 4 * (2 * b2 * x - 2 * a2 * y + a2);
        }
    }
}

QColor CEllepticalButton::ShadeAt(double theta, const QColor& bright, const QColor& dark)
{
    double d = -2.356 - theta;  // the light comes from the upper left
    if (d < -3.1415)
        d += 6.293;
    else if (d > 3.1415)
        d = 6.293 - d;
    // w is 1 where the angle faces the light (pure bright), 0 opposite it (pure dark), and one
    // half at right angles.
    const double w = (std::cos(d) + 1.0) * 0.5;
    auto mix = [w](int b, int k) { return static_cast<int>(w * b + (1.0 - w) * k); };
    // Channels are truncated; alpha is not mixed.
    return QColor(mix(bright.red(), dark.red()), mix(bright.green(), dark.green()), mix(bright.blue(), dark.blue()));
}

void CEllepticalButton::Outline(QPainter& p, int rx, int ry, const QColor& c, bool dotted) const
{
    p.setPen(c);
    EllipseSteps(rx, ry, [&](int x, int y, int n) {
        // Skipping odd-numbered steps draws every other step, which gives the dots.
        if (dotted && n % 2 != 0) return;
        p.drawPoint(centreX_ + x, centreY_ + y);
        p.drawPoint(centreX_ - x, centreY_ + y);
        p.drawPoint(centreX_ - x, centreY_ - y);
        p.drawPoint(centreX_ + x, centreY_ - y);
    });
}

void CEllepticalButton::ShadedOutline(QPainter& p, int rx, int ry, const QColor& bright, const QColor& dark) const
{
    EllipseSteps(rx, ry, [&](int x, int y, int) {
        // The angle of the lower-right point (y down); the other quadrants use their mirrored
        // angles, pi - theta, theta - pi and -theta, so each pixel is lit by its own direction.
        const double theta = std::atan2(static_cast<double>(y), static_cast<double>(x));
        const double pi = M_PI;
        p.setPen(ShadeAt(theta, bright, dark));
        p.drawPoint(centreX_ + x, centreY_ + y);
        p.setPen(ShadeAt(pi - theta, bright, dark));
        p.drawPoint(centreX_ - x, centreY_ + y);
        p.setPen(ShadeAt(theta - pi, bright, dark));
        p.drawPoint(centreX_ - x, centreY_ - y);
        p.setPen(ShadeAt(-theta, bright, dark));
        p.drawPoint(centreX_ + x, centreY_ - y);
    });
}

void CEllepticalButton::DrawItem(QPainter& p, bool pressed, bool focus, bool disabled) const
{
    EnsureShape();
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPalette& pal = palette();
    // The window system's button colours: face, highlight, light, shadow, dark shadow.
    const QColor face = pal.color(QPalette::Button);
    const QColor highlight = pal.color(QPalette::Light);
    const QColor light = pal.color(QPalette::Midlight);
    const QColor shadow = pal.color(QPalette::Dark);
    const QColor dkShadow = pal.color(QPalette::Shadow);

    p.fillRect(rect(), face);
    int rx = radiusX_, ry = radiusY_;
    // The focus or default ring takes the outer pixel, so the rims below move one pixel inward.
    if ((focus || defaultButton_) && drawFocus_) {
        Outline(p, rx, ry, Qt::black, false);
        --rx;
        --ry;
    }
    if (isFlat()) {
        Outline(p, rx, ry, Qt::black, false);
        Outline(p, rx - 1, ry - 1, highlight, false);
    } else if (pressed) {
        // Swapping bright and dark inverts the lighting for a pressed button.
        ShadedOutline(p, rx, ry, dkShadow, highlight);
        ShadedOutline(p, rx - 1, ry - 1, shadow, light);
    } else {
        ShadedOutline(p, rx, ry, highlight, dkShadow);
        ShadedOutline(p, rx - 1, ry - 1, highlight, shadow);
    }
    // The two rims used two pixels; the caption clip and the focus ring are measured from here.
    rx -= 2;
    ry -= 2;

    const QString caption = text();
    if (!caption.isEmpty()) {
        p.setClipRegion(QRegion(QRect(centreX_ - rx, centreY_ - ry, 2 * rx, 2 * ry), QRegion::Ellipse));
        const QFontMetrics fm(font());
        // Measured as it stands; only the disabled text takes "&" as the
        // mark of a mnemonic, the enabled one draws it as it is.
        const QSize size = fm.size(0, caption);
        // The text box is centred on the ellipse's centre by half its measured size.
        QPoint at(centreX_ - size.width() / 2, centreY_ - size.height() / 2);
        // A pressed caption shifts one pixel down and right.
        if (pressed) at += QPoint(1, 1);
        const QRect box(at, size);
        p.setFont(font());
        if (disabled) {
            // Disabled text: engraved, a light copy under the grey one.
            p.setPen(highlight);
            p.drawText(box.translated(1, 1), Qt::TextShowMnemonic, caption);
            p.setPen(shadow);
            p.drawText(box, Qt::TextShowMnemonic, caption);
        } else {
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(box, 0, caption);
        }
        p.setClipping(false);
    }
    // The dotted focus ring lies two pixels inside the caption's clip.
    if (focus && drawFocus_) Outline(p, rx - 2, ry - 2, Qt::black, true);
    p.restore();
}

void CEllepticalButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A checked button is drawn pressed as well.
    DrawItem(p, isDown() || isChecked(), hasFocus(), !isEnabled());
}
