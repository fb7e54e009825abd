/*
 * Provides the process-wide tray backend: an installed NotifyIconShell if there is one, otherwise
 * a lazily created SystemTrayShell built on QSystemTrayIcon. SystemTrayShell keeps one entry per
 * (window, id) and makes each Qt icon a child of its window. It turns Qt activation reasons into
 * posted messages that carry the callback message. A timer polls availability every two seconds;
 * when the tray reappears, all icons are deleted and every window that ever added one is posted
 * TaskbarCreated so it can add them again through Notify.
 */
#include "platform/notifyshell.h"

#include "platform/winmsg.h"

#include <QApplication>
#include <QHash>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <utility>

namespace platform {
namespace {

// Icons in the system tray, one QSystemTrayIcon each. The tray's
// availability is watched; when it comes back after it had gone, the icons
// it had are forgotten and their windows are told "TaskbarCreated".
class SystemTrayShell : public QObject, public NotifyIconShell {
public:
    SystemTrayShell()
    {
        available_ = QSystemTrayIcon::isSystemTrayAvailable();
        watch_.setInterval(2000);
        connect(&watch_, &QTimer::timeout, this, [this] { CheckAvailability(); });
        watch_.start();
    }

    bool IsAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    bool Notify(unsigned message, const NOTIFYICONDATA& d) override
    {
        const Key key{d.hWnd, d.uID};
        auto it = icons_.find(key);
        // The icon is parented to its window, so destroying the window deletes the icon and the
        // QPointer reads null. Such a stale entry is dropped first, which lets the same key be
        // added again.
        if (it != icons_.end() && !it->second.icon) {  // its window is gone
            icons_.erase(it);
            it = icons_.end();
        }
        switch (message) {
        case NIM_ADD: {
            // Adding fails with no window, for a key already in use, or when no tray exists.
            if (!d.hWnd || it != icons_.end() || !IsAvailable()) return false;
            Entry e;
            e.icon = new QSystemTrayIcon(d.hWnd);
            // windows_ keeps every window that ever added an icon, even after its icons are
            // removed, so each can be told TaskbarCreated. Destroyed windows read as null and are
            // skipped.
            if (std::find(windows_.begin(), windows_.end(), d.hWnd) == windows_.end()) windows_.push_back(d.hWnd);
            it = icons_.emplace(key, e).first;
            Apply(it->second, d, true);
            it->second.icon->show();
            return true;
        }
        case NIM_MODIFY:
            if (it == icons_.end()) return false;
            Apply(it->second, d, false);
            return true;
        case NIM_DELETE:
            if (it == icons_.end()) return false;
            delete it->second.icon.data();
            icons_.erase(it);
            return true;
        default:
            return false;
        }
    }

private:
    using Key = std::pair<QWidget*, unsigned>;
    struct Entry {
        QPointer<QSystemTrayIcon> icon;
        unsigned callback = 0;
    };

    void Apply(Entry& e, const NOTIFYICONDATA& d, bool adding)
    {
        if (d.uFlags & NIF_ICON) e.icon->setIcon(d.hIcon);
        if (d.uFlags & NIF_TIP) e.icon->setToolTip(d.szTip);
        if (d.uFlags & NIF_MESSAGE) e.callback = d.uCallbackMessage;
        if (!adding) return;
        // The handler holds a QPointer so it can notice a destroyed window. It looks the entry up
        // again on every click, so a callback changed later by NIM_MODIFY takes effect and a zero
        // callback posts nothing.
        QPointer<QWidget> window = d.hWnd;
        const unsigned id = d.uID;
        QSystemTrayIcon* icon = e.icon;
        // The icon is the connection context, so the handler is disconnected when the icon is
        // deleted.
        connect(icon, &QSystemTrayIcon::activated, icon, [this, window, id](QSystemTrayIcon::ActivationReason r) {
            auto it = icons_.find(Key{window.data(), id});
            if (!window || it == icons_.end() || !it->second.callback) return;
            const unsigned msg = it->second.callback;
            // wParam carries the icon id and lParam the mouse message. For example, a context
            // click posts the callback twice, with WM_RBUTTONDOWN and then WM_RBUTTONUP.
            auto post = [&](unsigned mouse) { PostMessage(window.data(), msg, id, mouse); };
            switch (r) {
            case QSystemTrayIcon::Trigger:
                post(WM_LBUTTONDOWN);
                post(WM_LBUTTONUP);
                break;
            case QSystemTrayIcon::DoubleClick:
                post(WM_LBUTTONDBLCLK);
                break;
            case QSystemTrayIcon::Context:
                post(WM_RBUTTONDOWN);
                post(WM_RBUTTONUP);
                break;
            default:
                break;
            }
        });
    }

    void CheckAvailability()
    {
        const bool now = IsAvailable();
        // Only a change from unavailable to available acts; the constructor records the starting
        // state, so a tray present at startup triggers nothing.
        const bool cameBack = now && !available_;
        available_ = now;
        if (!cameBack) return;
        // The icons are deleted rather than re-shown, because the windows add them again in answer
        // to TaskbarCreated.
        for (auto& [key, entry] : icons_) delete entry.icon.data();
        icons_.clear();
        const unsigned created = TaskbarCreatedMessage();
        for (const QPointer<QWidget>& w : windows_)
            if (w) PostMessage(w.data(), created, 0, 0);
    }

    std::map<Key, Entry> icons_;
    std::vector<QPointer<QWidget>> windows_;
    QTimer watch_;
    bool available_ = false;
};

std::mutex g_mutex;
NotifyIconShell* g_installed = nullptr;

} // namespace

NotifyIconShell::~NotifyIconShell() = default;

NotifyIconShell* SetNotifyIconShell(NotifyIconShell* shell)
{
    // Returns the previous shell so the caller can reinstate it later; the caller keeps ownership
    // of both.
    std::lock_guard lock(g_mutex);
    NotifyIconShell* before = g_installed;
    g_installed = shell;
    return before;
}

NotifyIconShell& CurrentNotifyIconShell()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_installed) return *g_installed;
    }
    // Created on first need and never deleted; it is used whenever no shell is installed.
    static SystemTrayShell* system = new SystemTrayShell;  // lives with the process
    return *system;
}

unsigned TaskbarCreatedMessage()
{
    // Registered once, on the first call; every later call returns the same id.
    static const unsigned id = RegisterWindowMessage(QStringLiteral("TaskbarCreated"));
    return id;
}

} // namespace platform
