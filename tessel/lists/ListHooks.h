#pragma once
// The places where the lists' dialogs meet the user or the desktop, each
// with a hook for tests: modal dialogs, pop-up menus and opening a file
// with the desktop's program. No test ever waits on a modal loop.
#include <QPoint>
#include <QString>

#include <functional>

class CProResize;
class QAction;
class QMenu;
class QWidget;
class GUICListCtrl;

namespace tessel {

// Runs a dialog of the library modally, under the library's resource
// module. With a responder installed the dialog is initialised and handed
// to it instead; the responder returns the dialog's result (it may press
// the dialog's buttons, which ends it).
int RunModal(CProResize& dialog);

class ScopedModalResponder {
public:
    explicit ScopedModalResponder(std::function<int(CProResize&)> responder);
    ~ScopedModalResponder();
    ScopedModalResponder(const ScopedModalResponder&) = delete;
    ScopedModalResponder& operator=(const ScopedModalResponder&) = delete;

private:
    std::function<int(CProResize&)> previous_;
};

// Shows a pop-up menu at a screen point and returns the chosen action (or
// null). With a responder installed the menu is handed to it instead.
QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos);

class ScopedPopupResponder {
public:
    explicit ScopedPopupResponder(std::function<QAction*(QMenu&)> responder);
    ~ScopedPopupResponder();
    ScopedPopupResponder(const ScopedPopupResponder&) = delete;
    ScopedPopupResponder& operator=(const ScopedPopupResponder&) = delete;

private:
    std::function<QAction*(QMenu&)> previous_;
};

// Opens a file with the desktop's default program for its kind; false when
// none could be started. With an opener installed it is called instead.
bool OpenWithDesktop(const QString& path);

class ScopedFileOpener {
public:
    explicit ScopedFileOpener(std::function<bool(const QString&)> opener);
    ~ScopedFileOpener();
    ScopedFileOpener(const ScopedFileOpener&) = delete;
    ScopedFileOpener& operator=(const ScopedFileOpener&) = delete;

private:
    std::function<bool(const QString&)> previous_;
};

// The error beep of refused actions; counted, so tests can tell.
void ErrorBeep();
int ErrorBeepCount();

// Puts a list in the place a dialog table keeps for it (a placeholder
// control with that identifier): same rectangle, identifier and tab order.
GUICListCtrl* PutListInPlace(QWidget* dialog, int id, unsigned style);

} // namespace tessel
