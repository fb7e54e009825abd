// Gallery page: CoorForPaint mapping a small map sheet (world metres, y up)
// to the screen, with scale, rotation, wheel zoom about the cursor and a
// drag to pan; the status line gives the cursor's world coordinates.
#include "basalt/coorforpaint.h"
#include "gallery/GalleryPage.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <QLocale>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

// Numbers as the converter writes them: a decimal comma, thousands apart.
QString Ru(double v, int decimals)
{
    // The Russian locale gives a decimal comma and spaced thousands, so Ru(1234.5, 1) gives "1
    // 234,5".
    return QLocale(QLocale::Russian, QLocale::Russia).toString(v, 'f', decimals);
}

// "1:25 000" for 25 metres in a millimetre of screen.
QString ScaleRatio(double metresPerMm) { return QStringLiteral("1:") + Ru(std::round(metresPerMm * 1000), 0); }

// One map object. A single point is drawn as a dot whose diameter is width; two or more points
// form a polyline width pixels wide.
struct Feature {
    std::vector<XY> points;
    QColor colour;
    int width;
};

// A river, two roads and some wells around the point (7 430 000, 5 612 000).
std::vector<Feature> SampleSheet()
{
    std::vector<Feature> f;
    const double x0 = 7430000, y0 = 5612000;
    Feature river{{}, QColor(0, 90, 200), 3};
    // 61 river points at 100 m steps across 6 km. At i = 60, x is x0 + 6000 and y is about y0 +
    // 900·0.374 + 1200, close to y0 + 1537.
    for (int i = 0; i <= 60; ++i)
        river.points.push_back(XY(x0 + i * 100.0, y0 + 900 * std::sin(i / 9.0) + i * 20.0));
    f.push_back(river);
    f.push_back({{XY(x0 + 500, y0 - 1500), XY(x0 + 2500, y0 + 400), XY(x0 + 3100, y0 + 2600)}, QColor(200, 60, 0), 2});
    f.push_back({{XY(x0 - 200, y0 + 1800), XY(x0 + 6200, y0 + 1500)}, QColor(90, 90, 90), 2});
    // Eight wells 700 m apart. Their y offsets cycle through −700, −470 and −240 with i%3, so well
    // 4 is at (x0 + 2950, y0 − 470).
    for (int i = 0; i < 8; ++i)
        f.push_back({{XY(x0 + 700 * i + 150, y0 - 700 + 230 * (i % 3))}, QColor(0, 140, 0), 6});
    return f;
}

class MapView : public QWidget {
public:
    explicit MapView(QLabel* status, QWidget* parent) : QWidget(parent), status_(status), features_(SampleSheet())
    {
        setMinimumSize(320, 240);
        // Tracking sends mouseMoveEvent without a button held, so the coordinate readout follows
        // the cursor.
        setMouseTracking(true);
        centre_ = XY(7433000, 5612500);
    }
    void SetScale(double unitsPerMm)
    {
        // An unchanged value returns with no repaint and no onScale call.
        if (scale_ == unitsPerMm) return;
        scale_ = unitsPerMm;
        update();
        if (onScale) onScale(scale_);
    }
    double Scale() const { return scale_; }
    // The slider gives degrees, and the converter is given radians.
    void SetAngle(double degrees) { angle_ = degrees * std::numbers::pi / 180.0; update(); }
    // Told of every change of the scale (the spin box, the wheel).
    std::function<void(double)> onScale;

protected:
    void Map(CoorForPaint& c) const
    {
        // Rotation turns the world about its origin: the centre is turned
        // first, so that it stays in the middle of the view.
        const double cs = std::cos(angle_), sn = std::sin(angle_);
        // At 90° cos is 0 and sin is 1, so the centre (x, y) turns to (−y, x).
        const XY turned(centre_.x * cs - centre_.y * sn, centre_.x * sn + centre_.y * cs);
        // The turned centre goes to the widget's middle pixel with the current scale and angle.
        // Map is called before each conversion, so a resize or zoom takes effect at once.
        c.Set(turned.x, turned.y, width() / 2, height() / 2, scale_, angle_);
        c.Set(rect());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 248, 240));
        p.setRenderHint(QPainter::Antialiasing);
        CoorForPaint c(&p);
        Map(c);
        for (const Feature& f : features_) {
            QPolygon poly;
            for (const XY& pt : f.points) {
                QPoint s;
                c.ToScreen(pt, s);
                poly << s;
            }
            // A one-point feature is a filled disc of radius width/2, so a well of width 6 gets
            // radius 3. Longer features are open polylines.
            if (poly.size() == 1) {
                p.setPen(Qt::NoPen);
                p.setBrush(f.colour);
                p.drawEllipse(poly[0], f.width / 2, f.width / 2);
            } else {
                p.setPen(QPen(f.colour, f.width));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(poly);
            }
        }
        // The world box now in the window is written at the bottom left, in whole metres.
        const Box& b = c.GetCurrentBox();
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignBottom,
                   QString::fromUtf8("В окне: X %1 … %2, Y %3 … %4 м")
                       .arg(Ru(b.xmin, 0), Ru(b.xmax, 0), Ru(b.ymin, 0), Ru(b.ymax, 0)));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        CoorForPaint c;
        Map(c);
        XY w;
        c.FromScreen(e->position().toPoint(), w);
        // While the left button is held, the centre moves back by the world distance between the
        // previous and current cursor positions, so the grabbed point stays under the cursor.
        // drag_ is updated after each step, so every move adds only its own shift.
        if (e->buttons() & Qt::LeftButton) {
            XY from;
            c.FromScreen(drag_, from);
            centre_ = centre_ - (w - from);
            drag_ = e->position().toPoint();
            update();
        }
        // The readout uses the mapping from before this move's pan.
        status_->setText(QString::fromUtf8("X = %1 м, Y = %2 м, масштаб %3")
                             .arg(Ru(w.x, 1), Ru(w.y, 1), ScaleRatio(c.GetMashtab())));
    }
    // Sets the drag's start point in pixels.
    void mousePressEvent(QMouseEvent* e) override { drag_ = e->position().toPoint(); }
    void wheelEvent(QWheelEvent* e) override
    {
        // Zoom about the cursor: the world point under it stays there.
        CoorForPaint c;
        Map(c);
        XY before;
        c.FromScreen(e->position().toPoint(), before);
        // Turning the wheel forward divides the metres per millimetre by 1.25 (25 becomes 20, a
        // zoom in), and turning it back multiplies them (25 becomes 31.25).
        const double scale = scale_ * (e->angleDelta().y() > 0 ? 1 / 1.25 : 1.25);
        scale_ = std::clamp(scale, kMinScale, kMaxScale);
        Map(c);
        XY after;
        c.FromScreen(e->position().toPoint(), after);
        // After the rescale, the centre moves by the drift of the world point under the cursor, so
        // that point lands on the same pixel again.
        centre_ = centre_ + (before - after);
        update();
        if (onScale) onScale(scale_);
    }

public:
    // The spin box uses these limits for its range, so both ways of scaling share one span.
    static constexpr double kMinScale = 0.5, kMaxScale = 1000;

private:
    QLabel* status_;
    std::vector<Feature> features_;
    XY centre_;
    double scale_ = 25.0;  // metres per millimetre of screen (1:25 000)
    // Angle in radians, set from the slider through SetAngle.
    double angle_ = 0.0;
    // Last cursor position of the drag, in pixels.
    QPoint drag_;
};

class CoorForPaintPage : public QWidget {
public:
    explicit CoorForPaintPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* controls = new QHBoxLayout;
        auto* status = new QLabel(QString::fromUtf8("Наведите указатель на карту."), this);
        // The view writes cursor coordinates into the status label placed below it.
        auto* view = new MapView(status, this);
        view->setObjectName(QStringLiteral("map"));
        auto* scale = new QDoubleSpinBox(this);
        scale->setObjectName(QStringLiteral("scale"));
        scale->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        scale->setRange(MapView::kMinScale, MapView::kMaxScale);
        scale->setDecimals(2);
        scale->setValue(25);
        scale->setSuffix(QString::fromUtf8(" м в 1 мм"));
        auto* ratio = new QLabel(ScaleRatio(25), this);
        ratio->setObjectName(QStringLiteral("ratio"));
        // Wide enough for the largest ratio: 1000 m in 1 mm gives "1:1 000 000".
        ratio->setMinimumWidth(ratio->fontMetrics().horizontalAdvance(QStringLiteral("1:1 000 000")));
        auto* angle = new QSlider(Qt::Horizontal, this);
        angle->setObjectName(QStringLiteral("angle"));
        angle->setRange(-180, 180);
        auto* degrees = new QLabel(QString::fromUtf8("0°"), this);
        degrees->setObjectName(QStringLiteral("degrees"));
        degrees->setMinimumWidth(degrees->fontMetrics().horizontalAdvance(QString::fromUtf8("−180°")));
        degrees->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls->addWidget(new QLabel(QString::fromUtf8("Масштаб:"), this));
        controls->addWidget(scale);
        controls->addWidget(ratio);
        controls->addWidget(new QLabel(QString::fromUtf8("Поворот:"), this));
        controls->addWidget(angle, 1);
        controls->addWidget(degrees);
        layout->addLayout(controls);
        layout->addWidget(view, 1);
        layout->addWidget(status);
        connect(scale, &QDoubleSpinBox::valueChanged, view, [view](double v) { view->SetScale(v); });
        // The readouts follow the scale however it changed: the wheel too.
        view->onScale = [scale, ratio](double v) {
            ratio->setText(ScaleRatio(v));
            // The spin box holds two decimals, so a small gap is ignored. When the wheel sets
            // 8.192, the box shows 8,19. The blocker stops valueChanged from calling SetScale
            // again.
            if (std::abs(scale->value() - v) > 0.005) {
                const QSignalBlocker quiet(scale);
                scale->setValue(v);
            }
        };
        connect(angle, &QSlider::valueChanged, view, [view, degrees](int v) {
            view->SetAngle(v);
            // Uses a true minus sign and the absolute value, so −45 is shown as "−45°".
            degrees->setText((v < 0 ? QString::fromUtf8("−") : QString()) + QString::number(std::abs(v)) +
                             QString::fromUtf8("°"));
        });
    }
};

// Registers the page with its key, title and description, and a factory that builds it under the
// given parent.
GalleryPageRegistration s_page({
    QStringLiteral("CoorForPaint"), QString::fromUtf8("Перевод координат карты в экранные"),
    QString::fromUtf8("Лист карты в метрах: река, дороги и колодцы. Масштаб задан в метрах на миллиметр экрана, "
                      "поворот — ползунком; колесо мыши приближает вокруг указателя, перетаскивание сдвигает карту."),
    [](QWidget* parent) { return new CoorForPaintPage(parent); }});

} // namespace
