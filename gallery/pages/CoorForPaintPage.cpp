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

#include <cmath>
#include <numbers>
#include <vector>

namespace {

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
    for (int i = 0; i <= 60; ++i)
        river.points.push_back(XY(x0 + i * 100.0, y0 + 900 * std::sin(i / 9.0) + i * 20.0));
    f.push_back(river);
    f.push_back({{XY(x0 + 500, y0 - 1500), XY(x0 + 2500, y0 + 400), XY(x0 + 3100, y0 + 2600)}, QColor(200, 60, 0), 2});
    f.push_back({{XY(x0 - 200, y0 + 1800), XY(x0 + 6200, y0 + 1500)}, QColor(90, 90, 90), 2});
    for (int i = 0; i < 8; ++i)
        f.push_back({{XY(x0 + 700 * i + 150, y0 - 700 + 230 * (i % 3))}, QColor(0, 140, 0), 6});
    return f;
}

class MapView : public QWidget {
public:
    explicit MapView(QLabel* status, QWidget* parent) : QWidget(parent), status_(status), features_(SampleSheet())
    {
        setMinimumSize(320, 240);
        setMouseTracking(true);
        centre_ = XY(7433000, 5612500);
    }
    void SetScale(double unitsPerMm) { scale_ = unitsPerMm; update(); }
    void SetAngle(double degrees) { angle_ = degrees * std::numbers::pi / 180.0; update(); }

protected:
    void Map(CoorForPaint& c) const
    {
        // Rotation turns the world about its origin: the centre is turned
        // first, so that it stays in the middle of the view.
        const double cs = std::cos(angle_), sn = std::sin(angle_);
        const XY turned(centre_.x * cs - centre_.y * sn, centre_.x * sn + centre_.y * cs);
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
        const Box& b = c.GetCurrentBox();
        p.setPen(Qt::black);
        p.drawText(rect().adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignBottom,
                   QString::fromUtf8("В окне: X %1 … %2, Y %3 … %4 м")
                       .arg(b.xmin, 0, 'f', 0).arg(b.xmax, 0, 'f', 0).arg(b.ymin, 0, 'f', 0).arg(b.ymax, 0, 'f', 0));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        CoorForPaint c;
        Map(c);
        XY w;
        c.FromScreen(e->position().toPoint(), w);
        if (e->buttons() & Qt::LeftButton) {
            XY from;
            c.FromScreen(drag_, from);
            centre_ = centre_ - (w - from);
            drag_ = e->position().toPoint();
            update();
        }
        status_->setText(QString::fromUtf8("X = %1 м, Y = %2 м, масштаб 1:%3")
                             .arg(w.x, 0, 'f', 1).arg(w.y, 0, 'f', 1).arg(std::lround(c.GetMashtab() * 1000)));
    }
    void mousePressEvent(QMouseEvent* e) override { drag_ = e->position().toPoint(); }
    void wheelEvent(QWheelEvent* e) override
    {
        // Zoom about the cursor: the world point under it stays there.
        CoorForPaint c;
        Map(c);
        XY before;
        c.FromScreen(e->position().toPoint(), before);
        scale_ *= e->angleDelta().y() > 0 ? 1 / 1.25 : 1.25;
        Map(c);
        XY after;
        c.FromScreen(e->position().toPoint(), after);
        centre_ = centre_ + (before - after);
        update();
    }

private:
    QLabel* status_;
    std::vector<Feature> features_;
    XY centre_;
    double scale_ = 25.0;  // metres per millimetre of screen (1:25 000)
    double angle_ = 0.0;
    QPoint drag_;
};

class CoorForPaintPage : public QWidget {
public:
    explicit CoorForPaintPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* controls = new QHBoxLayout;
        auto* status = new QLabel(QString::fromUtf8("Наведите указатель на карту."), this);
        auto* view = new MapView(status, this);
        auto* scale = new QDoubleSpinBox(this);
        scale->setRange(0.5, 1000);
        scale->setValue(25);
        scale->setSuffix(QString::fromUtf8(" м в 1 мм"));
        auto* angle = new QSlider(Qt::Horizontal, this);
        angle->setRange(-180, 180);
        controls->addWidget(new QLabel(QString::fromUtf8("Масштаб:"), this));
        controls->addWidget(scale);
        controls->addWidget(new QLabel(QString::fromUtf8("Поворот:"), this));
        controls->addWidget(angle, 1);
        layout->addLayout(controls);
        layout->addWidget(view, 1);
        layout->addWidget(status);
        connect(scale, &QDoubleSpinBox::valueChanged, view, [view](double v) { view->SetScale(v); });
        connect(angle, &QSlider::valueChanged, view, [view](int v) { view->SetAngle(v); });
    }
};

GalleryPageRegistration s_page({
    QStringLiteral("CoorForPaint"), QString::fromUtf8("Перевод координат карты в экранные"),
    QString::fromUtf8("Лист карты в метрах: река, дороги и колодцы. Масштаб задан в метрах на миллиметр экрана, "
                      "поворот — ползунком; колесо мыши приближает вокруг указателя, перетаскивание сдвигает карту."),
    [](QWidget* parent) { return new CoorForPaintPage(parent); }});

} // namespace
