#include "moxlib/app/SymbolSheet.h"

#include "moxlib/CGLYBuild.h"
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"

#include <QFontMetrics>
#include <QPainter>

#include <set>
#include <utility>

namespace moxlib {
namespace {

constexpr int kSampleW = 160, kSampleH = 100;
constexpr int kMargin = 16;
constexpr int kCellW = kSampleW + 16;
constexpr int kCellH = kSampleH + 40;
constexpr int kTitleH = 56;
constexpr int kHeadingH = 30;

QFont SheetFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

QString CountOfSigns(int n)
{
    const int tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? "знаков" : units == 1 ? "знак" : (units >= 2 && units <= 4) ? "знака" : "знаков";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

std::vector<SheetSign> ListSigns(const CGLYCatalog& catalogue, const CGLYCore& core)
{
    std::vector<SheetSign> signs;
    std::set<std::pair<int, QString>> seen;
    std::vector<QString> path;  // group names by level (1 …)
    auto groupOf = [&](int level) {
        QStringList parts;
        for (int l = 1; l < level && l - 1 < int(path.size()); ++l) parts << path[l - 1];
        return parts.join(QStringLiteral(" › "));
    };
    auto add = [&](int code, const QString& name, const QString& group) {
        const QString type = QString::fromStdString(core.GetSymbolType(code));
        if (code == 0 || name.isEmpty() || type.isEmpty()) return;
        if (!seen.insert({code, name}).second) return;
        signs.push_back({code, name, group, type});
    };

    const int n = catalogue.GetSize();
    for (int m = 1; m < n; ++m) {
        const int level = std::max(1, catalogue.GetItemLevel(m));
        const int type = catalogue.GetItemType(m);
        const QString name = QString::fromStdString(catalogue.GetShortDescription(m));
        path.resize(level);
        path[level - 1] = name;
        if (type == 0) continue;
        if (type != 1) {
            add(catalogue.GetItemId(m), name, groupOf(level));
            continue;
        }
        const QString group = groupOf(level + 1);
        const int d = catalogue.GetTableDimension(m);
        const int s0 = d > 0 ? catalogue.GetDimensionSize(m, 0) : 1;
        const int s1 = d >= 2 ? catalogue.GetDimensionSize(m, 1) : 1;
        const int s2 = d > 2 ? catalogue.GetDimensionSize(m, 2) : 1;
        for (int j = 0; j < s2; ++j)
            for (int k = 0; k < s1; ++k)
                for (int i = 0; i < s0; ++i) {
                    const int cell = catalogue.GetCellSize(m, i, k, j);
                    for (int e = 0; e < cell; ++e)
                        add(catalogue.GetTableItemId(m, i, k, j, e),
                            QString::fromStdString(catalogue.GetTableItemName(m, i, k, j, e)), group);
                }
    }
    return signs;
}

QImage RenderSign(int code, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    CGLYBuild painter;
    painter.DrawSymbolSample(p, code, size.width(), size.height());
    return image;
}

QImage RenderSheet(const QString& title, const std::vector<SheetSign>& signs, int columns)
{
    columns = std::max(1, columns);
    // First the layout: a heading wherever the group changes, then rows.
    struct Placed { std::size_t sign; QPoint at; };
    std::vector<Placed> placed;
    std::vector<std::pair<QString, int>> headings;
    int y = kMargin + kTitleH, column = 0;
    QString group;
    bool first = true;
    for (std::size_t i = 0; i < signs.size(); ++i) {
        if (first || signs[i].group != group) {
            if (column != 0) y += kCellH;
            column = 0;
            group = signs[i].group;
            headings.push_back({group, y});
            y += kHeadingH;
            first = false;
        }
        placed.push_back({i, QPoint(kMargin + column * kCellW, y)});
        if (++column == columns) {
            column = 0;
            y += kCellH;
        }
    }
    if (column != 0) y += kCellH;
    const int width = 2 * kMargin + columns * kCellW;
    const int height = y + kMargin;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(250, 250, 247));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(30, 30, 30));
    p.setFont(SheetFont(20, true));
    p.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, 28), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(SheetFont(12));
    p.setPen(QColor(100, 100, 100));
    p.drawText(QRect(kMargin, kMargin + 28, width - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
               CountOfSigns(int(signs.size())));
    for (const auto& [text, top] : headings) {
        p.setPen(QColor(60, 60, 60));
        p.setFont(SheetFont(13, true));
        p.drawText(QRect(kMargin, top, width - 2 * kMargin, kHeadingH - 6), Qt::AlignLeft | Qt::AlignBottom,
                   text.isEmpty() ? QStringLiteral("Без группы") : text);
        p.setPen(QColor(200, 200, 195));
        p.drawLine(kMargin, top + kHeadingH - 3, width - kMargin, top + kHeadingH - 3);
    }

    CGLYBuild painter;
    const QFont nameFont = SheetFont(11), codeFont = SheetFont(10);
    const QFontMetrics nameMetrics(nameFont);
    for (const Placed& c : placed) {
        const SheetSign& s = signs[c.sign];
        p.save();
        p.translate(c.at);
        p.setClipRect(0, 0, kSampleW, kSampleH);
        p.fillRect(0, 0, kSampleW, kSampleH, Qt::white);
        painter.DrawSymbolSample(p, s.code, kSampleW, kSampleH);
        p.restore();
        p.setPen(QColor(190, 190, 185));
        p.setBrush(Qt::NoBrush);
        p.drawRect(c.at.x() - 1, c.at.y() - 1, kSampleW + 1, kSampleH + 1);
        p.setPen(QColor(20, 20, 20));
        p.setFont(nameFont);
        p.drawText(QRect(c.at.x(), c.at.y() + kSampleH + 4, kSampleW, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   nameMetrics.elidedText(s.name, Qt::ElideRight, kSampleW));
        p.setPen(QColor(110, 110, 110));
        p.setFont(codeFont);
        p.drawText(QRect(c.at.x(), c.at.y() + kSampleH + 20, kSampleW, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("B_CODE %1 · %2").arg(s.code).arg(s.type));
    }
    return sheet;
}

} // namespace moxlib
