/*
 * A draggable divider bar between two panes of a resizable dialog. It either takes over a template
 * placeholder's rectangle and identifier or is created at a given rectangle; PreSubclassWindow
 * then records its initial rectangle and panes and stretches it across its bounds at a fixed
 * thickness. Every move, whether from a drag, an arrow key, SetBounds or a restored position, goes
 * through MoveByShift. MoveByShift clamps the bar with SplitterMoveRect, lowers it in the stacking
 * order, notifies the parent and saves the position. Saving starts only after LoadPosition has run
 * and is throttled through pending_, written_ and lastWrite_; FlushPosition writes any waiting
 * value on hide and on destruction.
 */
#include "tessel/layout/Splitter.h"

#include "platform/profile.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cstdio>

namespace tessel {

const char* const kSplitterSection = "Разделители элементов диалогов";

Rect SplitterMoveRect(bool vertical, const Rect& r, const Rect& b, QPoint shift)
{
    Rect n;
    if (vertical) {
        // The bar is re-stretched across the whole bounds on every move, whatever its own span was
        // before.
        n = Rect{r.left + shift.x(), b.top, r.right + shift.x(), b.bottom};
        const int w = n.Width();
        // Example: a bar at left 100 right 106 shifted by -150 in bounds starting at 0 ends at
        // left 0 right 6.
        if (n.left < b.left) {
            n.left = b.left;
            n.right = b.left + w;
        } else if (n.right > b.right) {
            n.right = b.right;
            n.left = b.right - w;
        }
    } else {
        n = Rect{b.left, r.top + shift.y(), b.right, r.bottom + shift.y()};
        const int h = n.Height();
        if (n.top < b.top) {
            n.top = b.top;
            n.bottom = b.top + h;
        } else if (n.bottom > b.bottom) {
            n.bottom = b.bottom;
            n.top = b.bottom - h;
        }
    }
    return n;
}

} // namespace tessel

using tessel::Rect;

namespace {

// Thickness in pixels given to the bar by PreSubclassWindow.
constexpr int kThickness = 6;
// Minimum interval between two profile writes.
constexpr qint64 kMinimumGapMs = 250;

// Exclusive right and bottom become width and height: Rect{10, 20, 16, 120} gives QRect(10, 20, 6,
// 100).
QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

Rect FromQRect(const QRect& r)
{
    return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

} // namespace

GUICSplitter::GUICSplitter(Type type, bool autoMoved, unsigned message, bool notifyAlways)
    : QAbstractButton(nullptr), type_(type), autoMoved_(autoMoved), message_(message),
      notifyAlways_(notifyAlways)
{
    setCursor(type_ == Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Разделитель"));
}

GUICSplitter::~GUICSplitter()
{
    FlushPosition();
}

bool GUICSplitter::SubclassDlgItem(int id, QWidget* parent)
{
    // Fails without a parent, without such a control, or when the found control is the bar itself.
    QWidget* placeholder = parent ? tessel::FindControl(parent, id) : nullptr;
    if (!placeholder || placeholder == this) return false;
    setParent(parent);
    setGeometry(placeholder->geometry());
    // Keeps the placeholder's place in the tab order.
    QWidget::setTabOrder(placeholder, this);
    // The identifier is cleared on the placeholder before it is deleted and only then given to the
    // bar, so no two controls carry it at once.
    tessel::SetControlId(placeholder, 0);
    delete placeholder;
    tessel::SetControlId(this, id);
    // Geometry and identifier must already be in place, because PreSubclassWindow reads the
    // current rectangle and the parent's size.
    PreSubclassWindow();
    show();
    return true;
}

void GUICSplitter::Create(QWidget* parent, int id, const QRect& rect)
{
    setParent(parent);
    setGeometry(rect);
    tessel::SetControlId(this, id);
    PreSubclassWindow();
    show();
}

void GUICSplitter::PreSubclassWindow()
{
    // Must come first: GetBounds falls back to the panes that SetInitial computes.
    SetInitial();
    const Rect b = GetBounds();
    Rect r = initial_;
    if (type_ == Horizontal) {
        r.left = b.left;
        r.right = b.right;
        // The template's bottom edge is kept: a template rectangle with top 100 and bottom 120
        // becomes a bar with top 114.
        r.top = r.bottom - kThickness;
    } else {
        r.top = b.top;
        r.bottom = b.bottom;
        r.left = r.right - kThickness;
    }
    // GetShift measures from this stretched rectangle.
    initial_ = r;
    setText(QString());
    setGeometry(ToQRect(r));
    update();
}

Rect GUICSplitter::Current() const
{
    return FromQRect(geometry());
}

void GUICSplitter::SetInitial()
{
    initial_ = Current();
    const QWidget* p = parentWidget();
    // Panes are in parent client coordinates; without a parent they collapse to an empty
    // rectangle.
    const Rect c = p ? Rect{0, 0, p->width(), p->height()} : Rect{};
    if (type_ == Horizontal) {
        first_ = Rect{c.left, c.top, c.right, initial_.top};
        second_ = Rect{c.left, initial_.bottom, c.right, c.bottom};
    } else {
        first_ = Rect{c.left, c.top, initial_.left, c.bottom};
        second_ = Rect{initial_.right, c.top, c.right, c.bottom};
    }
}

void GUICSplitter::SetBounds(int id)
{
    // A zero shift re-clamps and re-stretches the bar into the new bounds at once; it is not a
    // user move, so it notifies only with notifyAlways_.
    bounds_ = id;
    MoveByShift(QPoint(0, 0), false);
}

Rect GUICSplitter::GetBounds() const
{
    // Falls back to the union of both panes when the identifier is -1, there is no parent, or no
    // control has that identifier.
    if (bounds_ != -1 && parentWidget())
        if (const QWidget* w = tessel::FindControl(parentWidget(), bounds_)) return FromQRect(w->geometry());
    return Rect{first_.left, first_.top, second_.right, second_.bottom};
}

QPoint GUICSplitter::GetShift() const
{
    const Rect r = Current();
    // Measured on the right and bottom edges against initial_.
    return QPoint(r.right - initial_.right, r.bottom - initial_.bottom);
}

int GUICSplitter::SplitterFlags() const
{
    // A horizontal bar stretches along x, growing to the right, and follows y only when
    // auto-moved; a vertical bar mirrors this.
    if (type_ == Horizontal) return CR_SPLITTER | CR_GROW_RIGHT | CR_SIZE_X | (autoMoved_ ? CR_MOVE_Y : 0);
    return CR_SPLITTER | CR_GROW_DOWN | CR_SIZE_Y | (autoMoved_ ? CR_MOVE_X : 0);
}

void GUICSplitter::MoveByShift(const QPoint& shift, bool byUser)
{
    const Rect r = Current();
    const Rect n = tessel::SplitterMoveRect(type_ == Vertical, r, GetBounds(), shift);
    // An unchanged rectangle causes no restacking, notification or save.
    if (n == r) return;
    setGeometry(ToQRect(n));
    // Behind the other controls, but not behind its own bounds control: a
    // frame around the panes lies under the bar, or it would take the
    // bar's mouse input.
    lower();
    if (bounds_ != -1 && parentWidget())
        if (QWidget* frame = tessel::FindControl(parentWidget(), bounds_); frame && frame != this) frame->lower();
    // A user move always notifies, a programmatic one only with notifyAlways_; a zero message
    // silences both the event and the signal.
    if (message_ != 0 && (byUser || notifyAlways_)) {
        const QRect previous = ToQRect(r);
        if (QWidget* p = parentWidget()) {
            // Delivered synchronously, with message_ as the event type and the rectangle before
            // the move.
            GUICSplitterMoveEvent event(message_, this, previous);
            QCoreApplication::sendEvent(p, &event);
        }
        emit moved(this, previous);
    }
    // Does nothing until LoadPosition has set loaded_.
    SavePosition();
}

QString GUICSplitter::GetRegKey() const
{
    // Walks up to the nearest CProResizeBase ancestor; its key is printed in upper-case hex, the
    // bar's identifier in lower-case.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* engine = dynamic_cast<CProResizeBase*>(w);
        if (!engine) continue;
        QString caption = w->windowTitle();
        if (caption.isEmpty()) caption = QStringLiteral("Диалог с изменяемым размером окна");
        return QString::asprintf("0x%08X:0x%08x - ", engine->GetRKey(),
                                 static_cast<unsigned>(tessel::ControlId(this))) +
               caption;
    }
    return QString();
}

void GUICSplitter::SavePosition()
{
    if (!loaded_) return;
    const QString key = GetRegKey();
    if (key.isEmpty()) return;
    const Rect r = Current();
    // Stores width and height rather than right and bottom.
    const QString value = QString::asprintf("%ld %ld %ld %ld", long(r.left), long(r.top), long(r.Width()),
                                            long(r.Height()));
    // The profile already holds this value, so any waiting value is dropped.
    if (value == written_) {
        pending_.clear();
        return;
    }
    // A drag moves the bar many times a second; the profile is written at
    // most every quarter second, the last position always.
    if (lastWrite_.isValid() && lastWrite_.elapsed() < kMinimumGapMs) {
        // Only one timer is armed at a time; later values just overwrite pending_, and the timer
        // writes the latest. After 100 ms the remaining wait is 150 ms.
        const bool scheduled = !pending_.isEmpty();
        pending_ = value;
        if (!scheduled) QTimer::singleShot(kMinimumGapMs - lastWrite_.elapsed(), this, [this] { FlushPosition(); });
        return;
    }
    WritePosition(value);
}

void GUICSplitter::FlushPosition()
{
    if (pending_.isEmpty()) return;
    WritePosition(pending_);
}

void GUICSplitter::WritePosition(QString value)
{
    // Cleared even when no key is found, so a bar without a dialog drops the value.
    pending_.clear();
    const QString key = GetRegKey();
    if (key.isEmpty()) return;
    written_ = value;
    // Restarts the quarter-second interval.
    lastWrite_.start();
    platform::ProfileWriteString(QString::fromUtf8(tessel::kSplitterSection), key, value);
}

void GUICSplitter::LoadPosition(bool notify)
{
    const QString key = GetRegKey();
    if (key.isEmpty()) return;
    const QByteArray text =
        platform::ProfileGetString(QString::fromUtf8(tessel::kSplitterSection), key, QString()).toUtf8();
    long left = 0, top = 0, width = 0, height = 0;
    // Needs all four numbers; otherwise the bar stays where it is, yet loaded_ is still set below.
    if (std::sscanf(text.constData(), "%ld %ld %ld %ld", &left, &top, &width, &height) == 4) {
        // Moved as a shift, so that a position from another layout still
        // ends inside the bounds.
        const Rect r = Current();
        const unsigned message = message_;
        // A zero message_ silences MoveByShift for the restore; the real value is put back right
        // after.
        if (!notify) message_ = 0;
        // Passed as a user move, so with notify the parent hears of it even when notifyAlways_ is
        // off.
        MoveByShift(QPoint(int(left - r.left), int(top - r.top)), true);
        message_ = message;
        // The restore itself is not written, because loaded_ is still false during the move;
        // written_ records the position actually reached, so the next identical save is skipped.
        written_ = QString::asprintf("%ld %ld %ld %ld", long(Current().left), long(Current().top),
                                     long(Current().Width()), long(Current().Height()));
    }
    loaded_ = true;
}

// ------------------------------------------------------------------- input

bool GUICSplitter::hitButton(const QPoint& pos) const
{
    // While dragged the bar stays pushed, even when the mouse runs ahead of
    // a bar held back by its bounds.
    return isDown() || QAbstractButton::hitButton(pos);
}

void GUICSplitter::mousePressEvent(QMouseEvent* event)
{
    // Press position in bar-local coordinates; since the bar follows the mouse, each later local
    // position minus this point is only the movement since the last step.
    if (event->button() == Qt::LeftButton) origin_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void GUICSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (isDown() && (event->buttons() & Qt::LeftButton)) {
        MoveByShift(event->position().toPoint() - origin_, true);
        event->accept();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void GUICSplitter::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Only arrows along the bar's travel are taken; other keys go to the button.
    const bool ours = type_ == Horizontal ? (key == Qt::Key_Up || key == Qt::Key_Down)
                                          : (key == Qt::Key_Left || key == Qt::Key_Right);
    if (ours) {
        const QPoint shift = type_ == Horizontal ? QPoint(0, key == Qt::Key_Up ? -1 : 1)
                                                 : QPoint(key == Qt::Key_Left ? -1 : 1, 0);
        MoveByShift(shift, true);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GUICSplitter::hideEvent(QHideEvent* event)
{
    // Writes a throttled position before the bar disappears.
    FlushPosition();
    QAbstractButton::hideEvent(event);
}

void GUICSplitter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    // Darker fill while pressed.
    p.fillRect(r, isDown() ? pal.mid() : pal.button());
    // A raised edge and a short grip in the middle.
    p.setPen(pal.color(QPalette::Light));
    // A light line on the top or left edge and a dark one on the opposite edge give the raised
    // look.
    p.drawLine(r.topLeft(), type_ == Horizontal ? r.topRight() : r.bottomLeft());
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(type_ == Horizontal ? r.bottomLeft() : r.topRight(), r.bottomRight());
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::Dark));
    const QPoint c = r.center();
    // Five 2×2 dots 4 pixels apart, at offsets -8 to 8 from the centre.
    for (int i = -2; i <= 2; ++i) {
        const QPoint dot = type_ == Horizontal ? QPoint(c.x() + 4 * i, c.y()) : QPoint(c.x(), c.y() + 4 * i);
        p.drawRect(QRect(dot - QPoint(1, 1), QSize(2, 2)));
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so that the right and bottom lines of the inclusive QRect stay
        // inside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
