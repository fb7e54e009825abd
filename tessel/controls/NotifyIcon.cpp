/*
 * Keeps one notification-area icon in step with platform::CurrentNotifyIconShell(). Each call
 * builds a NOTIFYICONDATA record from the window, the identifier and an optional icon and tip. The
 * added flag records whether the shell holds the icon: it picks between add and modify and blocks
 * SetWnd and SetID. The icon and tip stay on the object, so Restore can add them again when a new
 * taskbar is announced. Messages arrive through the event filter InstallDispatcher sets up. Right
 * button up opens a resource menu, and CNotifyIconEx routes other mouse notices to handler
 * functions.
 */
#include "tessel/controls/NotifyIcon.h"

#include "platform/notifyshell.h"
#include "platform/winmsg.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>

namespace {

// Tips are kept up to 255 characters, but the record sent to the shell carries at most 63.
constexpr int kTipChars = 255;      // the tip kept
constexpr int kShownTipChars = 63;  // the tip the notification area shows

// Hands a window's events to its icon.
class NotifyDispatcher : public QObject {
public:
    // Parented to the window, so the window deletes it with itself.
    NotifyDispatcher(CNotifyIcon* icon, QWidget* window) : QObject(window), icon_(icon), window_(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == window_) icon_->Dispatch(window_, e);
        // Always false, so the window still handles every event itself.
        return false;
    }

private:
    CNotifyIcon* icon_;
    QWidget* window_;
};

bool IsAncestor(const QObject* ancestor, const QObject* o)
{
    // The walk starts at o itself, so an object counts as its own ancestor.
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

} // namespace

unsigned CNotifyIcon::DefMessageID()
{
    // Registered once, on the first call, and shared by every icon.
    static const unsigned id = platform::RegisterWindowMessage(QStringLiteral("CNotifyIcon_regMsg"));
    return id;
}

CNotifyIcon::CNotifyIcon(QWidget* w) : callbackMessage(DefMessageID()), window(w) {}

CNotifyIcon::CNotifyIcon(QWidget* w, unsigned i, unsigned message, platform::ResourceModule module,
                         const QString& tipText)
    : callbackMessage(message ? message : DefMessageID()), window(w), id(i)
{
    // The menu takes the same identifier as the icon.
    SetMenu(module, i);
    QString useTip = tipText;
    // Only a null tip falls back to the string resource with the icon's id; an empty one is used
    // as it is.
    if (useTip.isNull()) {
        QString text;
        if (platform::LoadString(menuModule, i, &text, kTipChars)) {
            StoreTip(text);
            useTip = tip;
        }
    }
    added = Add(menuModule, platform::ResName(i), useTip);
}

CNotifyIcon::CNotifyIcon(QWidget* w, unsigned i, platform::ResourceModule module, const QString& iconName,
                         const QString& tipText, const QString& menu, unsigned message)
    : callbackMessage(message ? message : DefMessageID()), window(w), id(i)
{
    if (!menu.isEmpty()) SetMenu(module, menu);
    if (!tipText.isNull()) StoreTip(tipText);
    added = Add(module, platform::ResName(iconName), tipText);
}

CNotifyIcon::CNotifyIcon(QWidget* w, unsigned i, platform::ResourceModule module, unsigned iconId,
                         const QString& tipText, unsigned menuId, unsigned message)
    : callbackMessage(message ? message : DefMessageID()), window(w), id(i)
{
    if (menuId != 0) SetMenu(module, menuId);
    if (!tipText.isNull()) StoreTip(tipText);
    added = Add(module, platform::ResName(iconId), tipText);
}

CNotifyIcon::~CNotifyIcon()
{
    // The dispatcher goes first so no event reaches the icon while it is torn down; the QPointer
    // is null if the window already deleted it.
    delete dispatcher_.data();
    hasIcon = false;
    icon = QIcon();
    Remove();
}

void CNotifyIcon::StoreTip(const QString& text)
{
    tip = text.left(kTipChars);
    hasTip = true;
}

// The record for the shell: window, identifier, and the icon and the tip
// when given (the tip is also kept).
platform::NOTIFYICONDATA CNotifyIcon::Record(unsigned flags, const QIcon* ic, const QString& tipText)
{
    platform::NOTIFYICONDATA d;
    d.hWnd = window.data();
    d.uID = id;
    d.uFlags = flags;
    // Icon and tip flags are set only for the parts passed, so a record may carry just the window
    // and identifier.
    if (ic) {
        d.uFlags |= platform::NIF_ICON;
        d.hIcon = *ic;
    }
    if (!tipText.isNull()) {
        d.uFlags |= platform::NIF_TIP;
        d.szTip = tipText.left(kShownTipChars);
        StoreTip(tipText);
    }
    return d;
}

bool CNotifyIcon::LoadIconResource(platform::ResourceModule module, const platform::ResName& iconName)
{
    // The old icon goes first, whether or not the new one loads.
    hasIcon = false;
    icon = QIcon();
    QIcon loaded;
    // Loaded into a local, so on failure the icon stays empty.
    if (!platform::LoadIcon(module, iconName, &loaded)) return false;
    icon = loaded;
    hasIcon = true;
    return true;
}

bool CNotifyIcon::Add(const QIcon* ic, const QString& tipText)
{
    // Without a window nothing is sent and added is left as it was.
    if (!window) return false;
    platform::NOTIFYICONDATA d = Record(platform::NIF_MESSAGE, ic, tipText);
    d.uCallbackMessage = callbackMessage;
    added = platform::CurrentNotifyIconShell().Notify(platform::NIM_ADD, d);
    return added;
}

bool CNotifyIcon::Add(platform::ResourceModule module, const platform::ResName& iconName, const QString& tipText)
{
    if (!LoadIconResource(module, iconName)) return false;
    if (!tipText.isNull()) StoreTip(tipText);
    if (!window) return false;
    // A null tip falls back to the stored one when there is one.
    const QString useTip = tipText.isNull() && hasTip ? tip : tipText;
    added = Add(&icon, useTip);
    return added;
}

bool CNotifyIcon::ModifyIcon(const QIcon* ic, const QString& tipText)
{
    // An icon the shell does not hold is added instead, with its callback message.
    if (!added) return Add(ic, tipText);
    // A failed modify clears added, so the next ModifyIcon tries an add.
    added = platform::CurrentNotifyIconShell().Notify(platform::NIM_MODIFY, Record(0, ic, tipText));
    return added;
}

bool CNotifyIcon::ModifyFrom(platform::ResourceModule module, const platform::ResName& iconName, const QString& tipText)
{
    if (!LoadIconResource(module, iconName)) return false;
    QString useTip = tipText;
    if (!tipText.isNull())
        StoreTip(tipText);
    else if (hasTip)
        useTip = tip;
    return ModifyIcon(&icon, useTip);
}

bool CNotifyIcon::Modify(platform::ResourceModule module, const QString& iconName, const QString& tipText)
{
    return ModifyFrom(module, platform::ResName(iconName), tipText);
}

bool CNotifyIcon::Modify(platform::ResourceModule module, unsigned iconId, const QString& tipText)
{
    return ModifyFrom(module, platform::ResName(iconId), tipText);
}

bool CNotifyIcon::SetTip(const QString& text)
{
    // A null text would mean "no tip"; setting a tip always gives one.
    return ModifyIcon(nullptr, text.isNull() ? QString(QLatin1String("")) : text);
}

bool CNotifyIcon::SetTip(platform::ResourceModule module, unsigned stringId)
{
    QString text;
    if (!platform::LoadString(module, stringId, &text, kTipChars)) return false;
    return SetTip(text);
}

bool CNotifyIcon::SetWnd(QWidget* w)
{
    // Window and identifier are the shell's key for the icon, so they change only while it is not
    // added.
    if (added || !w) return false;
    window = w;
    return true;
}

bool CNotifyIcon::SetID(unsigned i)
{
    if (added) return false;
    id = i;
    return true;
}

void CNotifyIcon::SetMenu(platform::ResourceModule module, const QString& name)
{
    menuModule = module;  // null is the program's own module
    menuName = name.isEmpty() ? platform::ResName() : platform::ResName(name);
}

void CNotifyIcon::SetMenu(platform::ResourceModule module, unsigned menuId)
{
    menuModule = module;
    menuName = platform::ResName(menuId);
}

bool CNotifyIcon::Remove()
{
    // The record names only window and identifier.
    const bool removed = platform::CurrentNotifyIconShell().Notify(platform::NIM_DELETE, Record(0, nullptr, QString()));
    // An icon that was not there stays "not added".
    added = added && !removed;
    return removed;
}

bool CNotifyIcon::Restore()
{
    // Without a loaded icon there is nothing to restore.
    if (!hasIcon) return false;
    return Add(&icon, hasTip ? tip : QString());
}

void CNotifyIcon::Dispatch(QWidget* w, unsigned message, quintptr wParam, qintptr lParam)
{
    // A new taskbar has lost every icon; one that was added is added again, and Add resets added
    // from the result.
    if (message == platform::TaskbarCreatedMessage()) {
        if (added) Restore();
        return;
    }
    // Only a right-button-up for this icon on its own window opens a menu; onRightClick, when set,
    // replaces the built-in menu.
    if (w && w == window && message == callbackMessage && wParam == id && lParam == platform::WM_RBUTTONUP) {
        if (onRightClick)
            onRightClick(w, id);
        else
            OnNIContextMenu(w, id);
    }
}

bool CNotifyIcon::Dispatch(QWidget* w, QEvent* event)
{
    auto* m = platform::MessageEvent::From(event);
    if (!m) return false;
    const unsigned message = m->message();
    // Other messages return false and go on to the window.
    if (message != callbackMessage && message != platform::TaskbarCreatedMessage()) return false;
    Dispatch(w, message, m->wParam(), m->lParam());
    return true;
}

void CNotifyIcon::InstallDispatcher()
{
    // A previous dispatcher is deleted, so events are not handled twice.
    delete dispatcher_.data();
    if (window) dispatcher_ = new NotifyDispatcher(this, window.data());
}

void CNotifyIcon::OnNIContextMenu(QWidget* w, unsigned i)
{
    if (menuName.IsNull()) return;
    // The cursor position is read before the callback runs.
    const QPoint cursor = QCursor::pos();
    QMenu* loaded = platform::LoadMenu(menuModule, menuName);
    if (!loaded) return;
    QMenu* menu = loaded;
    unsigned flags = platform::TPM_CENTERALIGN | platform::TPM_BOTTOMALIGN;
    int index = 0;
    QPointer<QMenu> guardLoaded = loaded;
    bool show = true;
    // The callback may replace the menu, the flags and the sub-menu index, and may veto showing.
    if (onContextMenu) show = onContextMenu(w, i, &menu, &flags, &index);
    // The icon owns the menu it ends with; the one it loaded goes too unless
    // the new one lives inside it.
    QPointer<QMenu> guardMenu = menu;
    if (show && menu) {
        if (QMenu* sub = platform::GetSubMenu(menu, index)) platform::TrackPopupMenu(sub, cursor, flags, w);
    }
    // QPointers guard against the callback having deleted either menu; the loaded one is spared
    // when it is the final menu or its ancestor, since deleting a parent QObject deletes its
    // children.
    if (guardLoaded && guardLoaded != guardMenu && !(guardMenu && IsAncestor(guardLoaded, guardMenu)))
        delete guardLoaded.data();
    delete guardMenu.data();
}

// ------------------------------------------------------------------- Ex

CNotifyIconEx::CNotifyIconEx(QWidget* w, unsigned i, unsigned message, platform::ResourceModule module,
                             const QString& tipText)
    : CNotifyIcon(w, i, message, module, tipText)
{
}

CNotifyIconEx::CNotifyIconEx(QWidget* w, unsigned i, platform::ResourceModule module, const QString& iconName,
                             const QString& tipText, const QString& menu, unsigned message)
    : CNotifyIcon(w, i, module, iconName, tipText, menu, message)
{
}

CNotifyIconEx::CNotifyIconEx(QWidget* w, unsigned i, platform::ResourceModule module, unsigned iconId,
                             const QString& tipText, unsigned menuId, unsigned message)
    : CNotifyIcon(w, i, module, iconId, tipText, menuId, message)
{
}

void CNotifyIconEx::Dispatch(QWidget* w, unsigned message, quintptr wParam, qintptr lParam)
{
    // The base handles taskbar restarts and right-button-up first; right-button-up has no case
    // below, so it reaches only the base.
    CNotifyIcon::Dispatch(w, message, wParam, lParam);
    if (!w || w != window || message != callbackMessage || wParam != id) return;
    const HandlerFn* h = nullptr;
    switch (static_cast<unsigned>(lParam)) {
    case platform::WM_MOUSEMOVE: h = &onMouseMove; break;
    case platform::WM_LBUTTONDOWN: h = &onLButtonDown; break;
    case platform::WM_LBUTTONUP: h = &onLButtonUp; break;
    case platform::WM_LBUTTONDBLCLK: h = &onLButtonDblClk; break;
    case platform::WM_RBUTTONDOWN: h = &onRButtonDown; break;
    case platform::WM_RBUTTONDBLCLK: h = &onRButtonDblClk; break;
    default: break;
    }
    // An unset handler does nothing.
    if (h && *h) (*h)(w, id);
}
