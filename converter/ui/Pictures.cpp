/*
 * Draws the program's small pictures with QPainter on transparent antialiased pixmaps: a cross in
 * red or grey, an icon made of those crosses, and the program picture of a framed sheet with a
 * curved line and a dot, offered at several sizes.
 */
#include "converter/ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace zent6 {

QPixmap DrawCross(const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour);
    // Pen width and margin both scale with size: at 20 pixels the pen is 4 wide and the margin 4,
    // so the round caps, which reach half the width past each end, stay 2 pixels inside.
    pen.setWidthF(size / 5.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal m = size * 0.2;  // margin so the round caps stay inside
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return pixmap;
}

QPixmap RedCrossPicture() { return DrawCross(QColor(0xD0, 0x10, 0x10)); }
QPixmap GreyCrossPicture() { return DrawCross(QColor(0xA0, 0xA0, 0xA0)); }

QIcon CrossIcon()
{
    QIcon icon;
    // The same red cross serves the normal and active states; the grey one shows when the icon is
    // disabled.
    icon.addPixmap(RedCrossPicture(), QIcon::Normal);
    icon.addPixmap(RedCrossPicture(), QIcon::Active);
    icon.addPixmap(GreyCrossPicture(), QIcon::Disabled);
    return icon;
}

QPixmap ProgramPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal s = size;
    // The sheet: a pale paper rectangle with a dark frame.
    const QRectF sheet(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.setPen(QPen(QColor(0x30, 0x40, 0x60), qMax<qreal>(1.0, s / 24.0)));
    p.setBrush(QColor(0xF4, 0xF0, 0xDC));
    p.drawRect(sheet);
    // A river-like line across it.
    QPainterPath line;
    line.moveTo(s * 0.15, s * 0.70);
    line.cubicTo(s * 0.35, s * 0.40, s * 0.55, s * 0.85, s * 0.85, s * 0.35);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x20, 0x60, 0xC0), qMax<qreal>(1.5, s / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.drawPath(line);
    // A point object.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    p.drawEllipse(QPointF(s * 0.32, s * 0.30), s * 0.09, s * 0.09);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Several sizes let QIcon pick the nearest pixmap instead of scaling a single one.
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(ProgramPicture(size));
    return icon;
}

} // namespace zent6
