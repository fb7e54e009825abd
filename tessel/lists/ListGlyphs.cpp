/*
 * Draws each list glyph by hand into a transparent 12 x 13 pixmap with antialiasing. Each part of
 * a glyph gets a fixed outline or fill colour, and a disabled glyph gets one flat grey instead.
 * ListGlyphIcon renders every glyph twice, normal and disabled, and stores both in one icon, so Qt
 * picks the grey image whenever the button or menu action is disabled.
 */
#include "tessel/lists/ListGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tessel {

QPixmap DrawListGlyph(ListGlyph glyph, bool disabled)
{
    QPixmap pixmap(12, 13);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Every pen and brush colour passes through this lambda. A disabled glyph therefore keeps its
    // shape, but all its parts turn the same grey (140, 140, 140). A new glyph case must use it
    // too, or it will stay coloured when disabled.
    auto colour = [disabled](QColor c) { return disabled ? QColor(140, 140, 140) : c; };
    switch (glyph) {
    case ListGlyph::Change: {  // a pencil
        p.setPen(QPen(colour(QColor(90, 60, 20)), 1.0));
        p.setBrush(colour(QColor(230, 180, 60)));
        QPolygonF body;
        // The pencil body is a slanted quadrilateral running from lower left to upper right. The
        // tip triangle below reuses its first two corners, (2, 9) and (4, 11), so the dark tip
        // meets the body edge exactly.
        body << QPointF(2.0, 9.0) << QPointF(8.5, 2.5) << QPointF(10.5, 4.5) << QPointF(4.0, 11.0);
        p.drawPolygon(body);
        p.setBrush(colour(QColor(60, 60, 60)));
        QPolygonF tip;
        tip << QPointF(2.0, 9.0) << QPointF(4.0, 11.0) << QPointF(1.0, 12.0);
        p.drawPolygon(tip);
        break;
    }
    case ListGlyph::Delete:
        // Round caps and a 2-pixel pen make the two diagonals of the cross meet cleanly at their
        // crossing point (6, 6.5).
        p.setPen(QPen(colour(QColor(200, 0, 0)), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 3.0), QPointF(9.5, 10.0));
        p.drawLine(QPointF(9.5, 3.0), QPointF(2.5, 10.0));
        break;
    case ListGlyph::Add:
        p.setPen(QPen(colour(QColor(0, 130, 0)), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.0, 2.0), QPointF(6.0, 11.0));
        p.drawLine(QPointF(1.5, 6.5), QPointF(10.5, 6.5));
        break;
    case ListGlyph::Up:
    // Up and Down share one seven-point arrow drawn as a flat fill with no outline. The Down
    // points are the Up points mirrored about the pixmap height (y becomes 13 - y), so 1.5 becomes
    // 11.5 and 7.0 becomes 6.0.
    case ListGlyph::Down: {
        p.setPen(Qt::NoPen);
        p.setBrush(colour(QColor(0, 70, 170)));
        QPolygonF arrow;
        if (glyph == ListGlyph::Up)
            arrow << QPointF(6.0, 1.5) << QPointF(11.0, 7.0) << QPointF(8.0, 7.0) << QPointF(8.0, 11.5)
                  << QPointF(4.0, 11.5) << QPointF(4.0, 7.0) << QPointF(1.0, 7.0);
        else
            arrow << QPointF(6.0, 11.5) << QPointF(11.0, 6.0) << QPointF(8.0, 6.0) << QPointF(8.0, 1.5)
                  << QPointF(4.0, 1.5) << QPointF(4.0, 6.0) << QPointF(1.0, 6.0);
        p.drawPolygon(arrow);
        break;
    }
    case ListGlyph::Properties: {  // a sheet with lines
        p.setPen(QPen(colour(QColor(60, 60, 60)), 1.0));
        p.setBrush(colour(QColor(250, 250, 235)));
        p.drawRect(QRectF(1.5, 1.5, 9.0, 10.0));
        p.setPen(QPen(colour(QColor(0, 70, 170)), 1.0));
        for (double y : {4.5, 6.5, 8.5}) p.drawLine(QPointF(3.0, y), QPointF(9.0, y));
        break;
    }
    case ListGlyph::Copy:  // two sheets
        p.setPen(QPen(colour(QColor(60, 60, 60)), 1.0));
        p.setBrush(colour(QColor(235, 235, 235)));
        // The grey back sheet is drawn first. The white front sheet, offset by 3.5 pixels, then
        // covers its lower right, so the draw order gives the stacked look.
        p.drawRect(QRectF(0.5, 0.5, 7.0, 8.0));
        p.setBrush(colour(QColor(255, 255, 255)));
        p.drawRect(QRectF(4.0, 4.0, 7.0, 8.0));
        break;
    }
    return pixmap;
}

// Both images come from the same drawing code, so the disabled image always has the same shape as
// the normal one.
QIcon ListGlyphIcon(ListGlyph glyph)
{
    QIcon icon;
    icon.addPixmap(DrawListGlyph(glyph, false), QIcon::Normal);
    icon.addPixmap(DrawListGlyph(glyph, true), QIcon::Disabled);
    return icon;
}

} // namespace tessel
