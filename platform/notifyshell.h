#pragma once
// The desktop's notification area (system tray) as the suite's classes use
// it: icons added, changed and removed by (window, identifier), mouse
// actions on an icon delivered to its window as the callback message (a
// MessageEvent, wParam the identifier, lParam the mouse message such as
// WM_RBUTTONUP), and the message "TaskbarCreated" sent to those windows when
// the notification area comes back after it had gone (the panel restarted),
// so that they put their icons back.
//
// The system's realisation is QSystemTrayIcon; tests install a double.
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace platform {

enum : unsigned { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
enum : unsigned { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };

struct NOTIFYICONDATA {
    std::uint32_t cbSize = 488;
    QWidget* hWnd = nullptr;
    unsigned uID = 0;
    unsigned uFlags = 0;
    unsigned uCallbackMessage = 0;
    QIcon hIcon;
    QString szTip;  // at most 63 characters
};

class NotifyIconShell {
public:
    virtual ~NotifyIconShell();
    // NIM_ADD, NIM_MODIFY or NIM_DELETE; true when the shell did it.
    virtual bool Notify(unsigned message, const NOTIFYICONDATA& data) = 0;
    // Whether a notification area exists right now.
    virtual bool IsAvailable() const = 0;
};

// The shell in use: an installed one, else the system's tray.
NotifyIconShell& CurrentNotifyIconShell();
// Installs a shell (not owned) for the whole process; null restores the
// system's. Returns the one installed before.
NotifyIconShell* SetNotifyIconShell(NotifyIconShell* shell);

// The registered message "TaskbarCreated".
unsigned TaskbarCreatedMessage();

} // namespace platform
