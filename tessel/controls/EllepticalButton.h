#pragma once
// CEllepticalButton: a push button clipped to the ellipse inscribed in its
// rectangle and drawn as a raised, lit ellipse. A light from the upper left
// shades the rim pixel by pixel, a press inverts the shading, the caption is
// centred and clipped to the inner ellipse, a dotted ellipse marks the
// focus, and the default button carries a black rim. Clicks outside the
// ellipse do not reach it.
//
// A dialog made from a template attaches it to one of its push buttons:
//
//   auto* go = CEllepticalButton::Attach(dialog, IDC_GO);  // same id, caption, place
//   connect(go, &QPushButton::clicked, ...);               // connect after attaching
#include <QPushButton>
#include <QRegion>

#include <functional>

class QPainter;

class CEllepticalButton : public QPushButton {
    Q_OBJECT
public:
    explicit CEllepticalButton(QWidget* parent = nullptr);
    explicit CEllepticalButton(const QString& text, QWidget* parent = nullptr);
    ~CEllepticalButton() override;

    // Puts an elliptical button in the place of `button`: same parent,
    // identifier, caption, geometry, default-button setting, enabled and
    // visible state, flat style, tool tip and tab position. The old button
    // is deleted (connections to it are not carried over). Null when
    // `button` is null.
    static CEllepticalButton* Attach(QPushButton* button);
    // The same for the push button with this identifier among `dialog`'s
    // controls; null when there is none.
    static CEllepticalButton* Attach(QWidget* dialog, int id);

    // Takes the current rectangle: the default-button setting, the centre,
    // the radii and the elliptic mask (Attach and every resize do it).
    void PreSubclassWindow();

    bool IsDefaultButton() const { return defaultButton_; }
    int CentreX() const { return EnsureShape().centreX_; }
    int CentreY() const { return EnsureShape().centreY_; }
    int RadiusX() const { return EnsureShape().radiusX_; }
    int RadiusY() const { return EnsureShape().radiusY_; }
    const QRegion& Region() const { return EnsureShape().region_; }

    // Paints the button as it looks in the given state, onto any painter
    // whose origin is the button's top left corner.
    void DrawItem(QPainter& p, bool pressed, bool focus, bool disabled) const;

    // The outline of an ellipse by the midpoint method, from the offsets
    // (rx, 0) to (0, ry): calls `step` with each step's offsets (x, y) and its
    // number, counted from 0. The four points of a step are
    // (cx ± x, cy ± y).
    static void EllipseSteps(int rx, int ry, const std::function<void(int x, int y, int step)>& step);
    // The colour of the rim at the angle `theta` (y counted downwards), lit
    // from the upper left, between a bright and a dark colour.
    static QColor ShadeAt(double theta, const QColor& bright, const QColor& dark);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void UpdateShape();
    // The shape of the current size (a hidden widget hears of its resize
    // only when shown).
    const CEllepticalButton& EnsureShape() const;
    void Outline(QPainter& p, int rx, int ry, const QColor& c, bool dotted) const;
    void ShadedOutline(QPainter& p, int rx, int ry, const QColor& bright, const QColor& dark) const;

    bool defaultButton_ = false;
    QRegion region_;
    QSize shapeSize_{-1, -1};
    int centreX_ = 0, centreY_ = 0;
    int radiusX_ = 0, radiusY_ = 0;
    bool drawFocus_ = true;
};
