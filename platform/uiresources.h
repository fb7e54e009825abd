#pragma once
// Menus, icons and texts a module keeps as resources, and pop-up menus.
//
// A module (a library or the program, see resmodule.h) registers its menus
// under a name or a number; loading one builds a fresh QMenu that the caller
// owns, as loading a menu resource gives a new menu each time. A menu
// resource is a menu bar of pop-ups: its sub-menus are the actions that
// carry a menu, counted from 0.
//
//   platform::RegisterMenu(nullptr, platform::ResName(IDR_TRAY), [] {
//       auto* bar = new QMenu;
//       QMenu* popup = bar->addMenu(QStringLiteral("Значок"));
//       popup->addAction(QStringLiteral("Открыть"));
//       return bar;
//   });
//
// Showing a pop-up goes through TrackPopupMenu, which tests replace with
// ScriptedPopupMenus so that no test waits on an open menu.
#include "platform/resmodule.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QIcon;
class QMenu;
class QWidget;

namespace platform {

// A resource name: a text or an integer identifier; the null name is no menu.
class ResName {
public:
    ResName() = default;
    explicit ResName(unsigned id) : id_(id) {}
    explicit ResName(const QString& text) : text_(text) {}
    explicit ResName(const char* text) : text_(QString::fromUtf8(text ? text : "")) {}

    bool IsNull() const { return id_ == 0 && text_.isEmpty(); }
    bool IsId() const { return text_.isEmpty(); }
    unsigned Id() const { return id_; }
    const QString& Text() const { return text_; }
    QString Key() const;  // "#12" or the text
    friend bool operator==(const ResName& a, const ResName& b) { return a.id_ == b.id_ && a.text_ == b.text_; }

private:
    unsigned id_ = 0;
    QString text_;
};

using MenuFactory = std::function<QMenu*()>;

// Registers (or replaces) a menu of a module; a null factory removes it.
void RegisterMenu(ResourceModule module, const ResName& name, MenuFactory factory);
// Icons and texts of a module, under a name or number (texts: a number).
void RegisterIcon(ResourceModule module, const ResName& name, const QIcon& icon);
// False, and `out` untouched, when the module has no such icon.
bool LoadIcon(ResourceModule module, const ResName& name, QIcon* out);
void RegisterString(ResourceModule module, unsigned id, const QString& text);
// The text, cut to `maxChars` characters; false when there is none.
bool LoadString(ResourceModule module, unsigned id, QString* out, int maxChars = 255);

// A new menu built from the registered resource, owned by the caller; null
// when the module has no menu of that name.
QMenu* LoadMenu(ResourceModule module, const ResName& name);
// The n-th sub-menu of a menu resource (actions with a menu, from 0), or null.
QMenu* GetSubMenu(QMenu* menu, int index);

// Alignment of a pop-up around its point.
enum : unsigned {
    TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008,
    TPM_TOPALIGN = 0x0000, TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020,
};
// The top left corner of a pop-up of this size placed at `pt` with `flags`.
QPoint AlignPopup(const QPoint& pt, const QSize& size, unsigned flags);

// Shows the pop-up at `pt` (screen coordinates) and returns when it closes;
// the action the user chose has been triggered and is returned (or null).
QAction* TrackPopupMenu(QMenu* menu, const QPoint& pt, unsigned flags, QWidget* owner);

// While alive, every pop-up is recorded instead of shown and answered from
// the script: the text of the action to choose ("" chooses nothing).
class ScriptedPopupMenus {
public:
    struct Call {
        QStringList actions;  // texts of the pop-up's actions, in order
        QPoint pt;
        unsigned flags = 0;
        QWidget* owner = nullptr;
    };
    explicit ScriptedPopupMenus(QStringList choices = {});
    ~ScriptedPopupMenus();
    ScriptedPopupMenus(const ScriptedPopupMenus&) = delete;
    ScriptedPopupMenus& operator=(const ScriptedPopupMenus&) = delete;

    void push(const QString& choice) { choices_.push_back(choice); }
    const std::vector<Call>& calls() const { return calls_; }
    QAction* answer(QMenu* menu, const QPoint& pt, unsigned flags, QWidget* owner);

private:
    QStringList choices_;
    std::vector<Call> calls_;
    ScriptedPopupMenus* previous_;
};

} // namespace platform
