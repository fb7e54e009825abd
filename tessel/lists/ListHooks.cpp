/*
 * Routes the library's modal dialogs, pop-up menus and desktop file opening through replaceable
 * functions kept in function-local statics, so a test can answer them instead of the user. Each
 * Scoped* object moves the current function out, installs its own and puts the old one back on
 * destruction, so scopes nest in stack order. The file also counts error beeps and swaps a
 * dialog's placeholder control for a list.
 */
#include "tessel/lists/ListHooks.h"

#include "tessel/layout/ProResize.h"
#include "tessel/lists/ListCtrl.h"

#include <QApplication>
#include <atomic>
#include "tessel/support/Locks.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace tessel {
namespace {

// As a function-local static, the hook exists from its first use, whatever order other statics are
// initialised in.
std::function<int(CProResize&)>& ModalResponder()
{
    static std::function<int(CProResize&)> f;
    return f;
}

std::function<QAction*(QMenu&)>& PopupResponder()
{
    static std::function<QAction*(QMenu&)> f;
    return f;
}

std::function<bool(const QString&)>& FileOpener()
{
    static std::function<bool(const QString&)> f;
    return f;
}

} // namespace

int RunModal(CProResize& dialog)
{
    GUICResourceSwitcher resources(kTesselResourceModule);
    if (ModalResponder()) {
        // The dialog is initialised first so the responder finds its controls in place, as it
        // would once the dialog was shown.
        dialog.EnsureInitialized();
        return ModalResponder()(dialog);
    }
    return dialog.DoModal();
}

// The current responder is moved into previous_ before the new one is installed. The destructor
// moves it back, so leaving the last scope restores an empty responder and plain modal running.
ScopedModalResponder::ScopedModalResponder(std::function<int(CProResize&)> responder)
    : previous_(std::move(ModalResponder()))
{
    ModalResponder() = std::move(responder);
}

ScopedModalResponder::~ScopedModalResponder()
{
    ModalResponder() = std::move(previous_);
}

QAction* ExecPopupMenu(QMenu& menu, const QPoint& globalPos)
{
    if (PopupResponder()) return PopupResponder()(menu);
    return menu.exec(globalPos);
}

ScopedPopupResponder::ScopedPopupResponder(std::function<QAction*(QMenu&)> responder)
    : previous_(std::move(PopupResponder()))
{
    PopupResponder() = std::move(responder);
}

ScopedPopupResponder::~ScopedPopupResponder()
{
    PopupResponder() = std::move(previous_);
}

bool OpenWithDesktop(const QString& path)
{
    if (FileOpener()) return FileOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

ScopedFileOpener::ScopedFileOpener(std::function<bool(const QString&)> opener)
    : previous_(std::move(FileOpener()))
{
    FileOpener() = std::move(opener);
}

ScopedFileOpener::~ScopedFileOpener()
{
    FileOpener() = std::move(previous_);
}

namespace {
// Atomic, so beeps from any thread are counted without a lock.
std::atomic<int> g_beeps{0};
}

void ErrorBeep()
{
    ++g_beeps;
    QApplication::beep();
}

int ErrorBeepCount()
{
    return g_beeps.load();
}

GUICListCtrl* PutListInPlace(QWidget* dialog, int id, unsigned style)
{
    QWidget* place = FindControl(dialog, id);
    auto* list = new GUICListCtrl(dialog, style);
    // With no placeholder, the new list only gets the identifier and keeps its default geometry.
    if (!place) {
        SetControlId(list, id);
        return list;
    }
    // The list takes the placeholder's rectangle. The placeholder's identifier is cleared before
    // the list takes it, so the two never share it. The tab order is set while the placeholder
    // still exists, which puts the list into its place in the chain before the placeholder is
    // deleted.
    list->setGeometry(place->geometry());
    SetControlId(place, 0);
    SetControlId(list, id);
    QWidget::setTabOrder(place, list);
    delete place;
    return list;
}

} // namespace tessel
