/*
 * Lists a library's signs from its catalogue outline, lays them out as a paged contact sheet, and
 * paints single samples or whole pages with CGLYBuild's sample painter. ListSigns walks the
 * catalogue once and flattens tree items and table cells into SheetSign records that carry their
 * group path. LayoutSheet turns that list into pages of heading and cell positions without
 * painting anything. RenderSheetPage then paints one page, looking up each cell's sign by its
 * index into the same list. Layout and painting share the cell geometry constants below, so both
 * read the same sizes.
 */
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

// The painter's own sample size: every sheet cell shows the sign at exactly this size, and
// RenderSign scales up from it.
constexpr int kSampleW = 160, kSampleH = 100;
constexpr int kMargin = 16;
constexpr int kCellW = kSampleW + 16;
// The sample takes 100 pixels, name lines start at +4 and +19 (15 pixels each), and the code line
// starts at +35 (14 pixels), ending at 149; the rest is the gap before the next row.
constexpr int kCellH = kSampleH + 54;  // the sample, two lines of name, the code
// Room for the 28-pixel title and the 20-pixel subtitle below the top margin, so the first heading
// or row starts at 16 + 56 = 72.
constexpr int kTitleH = 56;
constexpr int kHeadingH = 30;
// LayoutSheet takes the smaller of these two page bounds. With 6 columns the width is 32 + 6 × 176
// = 1088, and 16 777 216 / 1088 ≈ 15420, so 8000 wins. With 50 columns the width is 8832, and the
// pixel bound gives 1899.
constexpr int kMaxPageHeight = 8000;
constexpr long long kMaxPagePixels = 16LL * 1024 * 1024;

// Sizes are set in pixels, to match the fixed pixel geometry of the cells.
QFont SheetFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

QStringList NameLines(const QString& name, const QFontMetrics& metrics, int width)
{
    // Words go onto the first line while they fit; the rest onto the second,
    // cut with «…» only when even two lines cannot hold the name. A word wider
    // than a line is broken where the line ends.
    QStringList lines;
    // Empty or all-space names give no lines. For example, if "Мост через" fits the width but
    // "Мост через реку" does not, the lines are "Мост через" and "реку".
    QString rest = name.simplified();
    while (!rest.isEmpty() && lines.size() < 2) {
        // The second line takes everything that is left, elided on the right if it is still too
        // wide, and ends the loop.
        if (lines.size() == 1 || metrics.horizontalAdvance(rest) <= width) {
            lines << (metrics.horizontalAdvance(rest) <= width ? rest : metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        int cut = -1;
        // Keeps the last space whose prefix still fits, so the first line holds as many whole
        // words as possible.
        for (int i = 0; i < rest.size(); ++i)
            if (rest[i] == QLatin1Char(' ') && metrics.horizontalAdvance(rest.left(i)) <= width) cut = i;
        // A cut of 0 would leave an empty first line, so it is handled like no space at all. At
        // least one character is taken, so the loop advances even when a single character is wider
        // than the line.
        if (cut <= 0) {  // one long word: as many characters as fit
            cut = 1;
            while (cut < rest.size() && metrics.horizontalAdvance(rest.left(cut + 1)) <= width) ++cut;
            lines << rest.left(cut);
            rest = rest.mid(cut);
        } else {
            lines << rest.left(cut);
            // Skips the space at the cut so the second line does not start with it.
            rest = rest.mid(cut + 1);
        }
    }
    return lines;
}

QString CountOfSigns(int n)
{
    // The last two digits decide: 11–14 take «знаков», otherwise the last digit chooses. So 21
    // gives «знак», 23 gives «знака», and 112 (tens 12) gives «знаков».
    const int tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? "знаков" : units == 1 ? "знак" : (units >= 2 && units <= 4) ? "знака" : "знаков";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

std::vector<SheetSign> ListSigns(const CGLYCatalog& catalogue, const CGLYCore& core)
{
    std::vector<SheetSign> signs;
    // Deduplicates on code and name together, so one code listed under two different names is kept
    // twice.
    std::set<std::pair<int, QString>> seen;
    std::vector<QString> path;  // group names by level (1 …)
    // Joins the names of levels 1 to level − 1. With path ["Дороги", "Мосты", X] and level 3, the
    // group is "Дороги › Мосты".
    auto groupOf = [&](int level) {
        QStringList parts;
        for (int l = 1; l < level && l - 1 < int(path.size()); ++l) parts << path[l - 1];
        return parts.join(QStringLiteral(" › "));
    };
    auto add = [&](int code, const QString& name, const QString& group) {
        const QString type = QString::fromStdString(core.GetSymbolType(code));
        // A code the core does not know gives an empty type and is left out.
        if (code == 0 || name.isEmpty() || type.isEmpty()) return;
        if (!seen.insert({code, name}).second) return;
        signs.push_back({code, name, group, type});
    };

    const int n = catalogue.GetSize();
    // Item 0 is skipped; the tool reads its short description as the library title.
    for (int m = 1; m < n; ++m) {
        const int level = std::max(1, catalogue.GetItemLevel(m));
        const int type = catalogue.GetItemType(m);
        const QString name = QString::fromStdString(catalogue.GetShortDescription(m));
        // Resizing drops names of levels deeper than this item, so a later shallower item does not
        // inherit stale subgroups.
        path.resize(level);
        path[level - 1] = name;
        // Type 0 items only name a group: they update the path for the items below them and add no
        // sign.
        if (type == 0) continue;
        if (type != 1) {
            add(catalogue.GetItemId(m), name, groupOf(level));
            continue;
        }
        // Table entries are grouped under the table as well: groupOf(level + 1) includes
        // path[level − 1], the table's own name.
        const QString group = groupOf(level + 1);
        const int d = catalogue.GetTableDimension(m);
        // Missing dimensions count as size 1, so a table of dimension 0 is read as its single cell
        // (0, 0, 0).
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
    // A picture larger than the painter's 160 x 100 sample shows the sign
    // larger, not the same sign on more paper: the sample is drawn scaled
    // by as much as the picture allows in both directions.
    const double scale = std::min(size.width() / double(kSampleW), size.height() / double(kSampleH));
    // Only enlarges. For 320x200 the scale is 2, and the painter draws a 160x100 sample. For
    // 480x100 the scale is 1, and the painter gets the full 480x100 unscaled.
    if (scale > 1.0) {
        p.scale(scale, scale);
        painter.DrawSymbolSample(p, code, int(std::lround(size.width() / scale)), int(std::lround(size.height() / scale)));
    } else {
        painter.DrawSymbolSample(p, code, size.width(), size.height());
    }
    return image;
}

int SheetWidth(int columns) { return 2 * kMargin + std::max(1, columns) * kCellW; }

std::vector<SheetPage> LayoutSheet(const std::vector<SheetSign>& signs, int columns)
{
    columns = std::max(1, columns);
    // A page holds at most this many pixels (64 MB as a picture) and is at
    // most this tall, whatever the number of columns.
    const int width = SheetWidth(columns);
    // The lower bound 16 + 56 + 30 + 154 + 16 = 272 guarantees that one heading and one row fit on
    // a fresh page.
    const int maxHeight = std::max(kMargin + kTitleH + kHeadingH + kCellH + kMargin,
                                   std::min(kMaxPageHeight, int(kMaxPagePixels / width)));
    std::vector<SheetPage> pages(1);
    // y is the top of the next item placed. column is the position within the current row, with 0
    // meaning no row is open.
    int y = kMargin + kTitleH, column = 0;
    QString group;
    bool first = true;
    // Moves y past a partly filled row; a full row already moved y when its last cell was placed.
    auto closeRow = [&] {
        if (column != 0) y += kCellH;
        column = 0;
    };
    for (std::size_t i = 0; i < signs.size(); ++i) {
        // Computed before any page break, so it tells a group that starts here from one carried
        // over from the previous page.
        const bool newGroup = first || signs[i].group != group;
        // A new row (with its heading, if the group starts here) that would
        // not fit goes on a new page, under the group's heading.
        if (column == 0 || newGroup) {
            closeRow();
            const int need = (newGroup ? kHeadingH : 0) + kCellH + kMargin;
            // The check on cells keeps a row from opening a new page while the current page is
            // still empty.
            if (y + need > maxHeight && !pages.back().cells.empty()) {
                pages.back().height = y + kMargin;
                pages.emplace_back();
                y = kMargin + kTitleH;
                first = true;  // the heading again at the top of the page
            }
        }
        if (first || signs[i].group != group) {
            // After a break inside a group, newGroup is false. The repeated heading then gets «
            // (продолжение)», with «Без группы» in front if the group has no name.
            const bool continued = !newGroup;
            group = signs[i].group;
            pages.back().headings.push_back(
                {continued ? (group.isEmpty() ? QStringLiteral("Без группы") : group) + QStringLiteral(" (продолжение)")
                           : group,
                 y});
            y += kHeadingH;
            first = false;
        }
        // Cells hold indices into signs, so RenderSheetPage must receive the same vector.
        pages.back().cells.push_back({i, QPoint(kMargin + column * kCellW, y)});
        if (++column == columns) {
            column = 0;
            y += kCellH;
        }
    }
    closeRow();
    pages.back().height = y + kMargin;
    return pages;
}

QImage RenderSheetPage(const QString& title, const std::vector<SheetSign>& signs, int columns,
                       const SheetPage& page, int pageNumber, int pageCount)
{
    const int width = SheetWidth(columns);
    QImage sheet(width, page.height, QImage::Format_RGB32);
    // A page too large to allocate gives a null picture, which is returned as is; SavePicture
    // reports it.
    if (sheet.isNull()) return sheet;
    sheet.fill(QColor(250, 250, 247));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(30, 30, 30));
    p.setFont(SheetFont(20, true));
    p.drawText(QRect(kMargin, kMargin, width - 2 * kMargin, 28), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(SheetFont(12));
    p.setPen(QColor(100, 100, 100));
    QString subtitle = CountOfSigns(int(signs.size()));
    // The sign count covers the whole library, not just this page.
    if (pageCount > 1) subtitle += QStringLiteral(" · лист %1 из %2").arg(pageNumber).arg(pageCount);
    p.drawText(QRect(kMargin, kMargin + 28, width - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    for (const auto& [text, top] : page.headings) {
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
    for (const SheetPage::Cell& c : page.cells) {
        const SheetSign& s = signs[c.sign];
        // Saving and restoring keeps the translation and the clip for the sample alone; the name
        // and code text below are drawn without them.
        p.save();
        p.translate(c.at);
        p.setClipRect(0, 0, kSampleW, kSampleH);
        p.fillRect(0, 0, kSampleW, kSampleH, Qt::white);
        painter.DrawSymbolSample(p, s.code, kSampleW, kSampleH);
        p.restore();
        p.setPen(QColor(190, 190, 185));
        p.setBrush(Qt::NoBrush);
        // A one-pixel frame just outside the sample box, drawn after the clip was restored.
        p.drawRect(c.at.x() - 1, c.at.y() - 1, kSampleW + 1, kSampleH + 1);
        p.setPen(QColor(20, 20, 20));
        p.setFont(nameFont);
        // Measured with the font the names are drawn in, so the break points match the drawn text.
        const QStringList lines = NameLines(s.name, nameMetrics, kSampleW);
        for (int l = 0; l < lines.size(); ++l)
            p.drawText(QRect(c.at.x(), c.at.y() + kSampleH + 4 + 15 * l, kSampleW, 15),
                       Qt::AlignLeft | Qt::AlignVCenter, lines[l]);
        p.setPen(QColor(110, 110, 110));
        p.setFont(codeFont);
        p.drawText(QRect(c.at.x(), c.at.y() + kSampleH + 35, kSampleW, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("B_CODE %1 · %2").arg(s.code).arg(s.type));
    }
    return sheet;
}

} // namespace moxlib
