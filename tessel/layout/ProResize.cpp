/*
 * Lays out Qt windows again whenever they are resized. CProResizeBase records each registered
 * control's design rectangle and coefficients, recomputes control geometry from the window's size
 * difference against its design size, enforces a minimum size and stores the window placement in
 * the profile. CR_EventBridge is created by ActivateResize as a child of the window and turns its
 * resize, move, hide, timer and keypad events into DoSize, DoMove, FlushPlacement and DoTimer
 * calls. CProResize is a QDialog built from a template that activates the engine on its first show
 * through OnInitDialog, then retitles and optionally decorates its OK, Cancel and Help buttons. A
 * replaceable clipboard access and painted button glyphs serve both classes.
 */
#include "tessel/layout/ProResize.h"

#include "platform/cnumber.h"
#include "platform/codepage.h"
#include "platform/qtcodepage.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QSizeGrip>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <cstdlib>

using tessel::Rect;
using tessel::Size;

namespace {

QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Rect keeps right and bottom as left plus width and top plus height, so QRect(10, 20, 30, 40)
// becomes {10, 20, 40, 60}, and ToQRect turns it back unchanged.
Rect FromQRect(const QRect& r)
{
    return Rect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

} // namespace

// Feeds the engine with what happens to its owner window: size, move and
// window-state changes, the engine's one-second timer and the keyboard
// (Ctrl + keypad minus). Lives as a child of the owner, so it ends with it.
class CR_EventBridge : public QObject {
public:
    // Parented to the owner so that Qt deletes it with the window. The key watcher is a member,
    // and its filter goes on the application object because key events go to the focused control,
    // not to the owner.
    CR_EventBridge(CProResizeBase* engine, QWidget* owner)
        : QObject(owner), engine_(engine), owner_(owner), keys_(this)
    {
        owner->installEventFilter(this);
        // Keys go to the focused control, so they are watched application-wide.
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&keys_);
        // The id is kept so timerEvent can ignore other timers; ActivateResize copies it into
        // timerId_.
        timer_ = startTimer(1000);
    }

    int TimerId() const { return timer_; }

    // Always returns false, so the owner still receives every event it watches. Resize and
    // WindowStateChange both lay out, with the state read from the window at that moment.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (watched == owner_) {
                engine_->PreSizeOrMove();
                const QSize s = owner_->size();
                engine_->DoSize(SizeType(), s.width(), s.height());
            }
            break;
        case QEvent::Hide:
            // Writes any placement still held back by WritePlacement before the window disappears.
            if (watched == owner_) engine_->FlushPlacement();
            break;
        case QEvent::Move:
            if (watched == owner_) {
                engine_->PreSizeOrMove();
                // DoMove compares the coordinates with tessel::kMinimisedLimit to skip layout for
                // this reported position.
                if (owner_->isMinimized()) {
                    engine_->DoMove(-32000, -32000);  // as the system reports a minimised window
                } else {
                    // The position comes from GetRect, which for a top-level window is its
                    // geometry in screen coordinates.
                    const Rect r = engine_->GetRect();
                    engine_->DoMove(r.left, r.top);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != timer_) return;
        // Placement corrections of the window system come right after the
        // window appears; later moves are the user's own.
        engine_->firstMove_ = false;
        // DoTimer acts only on tessel::kSizeGripId, so the timer passes that id as its own.
        engine_->DoTimer(tessel::kSizeGripId);
    }

private:
    unsigned SizeType() const
    {
        // Minimised is tested before maximised, so a window that is both is treated as minimised.
        if (owner_->isMinimized()) return tessel::SIZE_MINIMIZED;
        if (owner_->isMaximized()) return tessel::SIZE_MAXIMIZED;
        return tessel::SIZE_RESTORED;
    }

    // The application-wide watcher of the keyboard.
    class KeyWatcher : public QObject {
    public:
        // Has no QObject parent because it lives inside the bridge and dies with it; Qt removes a
        // destroyed object from the application's filter list.
        explicit KeyWatcher(CR_EventBridge* bridge) : QObject(nullptr), bridge_(bridge) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
            return bridge_->OnKey(watched, static_cast<QKeyEvent*>(event));
        }

    private:
        CR_EventBridge* bridge_;
    };

    // Ignores widgets outside the owner's tree, so other windows are unaffected. A keypad minus
    // press sets keypadMinusDown_ and a release clears it, and a release is never consumed. With
    // Ctrl held, the press resets the window at once and is swallowed. Without Ctrl, the press
    // passes on but the flag stays set, so DoTimer can reset the window if Ctrl follows before the
    // release.
    bool OnKey(QObject* watched, QKeyEvent* key)
    {
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w != owner_ && !owner_->isAncestorOf(w)) return false;
        // Only the keypad minus counts; the minus key of the main block has no KeypadModifier.
        if (key->key() != Qt::Key_Minus || !(key->modifiers() & Qt::KeypadModifier)) return false;
        if (key->type() == QEvent::KeyRelease) {
            engine_->keypadMinusDown_ = false;
            return false;
        }
        engine_->keypadMinusDown_ = true;
        if (!(key->modifiers() & Qt::ControlModifier)) return false;
        engine_->ResetToDesignSize();
        return true;
    }

    CProResizeBase* engine_;
    QWidget* owner_;
    KeyWatcher keys_;
    int timer_ = 0;
};

// ---------------------------------------------------------------- font holder

GUICFontHolder::GUICFontHolder(const QFont& font) : font_(std::make_unique<QFont>(font)) {}

// Copies the font itself, so the two holders never share one; an empty holder copies as empty.
GUICFontHolder::GUICFontHolder(const GUICFontHolder& other)
    : font_(other.font_ ? std::make_unique<QFont>(*other.font_) : nullptr)
{
}

GUICFontHolder& GUICFontHolder::operator=(const GUICFontHolder& other)
{
    // The new font is built before the old one is released, and assigning a holder to itself is a
    // no-op.
    if (this != &other) font_ = other.font_ ? std::make_unique<QFont>(*other.font_) : nullptr;
    return *this;
}

GUICFontHolder::~GUICFontHolder() = default;

void GUICFontHolder::SetFont(const QFont& font)
{
    font_ = std::make_unique<QFont>(font);
}

// After this GetFont gives null and SetFontFromHolder does nothing.
void GUICFontHolder::Clear()
{
    font_.reset();
}

CR_SplitterBar::~CR_SplitterBar() = default;
CR_Area::~CR_Area() = default;

// ------------------------------------------------------------------ clipboard

namespace tessel {
namespace {

// Collects the text between Open and Close and publishes it in Close as a single QMimeData.
class SystemClipboard : public ClipboardAccess {
public:
    bool Open() override
    {
        // The clipboard belongs to the user-interface thread of a GUI application.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // Fails without a QGuiApplication or off its thread. Text left from an earlier session is
        // dropped.
        if (!app || QThread::currentThread() != app->thread()) return false;
        unicode_.clear();
        return QGuiApplication::clipboard() != nullptr;
    }
    bool Empty() override
    {
        // Clears the system clipboard at once, not at Close.
        QGuiApplication::clipboard()->clear();
        return true;
    }
    // The clipboard here speaks Unicode only; the single-byte copy has no
    // format to go to.
    bool PutAnsi(const std::string&) override { return true; }
    bool PutUnicode(const std::u16string& utf16) override
    {
        // Only stored here; nothing reaches the clipboard before Close.
        unicode_ = QString::fromStdU16String(utf16);
        return true;
    }
    bool Close() override
    {
        auto* data = new QMimeData;
        data->setText(unicode_);
        // QClipboard takes ownership of the QMimeData it is given.
        QGuiApplication::clipboard()->setMimeData(data);
        unicode_.clear();
        return true;
    }

private:
    QString unicode_;
};

// Set only through ScopedClipboardAccess; null selects the system clipboard.
ClipboardAccess* g_clipboard = nullptr;

ClipboardAccess& CurrentClipboard()
{
    // Created on first use and kept for the life of the process.
    static SystemClipboard system;
    return g_clipboard ? *g_clipboard : system;
}

// Runs Open, Empty, PutAnsi, PutUnicode and Close in that order. Each failure shows a message box
// and returns 0, and any failure after a successful Open still calls Close to end the session.
// Success returns 1. PutUnicode is skipped when PutAnsi fails.
int PutOnClipboard(const std::string& ansi, const std::u16string& unicode)
{
    auto tell = [](const char* text) {
        platform::MessageBox(QString::fromUtf8(text), platform::AppTitle(), platform::MB_OK);
    };
    ClipboardAccess& clip = CurrentClipboard();
    if (!clip.Open()) {
        tell("Не могу открыть буффер обмена");
        return 0;
    }
    if (!clip.Empty()) {
        tell("Не могу очистить буффер обмена");
        clip.Close();
        return 0;
    }
    if (!clip.PutAnsi(ansi) || !clip.PutUnicode(unicode)) {
        tell("Не могу поместить данные в буфер обмена");
        clip.Close();
        return 0;
    }
    if (!clip.Close()) {
        tell("Не могу закрыть буфер обмена");
        return 0;
    }
    return 1;
}

} // namespace

ClipboardAccess::~ClipboardAccess() = default;

// Keeps the previous override and restores it in the destructor, so scopes nest: the innermost one
// is active.
ScopedClipboardAccess::ScopedClipboardAccess(ClipboardAccess& access) : previous_(g_clipboard)
{
    g_clipboard = &access;
}

ScopedClipboardAccess::~ScopedClipboardAccess()
{
    g_clipboard = previous_;
}

// ------------------------------------------------------------------- glyphs

QPixmap DrawButtonGlyph(ButtonGlyph glyph, bool disabled)
{
    // All coordinates below are pixels of this 12 by 13 transparent image; the half-pixel values
    // place antialiased strokes on pixel centres.
    QPixmap pixmap(12, 13);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Every glyph is drawn in the same grey when disabled, whatever its normal colour.
    auto colour = [disabled](QColor c) { return disabled ? QColor(128, 128, 128) : c; };
    switch (glyph) {
    case ButtonGlyph::Ok: {
        p.setPen(QPen(colour(QColor(0, 128, 0)), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(1.5, 7.0);
        tick.lineTo(4.5, 10.5);
        tick.lineTo(10.5, 2.5);
        p.drawPath(tick);
        break;
    }
    case ButtonGlyph::Cancel:
    case ButtonGlyph::Cross: {
        // Cancel and Cross draw the same two red diagonals; only the pen width differs (2.0
        // against 2.5).
        const double width = glyph == ButtonGlyph::Cross ? 2.5 : 2.0;
        p.setPen(QPen(colour(QColor(200, 0, 0)), width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2.5, 3.0), QPointF(9.5, 10.0));
        p.drawLine(QPointF(9.5, 3.0), QPointF(2.5, 10.0));
        break;
    }
    case ButtonGlyph::Help: {
        const QColor c = colour(QColor(0, 0, 170));
        p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath hook;  // the bow and the stem of a question mark
        hook.moveTo(3.0, 4.0);
        // The first curve forms the bow from (3, 4) over to (9, 4); the second bends back to the
        // stem ending at (6, 8.5).
        hook.cubicTo(3.0, 0.8, 9.0, 0.8, 9.0, 4.0);
        hook.cubicTo(9.0, 6.0, 6.0, 6.0, 6.0, 8.5);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The dot sits under the stem, drawn filled without an outline.
        p.drawEllipse(QPointF(6.0, 11.2), 1.1, 1.1);
        break;
    }
    }
    return pixmap;
}

QIcon ButtonGlyphIcon(ButtonGlyph glyph)
{
    QIcon icon;
    // With both modes given, Qt shows the grey picture on its own whenever the button is disabled.
    icon.addPixmap(DrawButtonGlyph(glyph, false), QIcon::Normal);
    icon.addPixmap(DrawButtonGlyph(glyph, true), QIcon::Disabled);
    return icon;
}

} // namespace tessel

// ---------------------------------------------------------------- the engine

GUICFontHolder CProResizeBase::m_FontHolder;

CProResizeBase::CProResizeBase() = default;

// Writes a held-back placement before the engine goes. The bridge and the grip are deleted only if
// they still exist; once the window has deleted them, the guarded pointers give null and delete
// does nothing.
CProResizeBase::~CProResizeBase()
{
    FlushPlacement();
    delete bridge_.data();
    delete grip_.data();
}

GUICFontHolder& CProResizeBase::GetFontHolder()
{
    // One holder is shared by every engine; SetFontFromHolder applies its font when a window is
    // activated.
    return m_FontHolder;
}

void CProResizeBase::SetFontHolder(const GUICFontHolder& holder)
{
    m_FontHolder = holder;
}

// Linear search returning the first area with this id, or null if none is registered.
const CR_Area* CProResizeBase::FindArea(int id) const
{
    for (const auto& a : areas_)
        if (a->id == id) return a.get();
    return nullptr;
}

// Schedules a repaint of the rectangle in window coordinates, or of the whole window when rect is
// null; the erase argument is ignored.
void CProResizeBase::InvRec(const Rect* rect, int /*erase*/)
{
    if (!wnd_) return;
    if (rect)
        wnd_->update(ToQRect(*rect));
    else
        wnd_->update();
}

Rect& CProResizeBase::GetBeg() { return beg_; }
Rect& CProResizeBase::GetOld() { return old_; }
Size& CProResizeBase::GetMin() { return min_; }
// CProResize overrides this with its template id; ActivateResize passes the key, with the window
// title, to ProfileEntryName to name the placement entry.
std::uint32_t CProResizeBase::GetRKey() const { return 0xF0F0; }

QString CProResizeBase::GetText() const
{
    return wnd_ ? wnd_->windowTitle() : QString();
}

// Gives window coordinates. The window itself yields its client size at 0,0, and its direct
// children yield their geometry. Deeper descendants are mapped through screen coordinates, so a
// control at (5, 5) in a group box at (20, 30) gives (25, 35) plus any offset of the box's
// contents.
Rect CProResizeBase::GetRect(QWidget* wnd) const
{
    if (!wnd) return Rect{0, 0, 10, 10};
    if (!wnd_ || wnd->parentWidget() == wnd_ || wnd == wnd_) {
        if (wnd == wnd_) return Rect{0, 0, wnd->width(), wnd->height()};
        return FromQRect(wnd->geometry());
    }
    const QPoint topLeft = wnd_->mapFromGlobal(wnd->mapToGlobal(QPoint(0, 0)));
    return FromQRect(QRect(topLeft, wnd->size()));
}

Rect CProResizeBase::GetRect(int id) const
{
    if (!wnd_) return Rect{0, 0, 10, 10};
    return GetRect(GetItem(id));
}

// For a top-level window, Qt's geometry gives the client area in screen coordinates; a child
// window is mapped to screen coordinates the same way.
Rect CProResizeBase::GetRect() const
{
    if (!wnd_) return Rect{0, 0, 100, 100};
    if (wnd_->isWindow()) return FromQRect(wnd_->geometry());
    return FromQRect(QRect(wnd_->mapToGlobal(QPoint(0, 0)), wnd_->size()));
}

int CProResizeBase::GetItem(QWidget*) const { return -1; }

QWidget* CProResizeBase::GetItem(int id) const
{
    // Only direct children of the window are found, as tessel::FindControl searches no deeper.
    return wnd_ ? tessel::FindControl(wnd_, id) : nullptr;
}

// r is in screen coordinates. A move of a child window converts the top-left into its parent's
// coordinates, and a move without size keeps the current size.
void CProResizeBase::SetWindowRect(const Rect& r, bool move, bool size)
{
    if (!wnd_ || (!move && !size)) return;
    if (!move) {
        // Size only: no move message for a window that stays where it is.
        wnd_->resize(r.Width(), r.Height());
        return;
    }
    QRect target = ToQRect(r);
    if (!wnd_->isWindow() && wnd_->parentWidget())
        target.moveTopLeft(wnd_->parentWidget()->mapFromGlobal(target.topLeft()));
    if (!size) target.setSize(wnd_->size());
    wnd_->setGeometry(target);
}

bool CProResizeBase::IsResizableWindow() const
{
    // BuildDialog fixes the size of a template dialog without DLG_RESIZABLE, which makes minimum
    // equal maximum and the window not resizable here.
    return wnd_ && wnd_->isWindow() && wnd_->minimumSize() != wnd_->maximumSize();
}

// A grip exists only on resizable top-level windows, so fixed or child windows keep their limits;
// negative minimum parts are clamped to 0.
void CProResizeBase::SyncMinimumToWindow()
{
    // The window manager refuses smaller sizes while the user drags a border,
    // which is the job the sizing message does elsewhere.
    if (grip_ && wnd_ && wnd_->isWindow())
        wnd_->setMinimumSize(std::max(0, min_.cx), std::max(0, min_.cy));
}

// An area already registered keeps the design rectangle and control it got first; only its flags
// and coefficients are computed again against beg_.
void CProResizeBase::AddAreaOne(int id, int flags, CR_Coff move, CR_Coff size)
{
    CR_Area* area = nullptr;
    for (auto& a : areas_)
        if (a->id == id) {
            area = a.get();
            break;
        }
    if (!area) {
        auto fresh = std::make_unique<CR_Area>();
        fresh->owner = this;
        fresh->id = id;
        fresh->design = GetRect(id);
        fresh->control = GetItem(id);
        area = fresh.get();
        areas_.push_back(std::move(fresh));
    }
    area->flags = flags;
    const tessel::Coefficients c = tessel::ComputeCoefficients(flags, move, size, area->design, beg_);
    area->moveX = c.moveX;
    area->moveY = c.moveY;
    area->sizeX = c.sizeX;
    area->sizeY = c.sizeY;
}

// With CR_CONTAINED, every direct child with an id whose centre lies inside this control's current
// rectangle gets the same flags and coefficients. The flag is removed for the children, so they
// add no further levels.
void CProResizeBase::AddArea(int id, int flags, CR_Coff move, CR_Coff size)
{
    if (!wnd_) return;
    AddAreaOne(id, flags, move, size);
    if (!(flags & CR_CONTAINED)) return;
    const Rect container = GetRect(id);
    for (QObject* o : wnd_->children()) {
        if (!o->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(o);
        const int childId = tessel::ControlId(child);
        // The size grip is the engine's own and keeps its corner.
        if (childId == 0 || childId == id || childId == tessel::kSizeGripId) continue;
        if (tessel::CentreInside(GetRect(child), container))
            AddArea(childId, flags & ~CR_CONTAINED, move, size);
    }
}

// Removes the first area with the id; the contained controls are found, as in AddArea, by their
// centres inside the control's current rectangle.
void CProResizeBase::DelArea(int id, bool withContained)
{
    if (!wnd_) return;
    for (auto it = areas_.begin(); it != areas_.end(); ++it)
        if ((*it)->id == id) {
            areas_.erase(it);
            break;
        }
    if (!withContained) return;
    const Rect container = GetRect(id);
    for (QObject* o : wnd_->children()) {
        if (!o->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(o);
        const int childId = tessel::ControlId(child);
        if (childId == 0 || childId == id) continue;
        if (tessel::CentreInside(GetRect(child), container)) DelArea(childId, false);
    }
}

// The control's current size becomes the window's minimum. Its own area is removed so that it
// stays at its design place and keeps that size.
void CProResizeBase::AddMinimum(int id)
{
    if (!wnd_) return;
    DelArea(id, false);
    const Rect r = GetRect(id);
    min_ = Size{r.Width(), r.Height()};
    SyncMinimumToWindow();
    Recalculate();
}

// FixToMinimum compares the current rectangle with the last one and the minimum; a corrected
// rectangle is applied back, moving the window only when the fix says so. old_ follows in every
// case.
void CProResizeBase::Recalculate()
{
    if (!wnd_) return;
    const tessel::MinimumFix fix = tessel::FixToMinimum(GetRect(), old_, min_);
    old_ = fix.rect;
    if (fix.corrected) SetWindowRect(fix.rect, fix.moved, true);

    // Only a window with a profile entry name and a plausible position stores its placement.
    if (!name_.isEmpty() && tessel::IsPlausiblePosition(old_))
        WritePlacement(tessel::FormatPlacement(old_, min_));

    // Splitter bars go last: they keep their dragged offset relative to the
    // places the other controls have taken.
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (!(areas_[i]->flags & CR_SPLITTER)) LayoutArea(*areas_[i]);
    for (std::size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i]->flags & CR_SPLITTER) LayoutArea(*areas_[i]);
}

// Writing the profile costs a file rewrite with a flush to disk (tens of
// milliseconds here), and a border drag lays out many times a second: an
// unchanged placement is not written again, and changes that follow each
// other closely are written at most every quarter second, the last one
// always.
void CProResizeBase::WritePlacement(const QString& text)
{
    // For example, after a write at 0 ms a change at 100 ms is held and a flush is scheduled 150
    // ms later; a change at 180 ms only replaces the held text, and the flush at 250 ms writes
    // that latest text.
    constexpr qint64 kMinimumGapMs = 250;
    // A text equal to the last one written also cancels any held text, so an older intermediate
    // placement is not written afterwards.
    if (text == written_) {
        pending_.clear();
        return;
    }
    if (lastWrite_.isValid() && lastWrite_.elapsed() < kMinimumGapMs) {
        const bool scheduled = !pending_.isEmpty();
        pending_ = text;
        if (!scheduled && bridge_)
            QTimer::singleShot(kMinimumGapMs - lastWrite_.elapsed(), bridge_.data(),
                               [this] { FlushPlacement(); });
        return;
    }
    pending_.clear();
    written_ = text;
    lastWrite_.start();
    platform::ProfileWriteString(QString::fromUtf8(tessel::kPlacementSection), name_, text);
}

// Does nothing without held text or without a profile entry name.
void CProResizeBase::FlushPlacement()
{
    if (pending_.isEmpty() || name_.isEmpty()) return;
    const QString text = pending_;
    pending_.clear();
    written_ = text;
    lastWrite_.start();
    platform::ProfileWriteString(QString::fromUtf8(tessel::kPlacementSection), name_, text);
}

void CProResizeBase::LayoutArea(CR_Area& area)
{
    // The control is looked up by id again each time; an id without a direct child is skipped.
    area.control = GetItem(area.id);
    QWidget* control = area.control.data();
    if (!control) return;
    CR_SplitterBar* bar = (area.flags & CR_SPLITTER) ? dynamic_cast<CR_SplitterBar*>(control) : nullptr;
    // A splitter bar's dragged offset is saved here and applied again after the bar is placed.
    const QPoint shift = bar ? bar->GetShift() : QPoint();

    const Rect window = GetRect();
    // For example, a design size of 400 by 300 and a window now 500 by 350 give dx 100 and dy 50
    // for LayoutRect.
    const int dx = window.Width() - beg_.Width();
    const int dy = window.Height() - beg_.Height();
    const tessel::Coefficients c{area.moveX, area.moveY, area.sizeX, area.sizeY};
    const Rect target = tessel::LayoutRect(area.design, area.flags, c, dx, dy);
    // An unchanged rectangle is not set, which avoids needless resize events and repaints.
    if (target == GetRect(area.id)) return;

    if (control->parentWidget() == wnd_) {
        control->setGeometry(ToQRect(target));
    } else if (control->parentWidget()) {
        const QPoint global = wnd_->mapToGlobal(QPoint(target.left, target.top));
        control->setGeometry(QRect(control->parentWidget()->mapFromGlobal(global),
                                   QSize(target.Width(), target.Height())));
    }
    // The grip is raised so that controls moved over the corner do not cover it.
    if (area.id == tessel::kSizeGripId) control->raise();
    if (bar) {
        bar->SetInitial();
        bar->MoveByShift(shift, false);
    }
}

Rect CProResizeBase::GetIntitialRectangle() const
{
    // The rectangle the window has at activation serves as the design rectangle.
    return GetRect();
}

// Applies the holder's font first, then records the current rectangle as design size and minimum.
// The stored placement is read with these as defaults and gives the minimum and the rectangle to
// restore. Returns 1 in every case, including a null window.
int CProResizeBase::ActivateResize(QWidget* wnd)
{
    if (!wnd) return 1;
    wnd_ = wnd;
    SetFontFromHolder(true);

    beg_ = old_ = GetIntitialRectangle();
    min_ = Size{beg_.Width(), beg_.Height()};

    name_ = tessel::ProfileEntryName(GetRKey(), GetText());
    const QString section = QString::fromUtf8(tessel::kPlacementSection);
    // Without a stored entry the default text is formatted from the design rectangle, so parsing
    // restores the window as it is.
    const QString stored =
        platform::ProfileGetString(section, name_, tessel::FormatPlacement(beg_, min_));
    const tessel::Placement placement = tessel::ParsePlacement(stored, beg_, min_);
    min_ = placement.minimum;

    // Size and move messages reach the engine from now on.
    auto* bridge = new CR_EventBridge(this, wnd);
    bridge_ = bridge;
    timerId_ = static_cast<unsigned>(bridge->TimerId());

    // Every direct child that is a splitter bar with a non-zero id is registered with its own
    // flags and zero coefficients.
    for (QObject* o : wnd->children()) {
        if (!o->isWidgetType()) continue;
        auto* child = static_cast<QWidget*>(o);
        if (auto* bar = dynamic_cast<CR_SplitterBar*>(child)) {
            const int id = tessel::ControlId(child);
            if (id != 0) AddArea(id, bar->SplitterFlags(), CR_Coff{}, CR_Coff{});
        }
    }

    // A child window gets both position and size from the placement. A resizable window first gets
    // a grip anchored to the bottom-right corner and its minimum, so the restored size honours it.
    // A fixed window is only moved.
    if (!wnd->isWindow()) {
        SetWindowRect(placement.rect, true, true);
    } else if (IsResizableWindow()) {
        auto* grip = new QSizeGrip(wnd);
        tessel::SetControlId(grip, tessel::kSizeGripId);
        const QSize g = grip->sizeHint();
        grip->setGeometry(QRect(QPoint(wnd->width() - g.width(), wnd->height() - g.height()), g));
        grip->show();
        grip->raise();
        grip_ = grip;
        AddArea(tessel::kSizeGripId, CR_MOVE_X | CR_MOVE_Y, CR_Coff{}, CR_Coff{});
        SyncMinimumToWindow();
        SetWindowRect(placement.rect, true, true);
    } else {
        SetWindowRect(placement.rect, true, false);
    }
    // Where the window really is now (a fixed-size window kept its size).
    old_ = GetRect();
    // Lets DoMove put old_ back once if the window system shifts the window before the first timer
    // tick.
    firstMove_ = true;
    return 1;
}

void CProResizeBase::PreSizeOrMove() {}

// A minimised window is not laid out.
void CProResizeBase::DoSize(unsigned type, int, int)
{
    // A maximised window is laid out as well: here no move message follows
    // the maximisation to do it.
    if (type == tessel::SIZE_RESTORED || type == tessel::SIZE_MAXIMIZED) Recalculate();
}

void CProResizeBase::DoSizing(unsigned edge, Rect* rect)
{
    // Clamps the rectangle being dragged to the minimum size, according to the edge that moves.
    if (rect) tessel::FixSizingRect(edge, *rect, min_);
}

// The first changed position after activation restores old_, size included, and repaints. Layout
// runs unless the coordinates are below tessel::kMinimisedLimit.
void CProResizeBase::DoMove(int x, int y)
{
    // Qt reports a move with every change of geometry; only a new position
    // is a move.
    if (firstMove_ && wnd_ && (x != old_.left || y != old_.top)) {
        firstMove_ = false;
        SetWindowRect(old_, true, true);
        wnd_->update();
    }
    if (x >= tessel::kMinimisedLimit && y >= tessel::kMinimisedLimit) Recalculate();
}

// Covers a keypad minus pressed before Ctrl: if the key is still down and Ctrl is held at a tick
// while the window is active, the window resets.
void CProResizeBase::DoTimer(unsigned id)
{
    if (id != static_cast<unsigned>(tessel::kSizeGripId) || !wnd_) return;
    const bool ctrl = QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
    if (wnd_->isActiveWindow() && keypadMinusDown_ && ctrl) ResetToDesignSize();
}

// Keeps the top-left and applies only the size. For example, with a design of 400 by 300, a window
// at (100, 50) of 800 by 600 becomes (100, 50, 500, 350).
void CProResizeBase::ResetToDesignSize()
{
    if (!wnd_) return;
    min_ = Size{beg_.Width(), beg_.Height()};
    SyncMinimumToWindow();
    const Rect now = GetRect();
    SetWindowRect(Rect{now.left, now.top, now.left + beg_.Width(), now.top + beg_.Height()}, false,
                  true);
}

// findChildren searches recursively, so every descendant gets the font, not only direct children.
void CProResizeBase::SetFontFromHolder(bool withChildren)
{
    const QFont* font = m_FontHolder.GetFont();
    if (!font || !wnd_) return;
    wnd_->setFont(*font);
    if (withChildren)
        for (QWidget* child : wnd_->findChildren<QWidget*>()) child->setFont(*font);
}

double CProResizeBase::GetDlgItemDouble(int id) const
{
    const QByteArray text = tessel::ControlText(GetItem(id)).toUtf8();
    // The number is read as the C library reads it, with '.' as the point,
    // whatever locale the process runs in.
    return platform::StrtodC(text.constData(), nullptr);
}

void CProResizeBase::SetDlgItemDouble(int id, double value)
{
    // %g keeps six significant digits: 3.14159265 becomes "3.14159" and 10000000 becomes "1e+07".
    tessel::SetControlText(GetItem(id), QString::asprintf("%g", value));
}

int CProResizeBase::CopyToClipboard(const QString& text)
{
    // Both forms go to the clipboard: the single-byte one from platform::ToAnsi and the UTF-16
    // text itself.
    return tessel::PutOnClipboard(platform::ToAnsi(text), text.toStdU16String());
}

int CProResizeBase::CopyAnsiToClipboard(const std::string& cp1251)
{
    // The UTF-16 form is made from the single-byte text by platform::FromAnsi.
    return tessel::PutOnClipboard(cp1251, platform::FromAnsi(cp1251).toStdU16String());
}

// ----------------------------------------------------------- the dialog class

namespace {

std::function<void(QWidget*)>& HelpHandler()
{
    // Shared by every dialog and empty until SetHelpHandler is called.
    static std::function<void(QWidget*)> handler;
    return handler;
}

struct StandardButton {
    int id;
    tessel::ButtonGlyph glyph;
    const char* keywords;
    const char* caption;
};

// In the order the buttons are treated.
const StandardButton kStandardButtons[] = {
    {CProResize::IDCANCEL, tessel::ButtonGlyph::Cancel, "cancel", "&Отмена"},
    {CProResize::IDOK, tessel::ButtonGlyph::Ok, "ok\tок", "&Ввод"},
    {CProResize::IDHELP, tessel::ButtonGlyph::Help, "help", "&Справка"},
};

} // namespace

// Without a template no controls are built, since Init returns at once on null.
CProResize::CProResize(bool translateCaptions, bool bitmapButtons, QWidget* parent)
    : QDialog(parent), translate_(translateCaptions), bitmaps_(bitmapButtons)
{
    Init(nullptr);
}

CProResize::CProResize(const tessel::DialogTemplate& tmpl, QWidget* parent, bool translateCaptions,
                       bool bitmapButtons)
    : QDialog(parent), translate_(translateCaptions), bitmaps_(bitmapButtons)
{
    Init(&tmpl);
}

// The id is kept even when no template is registered under it, so GetRKey still names the profile
// entry by it.
CProResize::CProResize(int templateId, QWidget* parent, bool translateCaptions, bool bitmapButtons)
    : QDialog(parent), translate_(translateCaptions), bitmaps_(bitmapButtons)
{
    templateId_ = templateId;
    Init(tessel::FindDialogTemplate(templateId));
}

CProResize::~CProResize() = default;

void CProResize::Init(const tessel::DialogTemplate* tmpl)
{
    // Does nothing on null, leaving hasTemplate_ false.
    if (!tmpl) return;
    templateId_ = tmpl->id;
    hasTemplate_ = true;
    tessel::BuildDialog(this, *tmpl);
}

void CProResize::SetHelpHandler(std::function<void(QWidget*)> handler)
{
    HelpHandler() = std::move(handler);
}

std::uint32_t CProResize::GetRKey() const
{
    // Dialogs with a template or a non-zero id use that id as profile key; others use the base
    // key.
    return (hasTemplate_ || templateId_ != 0) ? static_cast<std::uint32_t>(templateId_)
                                                : CProResizeBase::GetRKey();
}

void CProResize::showEvent(QShowEvent* event)
{
    // The base centres a dialog that was not placed; activation then starts
    // from that place.
    QDialog::showEvent(event);
    // Shows from the window system, such as restoring, are skipped; the first non-spontaneous show
    // initialises the dialog once.
    if (!event->spontaneous()) EnsureInitialized();
}

// May be called before the first show; centring first means the engine records the position the
// show would give.
void CProResize::EnsureInitialized()
{
    if (initialized_) return;
    initialized_ = true;
    // Before the first show the dialog is centred here, as showing would do.
    if (!isVisible() && isWindow() && !testAttribute(Qt::WA_Moved)) adjustPosition(parentWidget());
    OnInitDialog();
}

bool CProResize::OnInitDialog()
{
    // The engine is activated before the buttons are retitled and decorated.
    ActivateResize(this);
    PrepareStandardButtons();
    ConnectStandardButtons();
    return true;
}

void CProResize::PrepareStandardButtons()
{
    // Handles each of the three ids that exists as a QPushButton; a missing one is skipped.
    for (const StandardButton& b : kStandardButtons) {
        auto* button = Control<QPushButton>(b.id);
        if (!button) continue;
        const QString caption = tessel::TranslateCaption(button->text(), QString::fromUtf8(b.keywords),
                                                         QString::fromUtf8(b.caption), translate_);
        // The text is set only when it changes.
        if (caption != button->text()) button->setText(caption);
        if (!bitmaps_) continue;
        const QSize before = button->size();
        button->setIcon(tessel::ButtonGlyphIcon(b.glyph));
        button->setIconSize(QSize(12, 13));
        // Only a long caption lets the button grow to fit its picture.
        int width = before.width();
        // Ampersands are not counted: "&Cancel" counts 6 and keeps its width, while a caption of 8
        // or more characters may grow to the button's size hint. The height never changes.
        if (QString(caption).remove(QLatin1Char('&')).size() > 7)
            width = std::max(width, button->sizeHint().width());
        button->resize(width, before.height());
    }
}

void CProResize::ConnectStandardButtons()
{
    // Any button kind is accepted, and clicks go to the virtual OnOK, OnCancel and OnHelp.
    if (auto* ok = Control<QAbstractButton>(IDOK))
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = Control<QAbstractButton>(IDCANCEL))
        connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    if (auto* help = Control<QAbstractButton>(IDHELP))
        connect(help, &QAbstractButton::clicked, this, [this] { OnHelp(); });
}

void CProResize::ShowHelp(QWidget* wnd)
{
    // Without a handler, help does nothing.
    if (HelpHandler()) HelpHandler()(wnd);
}

void CProResize::OnHelp()
{
    ShowHelp(this);
}

void CProResize::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers opens help and is accepted; every other key, Esc and Enter
    // included, gets QDialog's handling.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
