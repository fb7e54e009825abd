#pragma once
// CNotifyIcon: one icon of a window in the desktop's notification area
// (platform/notifyshell.h), with its tool tip, a context menu from the
// host's resources on a right-button release, and the icon put back when
// the notification area comes back (the panel restarted). CNotifyIconEx adds
// handlers for the other mouse actions.
//
// The classes are plain objects: the owning window hands its messages to
// Dispatch, from its event() or through InstallDispatcher():
//
//   CNotifyIconEx tray(window, IDI_TRAY, nullptr, IDI_TRAY, QStringLiteral("Конвертер"), IDR_TRAYMENU);
//   tray.onLButtonDblClk = [](QWidget* w, unsigned) { w->showNormal(); };
//   tray.InstallDispatcher();
//
// Mouse actions arrive at the window as the callback message: a
// platform::MessageEvent with wParam the icon's identifier and lParam the
// mouse message (platform::WM_LBUTTONUP, ...).
#include "platform/notifyshell.h"
#include "platform/resmodule.h"
#include "platform/uiresources.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QEvent;
class QMenu;

class CNotifyIcon {
public:
    using HandlerFn = std::function<void(QWidget* window, unsigned id)>;
    // May change the menu (the icon then owns the new one), its flags and the
    // sub-menu index before the menu shows, or decline it by returning false.
    using ContextMenuFn =
        std::function<bool(QWidget* window, unsigned id, QMenu** menu, unsigned* flags, int* subMenu)>;

    // The message "CNotifyIcon_regMsg": the callback message when none is given.
    static unsigned DefMessageID();

    explicit CNotifyIcon(QWidget* window);
    // One resource number names the icon, the context menu and the tip (a
    // text resource, used when no tip is given).
    CNotifyIcon(QWidget* window, unsigned id, unsigned message, platform::ResourceModule module,
                const QString& tip = QString());
    CNotifyIcon(QWidget* window, unsigned id, platform::ResourceModule module, const QString& iconName,
                const QString& tip = QString(), const QString& menuName = QString(), unsigned message = 0);
    CNotifyIcon(QWidget* window, unsigned id, platform::ResourceModule module, unsigned iconId,
                const QString& tip = QString(), unsigned menuId = 0, unsigned message = 0);
    virtual ~CNotifyIcon();
    CNotifyIcon(const CNotifyIcon&) = delete;
    CNotifyIcon& operator=(const CNotifyIcon&) = delete;

    bool SetWnd(QWidget* w);
    bool SetID(unsigned id);
    void SetMenu(platform::ResourceModule module, const QString& name);
    void SetMenu(platform::ResourceModule module, unsigned menuId);
    bool IsAdded() const { return added; }
    bool Remove();
    bool Restore();
    bool Modify(platform::ResourceModule module, const QString& iconName, const QString& tip = QString());
    bool Modify(platform::ResourceModule module, unsigned iconId, const QString& tip = QString());
    bool SetTip(const QString& text);
    bool SetTip(platform::ResourceModule module, unsigned stringId);

    // The window's messages: the callback message and "TaskbarCreated".
    virtual void Dispatch(QWidget* window, unsigned message, quintptr wParam, qintptr lParam);
    // The same for an event the window received; true when it was one of
    // this icon's messages.
    bool Dispatch(QWidget* window, QEvent* event);
    // Watches the window's events and dispatches them, for hosts that do
    // not route their events themselves.
    void InstallDispatcher();

    // What the icon holds, for hosts and tests.
    QWidget* Window() const { return window.data(); }
    unsigned Id() const { return id; }
    unsigned CallbackMessage() const { return callbackMessage; }
    const QString& Tip() const { return tip; }
    bool HasTip() const { return hasTip; }
    bool HasIcon() const { return hasIcon; }
    const platform::ResName& MenuName() const { return menuName; }

    unsigned callbackMessage = 0;
    HandlerFn onRightClick;
    ContextMenuFn onContextMenu;

protected:
    virtual void OnNIContextMenu(QWidget* window, unsigned id);

    QPointer<QWidget> window;
    unsigned id = 0;
    QIcon icon;
    bool hasIcon = false;
    QString tip;           // at most 255 characters
    bool hasTip = false;   // the tip buffer exists
    platform::ResourceModule menuModule = nullptr;
    platform::ResName menuName;
    bool added = false;

private:
    bool Add(const QIcon* icon, const QString& tip);
    bool Add(platform::ResourceModule module, const platform::ResName& iconName, const QString& tip);
    bool ModifyIcon(const QIcon* icon, const QString& tip);
    bool ModifyFrom(platform::ResourceModule module, const platform::ResName& iconName, const QString& tip);
    void StoreTip(const QString& text);
    platform::NOTIFYICONDATA Record(unsigned flags, const QIcon* icon, const QString& tip);
    bool LoadIconResource(platform::ResourceModule module, const platform::ResName& iconName);

    QPointer<QObject> dispatcher_;
};

class CNotifyIconEx : public CNotifyIcon {
public:
    CNotifyIconEx(QWidget* window, unsigned id, unsigned message, platform::ResourceModule module,
                  const QString& tip = QString());
    CNotifyIconEx(QWidget* window, unsigned id, platform::ResourceModule module, const QString& iconName,
                  const QString& tip = QString(), const QString& menuName = QString(), unsigned message = 0);
    CNotifyIconEx(QWidget* window, unsigned id, platform::ResourceModule module, unsigned iconId,
                  const QString& tip = QString(), unsigned menuId = 0, unsigned message = 0);

    using CNotifyIcon::Dispatch;
    void Dispatch(QWidget* window, unsigned message, quintptr wParam, qintptr lParam) override;

    HandlerFn onLButtonDown;
    HandlerFn onLButtonUp;
    HandlerFn onLButtonDblClk;
    HandlerFn onRButtonDown;
    HandlerFn onRButtonDblClk;
    HandlerFn onMouseMove;
};
