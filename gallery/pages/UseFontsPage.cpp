// Gallery page: CUseFonts — map labels drawn at several heights and width
// factors; the cache creates each font once, however often it is repainted.
#include "basalt/usefonts.h"
#include "gallery/GalleryPage.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Labels : public QWidget {
public:
    explicit Labels(QLabel* count, QWidget* parent) : QWidget(parent), count_(count) { setMinimumHeight(260); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 248, 240));
        struct Label {
            const char* text;
            double height, widthFactor;
            int weight;
            bool italic;
            QColor colour;
        };
        const Label labels[] = {
            {"р. Вычегда", 22, 1.0, 400, true, QColor(0, 90, 200)},
            {"р. Вычегда (узко)", 22, 0.6, 400, true, QColor(0, 90, 200)},
            {"СЫКТЫВКАР", 28, 1.0, 700, false, Qt::black},
            {"СЫКТЫВКАР (широко)", 28, 1.4, 700, false, Qt::black},
            {"ур. Красный Бор", 14, 1.0, 400, false, QColor(90, 60, 0)},
            {"выс. 127,4", 11.6, 0.0, 400, false, QColor(120, 0, 0)},
        };
        int y = 8;
        for (int round = 0; round < 3; ++round)  // the same fonts again and again
            for (const Label& l : labels) {
                platform::LogFont lf;
                lf.lfWeight = l.weight;
                lf.lfItalic = l.italic;
                lf.lfCharSet = platform::RUSSIAN_CHARSET;
                lf.SetFaceName(QStringLiteral("DejaVu Serif"));
                const QString sample = QString::fromUtf8(l.text);
                fonts_.SetFont(&p, lf, l.height, l.widthFactor, &sample);
                if (round != 0) continue;
                p.setPen(l.colour);
                const int h = QFontMetrics(p.font()).height();
                p.drawText(10, y + h, sample);
                y += h + 4;
            }
        count_->setText(QString::fromUtf8("Шрифтов в кэше: %1 (подписей нарисовано: %2)")
                            .arg(fonts_.GetCount()).arg(3 * std::size(labels)));
    }

private:
    QLabel* count_;
    CUseFonts fonts_;
};

class UseFontsPage : public QWidget {
public:
    explicit UseFontsPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* count = new QLabel(this);
        layout->addWidget(new Labels(count, this));
        layout->addWidget(count);
        layout->addStretch(1);
    }
};

GalleryPageRegistration s_page({
    QStringLiteral("CUseFonts"), QString::fromUtf8("Кэш шрифтов подписей"),
    QString::fromUtf8("Подписи карты заданной высоты и ширины (доля от обычной). Кэш создаёт каждый шрифт один раз: "
                      "при перерисовке число шрифтов не растёт."),
    [](QWidget* parent) { return new UseFontsPage(parent); }});

} // namespace
