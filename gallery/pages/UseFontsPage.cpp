// Gallery page: CUseFonts — map labels drawn at several heights and width
// factors; the cache creates each font once, however often it is repainted.
#include "basalt/usefonts.h"
#include "gallery/GalleryPage.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

class Labels : public QWidget {
public:
    // count_ is a label that lives beside this widget, and each paint updates its text.
    explicit Labels(QLabel* count, QWidget* parent) : QWidget(parent), count_(count) { setMinimumHeight(260); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 248, 240));
        // A map label's size: its height and its character width, both in
        // pixels (0: the font's own width).
        struct Label {
            const char* text;
            double height, charWidth;
            int weight;
            bool italic;
            QColor colour;
        };
        // Each text appears twice with the same height but a different character width, so each
        // pair needs two separate fonts from the cache.
        const Label labels[] = {
            {"р. Вычегда", 22, 11, 400, true, QColor(0, 90, 200)},
            {"р. Вычегда", 22, 7, 400, true, QColor(0, 90, 200)},
            {"СЫКТЫВКАР", 28, 18, 700, false, Qt::black},
            {"СЫКТЫВКАР", 28, 26, 700, false, Qt::black},
            {"ур. Красный Бор", 14, 8, 400, false, QColor(90, 60, 0)},
            {"выс. 127,4", 11.6, 0, 400, false, QColor(120, 0, 0)},
        };
        int y = 8;
        // All three rounds ask the cache for the same fonts, but only round 0 draws, so the cache
        // count reflects only the distinct fonts and not the number of requests.
        for (int round = 0; round < 3; ++round)  // the same fonts again and again
            for (const Label& l : labels) {
                platform::LogFont lf;
                lf.lfWeight = l.weight;
                lf.lfItalic = l.italic;
                lf.lfCharSet = platform::RUSSIAN_CHARSET;
                lf.SetFaceName(QStringLiteral("DejaVu Serif"));
                const QString sample = QString::fromUtf8(l.text);
                // After this call the painter holds the cached font for this height, width and
                // sample; the metrics and drawing below rely on that.
                fonts_.SetFont(&p, lf, l.height, l.charWidth, &sample);
                // The skip comes after SetFont, so rounds 1 and 2 still send every request to the
                // cache.
                if (round != 0) continue;
                p.setPen(l.colour);
                const QFontMetrics m(p.font());
                p.drawText(10, y + m.ascent(), sample);
                // What the label asked for beside it, in the page's own font.
                const QString size = l.charWidth > 0
                                         ? QString::fromUtf8("выс. %1 пкс, шир. символа %2 пкс")
                                               .arg(QLocale().toString(l.height)).arg(QLocale().toString(l.charWidth))
                                         : QString::fromUtf8("выс. %1 пкс, ширина шрифта").arg(QLocale().toString(l.height));
                // The label font is saved and put back around the annotation, which is drawn in
                // the widget's own font.
                const QFont labelFont = p.font();
                p.setFont(font());
                p.setPen(palette().color(QPalette::WindowText));
                // The annotation sits 16 px right of the label but never left of the middle: at
                // width 600 with a 120 px label, x = max(146, 300) = 300.
                p.drawText(std::max(10 + m.horizontalAdvance(sample) + 16, width() / 2), y + m.ascent(), size);
                p.setFont(labelFont);
                y += m.height() + 4;
            }
        // The second number is 3 rounds × 6 labels = 18 requests, while only six labels are
        // actually painted.
        count_->setText(QString::fromUtf8("Шрифтов в кэше: %1 (подписей нарисовано: %2)")
                            .arg(fonts_.GetCount()).arg(3 * std::size(labels)));
    }

private:
    QLabel* count_;
    // The cache is a member, so it lasts across repaints; that is why its count stays the same
    // however often the widget is repainted.
    CUseFonts fonts_;
};

class UseFontsPage : public QWidget {
public:
    explicit UseFontsPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* count = new QLabel(this);
        // The count label is passed in before it joins the layout; the layout then reparents it to
        // the page.
        layout->addWidget(new Labels(count, this));
        layout->addWidget(count);
        layout->addStretch(1);
    }
};

GalleryPageRegistration s_page({
    QStringLiteral("CUseFonts"), QString::fromUtf8("Кэш шрифтов подписей"),
    QString::fromUtf8("Подписи карты заданной высоты и ширины символа (обе в пикселях). Кэш создаёт каждый шрифт "
                      "один раз: при перерисовке число шрифтов не растёт."),
    [](QWidget* parent) { return new UseFontsPage(parent); }});

} // namespace
