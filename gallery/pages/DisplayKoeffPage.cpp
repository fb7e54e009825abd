// Gallery page: GetDisplayKoeff — the true size of a screen pixel, where it
// came from, and a ruler drawn 100 mm long with it.
#include "basalt/display.h"
#include "gallery/GalleryPage.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shows how large one screen pixel really is and draws a ruler from that size. Measure calls
// GetDisplayKoeff for the millimetres per pixel and describes the source separately: the monitor's
// EDID image size if it can be read, else the size the window system reports, else the logical
// DPI. It then hands the horizontal size to Ruler through its public mmX field and asks for a
// repaint. Ruler only reads mmX while painting, so Measure must set it before calling update. The
// button repeats the same steps.
class Ruler : public QWidget {
public:
    explicit Ruler(QWidget* parent) : QWidget(parent) { setMinimumHeight(70); }
    // Millimetres per pixel across the screen; it is only a starting value until Measure writes
    // the measured one.
    double mmX = 0.264583;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const int x0 = 10, y = 40;
        for (int mm = 0; mm <= 100; ++mm) {
            // Converts millimetres to pixels by dividing by mmX. For example, with mmX = 0.25 the
            // 10 mm tick lands at 10 + lround(40) = 50.
            const int x = x0 + static_cast<int>(std::lround(mm / mmX));
            // Tick length shows the scale: 18 px at every 10 mm, 12 px at every 5 mm, and 7 px
            // otherwise.
            const int len = mm % 10 == 0 ? 18 : (mm % 5 == 0 ? 12 : 7);
            p.drawLine(x, y, x, y - len);
            // Labels are centimetres (mm / 10, so 0 to 10) in a 30 px box centred on the tick.
            if (mm % 10 == 0) p.drawText(QRect(x - 15, y + 2, 30, 16), Qt::AlignCenter, QString::number(mm / 10));
        }
        // The base line uses the same rounding as the 100 mm tick, so it ends exactly at the last
        // tick.
        p.drawLine(x0, y, x0 + static_cast<int>(std::lround(100 / mmX)), y);
        p.drawText(QRect(x0, 0, 300, 16), Qt::AlignLeft, QString::fromUtf8("100 мм (приложите линейку)"));
    }
};

class DisplayKoeffPage : public QWidget {
public:
    explicit DisplayKoeffPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        info_ = new QLabel(this);
        info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        ruler_ = new Ruler(this);
        auto* again = new QPushButton(QString::fromUtf8("Измерить снова"), this);
        layout->addWidget(info_);
        layout->addWidget(ruler_);
        layout->addWidget(again, 0, Qt::AlignLeft);
        layout->addStretch(1);
        connect(again, &QPushButton::clicked, this, [this] { Measure(); });
        Measure();
    }

private:
    void Measure()
    {
        double x = 0, y = 0;
        // GetDisplayKoeff fills x (horizontal) and y (vertical) in millimetres per pixel. The
        // source text below is chosen by this page's own checks and does not come from that call.
        GetDisplayKoeff(x, y);
        const DisplayScreenFacts s = PrimaryScreenFacts();
        const QByteArray edid = FindMonitorEdid(QStringLiteral("/sys/class/drm"));
        int w = 0, h = 0;
        QString source;
        // The EDID size counts only if it parses and both sides are positive; otherwise the window
        // system's physical size is tried with the same rule, and logical DPI is the last resort.
        if (EdidImageSizeMm(edid, w, h) && w > 0 && h > 0)
            source = QString::fromUtf8("данные монитора (EDID): изображение %1 × %2 мм").arg(w).arg(h);
        else if (s.physicalWidthMm > 0 && s.physicalHeightMm > 0)
            source = QString::fromUtf8("размер экрана от оконной системы: %1 × %2 мм")
                         .arg(s.physicalWidthMm).arg(s.physicalHeightMm);
        else
            source = QString::fromUtf8("логическое разрешение: %1 точек на дюйм").arg(s.logicalDpiX);
        // The sizes are formatted in the Russian locale with four decimals, so 0.2646 appears as
        // "0,2646". The square-pixel note needs the two values to be exactly equal as doubles.
        info_->setText(QString::fromUtf8("Экран: %1 × %2 точек\nИсточник: %3\n"
                                         "Размер точки: %4 × %5 мм%6")
                           .arg(s.widthPx).arg(s.heightPx).arg(source)
                           .arg(QLocale(QLocale::Russian, QLocale::Russia).toString(x, 'f', 4),
                                QLocale(QLocale::Russian, QLocale::Russia).toString(y, 'f', 4))
                           .arg(x == y ? QString::fromUtf8(" (точки квадратные)") : QString()));
        // Only the horizontal size reaches the ruler, because the ruler is laid out along x.
        ruler_->mmX = x;
        ruler_->update();
    }

    QLabel* info_;
    Ruler* ruler_;
};

// A static registration object adds this page to the gallery when the program loads. The lambda
// builds the page under whatever parent the gallery passes in.
GalleryPageRegistration s_page({
    QStringLiteral("GetDisplayKoeff"), QString::fromUtf8("Размер точки экрана"),
    QString::fromUtf8("Истинный размер точки экрана в миллиметрах: из данных монитора, иначе из размера экрана, "
                      "иначе из логического разрешения. Линейка ниже нарисована длиной 100 мм."),
    [](QWidget* parent) { return new DisplayKoeffPage(parent); }});

} // namespace
