/*
 * Paints a horizontal header's sections itself and turns section clicks into sort requests. The
 * constructor makes sections clickable and movable, turns off Qt's own sort indicator and routes
 * sectionClicked to OnItemClick. OnItemClick changes sortColumn_ and descending_, repaints and
 * emits sortRequested. SetSortOptions and EnableSorting only store state and repaint, without
 * emitting anything. paintSection reads that state on every paint, together with the model's
 * header alignment, picture and caption, and lays out arrow, picture and caption inside the
 * style-drawn frame.
 */
#include "tessel/lists/HeaderCtrl.h"

#include "tessel/layout/ProResize.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionHeader>

GUICHeaderCtrl::GUICHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // Qt's indicator stays off because paintSection draws its own arrow from sortColumn_ and
    // descending_.
    setSortIndicatorShown(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this, &GUICHeaderCtrl::OnItemClick);
}

// Any non-zero direction is stored as 1. A column of -1 never matches a section, so no arrow is
// shown.
void GUICHeaderCtrl::SetSortOptions(int column, int descending)
{
    sortColumn_ = column;
    descending_ = descending ? 1 : 0;
    viewport()->update();
}

void GUICHeaderCtrl::GetSortOptions(int& column, int& descending) const
{
    column = sortColumn_;
    descending = descending_;
}

void GUICHeaderCtrl::EnableSorting(int enable)
{
    sortingEnabled_ = enable ? 1 : 0;
    viewport()->update();
}

// With sorting disabled a click changes nothing and emits nothing. Example: column 2 ascending, a
// click on 2 emits (2, 1); a later click on 5 keeps the direction and emits (5, 1).
void GUICHeaderCtrl::OnItemClick(int column)
{
    if (!sortingEnabled_) return;
    if (column == sortColumn_)
        descending_ = descending_ ? 0 : 1;
    else
        sortColumn_ = column;
    viewport()->update();
    emit sortRequested(sortColumn_, descending_);
}

QPixmap GUICHeaderCtrl::ArrowGlyph(int descending)
{
    // The glyph is 12 by 12 pixels on a transparent background; both triangles lie within x 2..10.
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A small solid triangle with a lighter edge: up for ascending, down
    // for descending.
    QPolygonF tri;
    if (descending)
        tri << QPointF(2.0, 4.0) << QPointF(10.0, 4.0) << QPointF(6.0, 9.0);
    else
        tri << QPointF(2.0, 8.5) << QPointF(10.0, 8.5) << QPointF(6.0, 3.5);
    p.setPen(QPen(QColor(80, 80, 80), 1.0));
    p.setBrush(QColor(110, 110, 110));
    p.drawPolygon(tri);
    return pixmap;
}

QFont GUICHeaderCtrl::HeaderFont() const
{
    // A font from the shared holder is used as it is; otherwise the parent's (or the header's own)
    // font is used at normal weight.
    if (const QFont* common = CProResizeBase::GetFontHolder().GetFont()) return *common;
    QFont f = parentWidget() ? parentWidget()->font() : font();
    f.setWeight(QFont::Normal);
    return f;
}

void GUICHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid()) return;
    painter->save();
    // The section's frame and background as the style draws a header.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // Caption, icon and sort indicator are cleared so the style draws only the frame and
    // background; all three are drawn by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    opt.sortIndicator = QStyleOptionHeader::None;
    const bool pressed = sectionsClickable() && (opt.state & QStyle::State_Sunken);
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const QFont font = HeaderFont();
    painter->setFont(font);
    const QFontMetrics fm(font);
    // One space's width is used as the padding on each side and as the gap between arrow, picture
    // and caption.
    const int margin = fm.horizontalAdvance(QLatin1Char(' '));
    QRect inner = rect.adjusted(margin, 0, -margin, 0);
    // A pressed section shifts its content by one pixel down and right.
    if (pressed) inner.translate(1, 1);

    const QVariant alignData = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole)
                                       : QVariant();
    const Qt::Alignment align =
        alignData.isValid() ? Qt::Alignment(alignData.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    const bool right = align & Qt::AlignRight;

    // The sort arrow: on the left of a right-aligned column, else at the
    // right edge. On the left it stands just before the caption rather than
    // against the divider, where it would read as the left neighbour's
    // arrow (a left-aligned column shows its arrow at its right edge).
    const bool arrowShown = sortingEnabled_ && logicalIndex == sortColumn_ && inner.width() > 14;
    QPixmap arrow;
    // arrowEdge keeps the unreserved left edge, the leftmost place the right-aligned case may put
    // the arrow.
    int arrowY = 0, arrowEdge = inner.left();
    if (arrowShown) {
        arrow = ArrowGlyph(descending_);
        arrowY = inner.top() + (inner.height() - arrow.height()) / 2;
        // A right-aligned column only reserves the arrow's room here and draws it after the
        // caption. A left-aligned column draws it now at the right edge and narrows the room for
        // text.
        if (right) {
            inner.setLeft(inner.left() + arrow.width() + margin);
        } else {
            painter->drawPixmap(inner.right() - arrow.width() + 1, arrowY, arrow);
            inner.setRight(inner.right() - arrow.width() - margin);
        }
    }
    bool iconOnLeft = false;
    // A column picture on the side opposite the text, when it fits.
    const QVariant deco = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DecorationRole)
                                  : QVariant();
    if (deco.canConvert<QIcon>()) {
        const QIcon icon = qvariant_cast<QIcon>(deco);
        const int side = std::min(16, inner.height());
        // The picture is at most 16 pixels square and is drawn only if the caption still keeps at
        // least the width of "...".
        if (!icon.isNull() && inner.width() > side + fm.horizontalAdvance(QStringLiteral("..."))) {
            const int y = inner.top() + (inner.height() - side) / 2;
            if (right) {
                icon.paint(painter, QRect(inner.left(), y, side, side));
                inner.setLeft(inner.left() + side + margin);
                iconOnLeft = true;
            } else {
                icon.paint(painter, QRect(inner.right() - side + 1, y, side, side));
                inner.setRight(inner.right() - side - margin);
            }
        }
    }
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString()
                                    : QString();
    // Reservations can make the width negative, so it is floored at 0 before eliding.
    const QString shown = fm.elidedText(caption, Qt::ElideRight, std::max(0, inner.width()));
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(inner, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
    if (arrowShown && right) {
        // Beside the caption; at the edge when a picture stands between.
        const int textLeft = inner.right() + 1 - fm.horizontalAdvance(shown);
        const int beside = textLeft - margin - arrow.width();
        painter->drawPixmap(iconOnLeft ? arrowEdge : std::max(arrowEdge, beside), arrowY, arrow);
    }
    painter->restore();
}
