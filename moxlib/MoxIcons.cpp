/*
 * Paints the module's pictures in code on transparent pixmaps. Draw turns one icon number into a
 * 16 × 16 picture, and MoxIconPixmap keeps each picture once it is drawn. MoxItemIcon pairs a
 * normal and a selected picture into a QIcon. MoxLibIcon scales one 32-unit drawing to four sizes.
 * An unknown number gives a null pixmap, which the cache keeps like any other.
 */
#include "moxlib/MoxIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace moxlib {
namespace {

// Shared dark grey for the pen icon's base line and the marker icon's dot.
const QColor kInk(40, 40, 40);

// The tab is drawn before the body, so the body's border runs over the tab's lower part. An open
// folder adds a lighter slanted flap over the lower half of the body.
void Folder(QPainter& p, bool open)
{
    const QColor body(230, 180, 60), edge(150, 100, 20);
    p.setPen(edge);
    p.setBrush(body.darker(110));
    p.drawRect(1, 3, 6, 2);  // the tab
    p.drawRect(1, 4, 13, 9);
    if (open) {
        p.setBrush(body.lighter(115));
        QPolygon flap;
        flap << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 13) << QPoint(1, 13);
        p.drawPolygon(flap);
    }
}

// Sheet d sits 2·d pixels right of and 2·d pixels above the front sheet. The loop runs from the
// back sheet down to d = 0, so the lighter front sheet is painted last. For 3 dimensions the
// sheets start at (5, 1), (3, 3) and (1, 5); top is then 5, the row lines fall at y 9 and 13, and
// the column line runs at x 6.
void Table(QPainter& p, int dimensions)
{
    // Sheets stacked one behind the other, one per dimension beyond the first.
    for (int d = dimensions - 1; d >= 0; --d) {
        const int o = d * 2;
        p.setPen(QColor(60, 90, 140));
        p.setBrush(d == 0 ? QColor(235, 242, 252) : QColor(200, 215, 235));
        p.drawRect(1 + o, 1 + (dimensions - 1 - d) * 2, 11, 11);
    }
    const int top = 1 + (dimensions - 1) * 2;
    p.setPen(QColor(60, 90, 140));
    for (int y = top + 4; y < top + 11; y += 4) p.drawLine(1, y, 12, y);
    if (dimensions >= 2) p.drawLine(6, top, 6, top + 11);
}

QPixmap Draw(int id)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (id) {
    case IDI_MOX_GROUP: Folder(p, false); break;
    case IDI_MOX_GROUP_OPEN: Folder(p, true); break;
    case IDI_MOX_FILL: {  // an area with hatching
        p.setPen(QColor(30, 110, 40));
        p.setBrush(QColor(200, 235, 200));
        p.drawRect(1, 2, 13, 11);
        // The clip keeps the diagonals inside the border. Each diagonal climbs 11 pixels over 11,
        // and starting at x = −10 lets the first ones enter from the left edge.
        p.setClipRect(2, 3, 12, 10);
        for (int x = -10; x < 16; x += 4) p.drawLine(x, 13, x + 11, 2);
        break;
    }
    case IDI_MOX_PEN: {  // a dashed line with a tick
        QPen pen(QColor(170, 40, 30), 2);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        for (int x = 0; x < 16; x += 6) p.drawLine(x, 11, x + 4, 5);
        p.setPen(QPen(kInk, 1));
        p.drawLine(1, 14, 14, 14);
        break;
    }
    case IDI_MOX_MARKER: {  // a point sign: a triangle on a dot
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(20, 60, 150), 1.2));
        p.setBrush(QColor(120, 170, 240));
        QPolygonF tri;
        tri << QPointF(8, 1.5) << QPointF(14.5, 13) << QPointF(1.5, 13);
        p.drawPolygon(tri);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(8, 9.5), 1.5, 1.5);
        break;
    }
    case IDI_MOX_COMPOSITE: {  // an outlined area with a fill
        p.setPen(QPen(QColor(120, 60, 150), 2));
        p.setBrush(QColor(225, 205, 240));
        p.drawRect(2, 2, 12, 12);
        p.setPen(QColor(120, 60, 150));
        p.drawPoint(6, 6), p.drawPoint(10, 6), p.drawPoint(6, 10), p.drawPoint(10, 10);
        break;
    }
    case IDI_MOX_TABLE1: Table(p, 1); break;
    case IDI_MOX_TABLE2: Table(p, 2); break;
    case IDI_MOX_TABLE3: Table(p, 3); break;
    default: return QPixmap();
    }
    return pm;
}

} // namespace

QPixmap MoxIconPixmap(int id)
{
    static QHash<int, QPixmap> cache;
    auto it = cache.find(id);
    // Draw's result is stored even when it is null, so an unknown number is also drawn only once.
    if (it == cache.end()) it = cache.insert(id, Draw(id));
    return *it;
}

QIcon MoxItemIcon(int image, int selected)
{
    QIcon icon;
    const QPixmap normal = MoxIconPixmap(image);
    // Without a picture for `image` the icon stays empty, whatever `selected` is.
    if (normal.isNull()) return icon;
    icon.addPixmap(normal, QIcon::Normal);
    const QPixmap sel = MoxIconPixmap(selected);
    // A `selected` number with no picture reuses the normal picture.
    icon.addPixmap(sel.isNull() ? normal : sel, QIcon::Selected);
    return icon;
}

QIcon MoxLibIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The drawing is laid out in a 32-unit square, so 16 pixels draws it at half size and 64
        // at double.
        p.scale(size / 32.0, size / 32.0);
        // A sheet of the sign catalogue with a road, a river and a point sign.
        p.setPen(QPen(QColor(90, 80, 60), 1.2));
        p.setBrush(QColor(250, 246, 232));
        p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 3, 3);
        p.setPen(QPen(QColor(40, 110, 200), 2.2));
        QPainterPath river;
        river.moveTo(4, 23);
        river.cubicTo(11, 16, 18, 28, 28, 19);
        p.setBrush(Qt::NoBrush);
        p.drawPath(river);
        QPen road(QColor(200, 60, 40), 2.5);
        road.setDashPattern({2.0, 1.2});
        p.setPen(road);
        p.drawLine(QPointF(5, 7), QPointF(27, 13));
        p.setPen(QPen(QColor(30, 30, 30), 1));
        p.setBrush(QColor(30, 30, 30));
        QPolygonF tri;
        tri << QPointF(16, 12) << QPointF(21, 20) << QPointF(11, 20);
        p.drawPolygon(tri);
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace moxlib
