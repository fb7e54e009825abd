#pragma once
// Pictures of a library's signs away from the browser: one sign at a given
// size, and a contact sheet of every sign with its code and name, grouped as
// the catalogue groups them. Both paint with the browser's sample painter
// and draw from the library the engine opened last.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QFontMetrics;
class CGLYCatalog;
class CGLYCore;

namespace moxlib {

struct SheetSign {
    int code = 0;
    QString name;
    QString group;  // the groups above the sign, "Дороги › Мосты"
    QString type;   // "PEN", "FILL", "MARKER", "COMPOSITE"
};

// Every sign of the catalogue in outline order: the signs of the tree and
// the entries of its tables (code 0 and empty names left out, as the pick
// menus leave them out); a code listed twice under one name once.
std::vector<SheetSign> ListSigns(const CGLYCatalog& catalogue, const CGLYCore& core);

// A sign's name on at most two lines of `width` pixels: broken between
// words, cut with «…» only when two lines cannot hold it.
QStringList NameLines(const QString& name, const QFontMetrics& metrics, int width);

// "1 знак", "3 знака", "11 знаков".
QString CountOfSigns(int n);

// One sign on a white picture of this size.
QImage RenderSign(int code, QSize size);

// Where the signs stand on the contact sheet: rows of `columns` under a
// heading per group, cut into pages of bounded size (a library of any size
// is drawn one page at a time, so memory stays small). A group that goes on
// over a page break gets its heading again on the next page.
struct SheetPage {
    struct Cell {
        std::size_t sign;  // index into the signs
        QPoint at;
    };
    std::vector<std::pair<QString, int>> headings;  // text, top
    std::vector<Cell> cells;
    int height = 0;
};
std::vector<SheetPage> LayoutSheet(const std::vector<SheetSign>& signs, int columns = 6);
int SheetWidth(int columns);

// One page of the contact sheet: a title (the library's name, the number of
// signs and, when there are several pages, which page this is), then its
// signs with their codes and names.
QImage RenderSheetPage(const QString& title, const std::vector<SheetSign>& signs, int columns,
                       const SheetPage& page, int pageNumber, int pageCount);

} // namespace moxlib
