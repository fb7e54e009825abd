#pragma once
// Pictures of a library's signs away from the browser: one sign at a given
// size, and a contact sheet of every sign with its code and name, grouped as
// the catalogue groups them. Both paint with the browser's sample painter
// and draw from the library the engine opened last.
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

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

// "1 знак", "3 знака", "11 знаков".
QString CountOfSigns(int n);

// One sign on a white picture of this size.
QImage RenderSign(int code, QSize size);

// The contact sheet: a title (the library's name, the number of signs),
// then the signs in rows of `columns` under a heading per group.
QImage RenderSheet(const QString& title, const std::vector<SheetSign>& signs, int columns = 6);

} // namespace moxlib
