/*
 * Keeps process-wide tables of menu factories, icons and strings, each keyed by the module and the
 * resource key joined with '|', all behind one mutex. Loading is a lookup under that key, and a
 * menu is built by calling its factory after the lock is released. Pop-ups go through
 * TrackPopupMenu, which hands them to the innermost live ScriptedPopupMenus instead of showing
 * them. Those objects form a stack through previous_, so they must be destroyed in the reverse
 * order of their creation.
 */
#include "platform/uiresources.h"

#include <QIcon>

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <string>

namespace platform {
namespace {

std::mutex g_mutex;
QHash<QString, MenuFactory>& Menus()
{
    static QHash<QString, MenuFactory> menus;
    return menus;
}

QString FullKey(ResourceModule module, const ResName& name)
{
    // A null module gives an empty prefix: a null module with id 12 gives the key "|#12".
    return QString::fromUtf8(module ? module : "") + QLatin1Char('|') + name.Key();
}

QHash<QString, QIcon>& Icons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

QHash<QString, QString>& Strings()
{
    static QHash<QString, QString> strings;
    return strings;
}

ScriptedPopupMenus* g_script = nullptr;

} // namespace

QString ResName::Key() const
{
    // An id name becomes "#" and the number (12 gives "#12"); a text name is used as it stands.
    return IsId() ? QStringLiteral("#%1").arg(id_) : text_;
}

void RegisterMenu(ResourceModule module, const ResName& name, MenuFactory factory)
{
    std::lock_guard lock(g_mutex);
    if (factory)
        Menus().insert(FullKey(module, name), std::move(factory));
    else
        Menus().remove(FullKey(module, name));
}

void RegisterIcon(ResourceModule module, const ResName& name, const QIcon& icon)
{
    std::lock_guard lock(g_mutex);
    // A null icon erases the entry, as a null factory does for menus.
    if (icon.isNull())
        Icons().remove(FullKey(module, name));
    else
        Icons().insert(FullKey(module, name), icon);
}

bool LoadIcon(ResourceModule module, const ResName& name, QIcon* out)
{
    if (name.IsNull()) return false;
    std::lock_guard lock(g_mutex);
    auto it = Icons().constFind(FullKey(module, name));
    if (it == Icons().constEnd()) return false;
    if (out) *out = *it;
    return true;
}

void RegisterString(ResourceModule module, unsigned id, const QString& text)
{
    std::lock_guard lock(g_mutex);
    Strings().insert(FullKey(module, ResName(id)), text);
}

bool LoadString(ResourceModule module, unsigned id, QString* out, int maxChars)
{
    std::lock_guard lock(g_mutex);
    auto it = Strings().constFind(FullKey(module, ResName(id)));
    if (it == Strings().constEnd()) return false;
    // A negative maxChars counts as 0: the text comes back empty, yet the result is still true.
    if (out) *out = it->left(std::max(0, maxChars));
    return true;
}

QMenu* LoadMenu(ResourceModule module, const ResName& name)
{
    if (name.IsNull()) return nullptr;
    MenuFactory factory;
    {
        std::lock_guard lock(g_mutex);
        auto it = Menus().constFind(FullKey(module, name));
        if (it == Menus().constEnd()) return nullptr;
        // The factory is copied and called only after the lock is released, so a factory may
        // itself register or load resources without blocking on g_mutex.
        factory = *it;
    }
    return factory ? factory() : nullptr;
}

QMenu* GetSubMenu(QMenu* menu, int index)
{
    if (!menu || index < 0) return nullptr;
    int n = 0;
    // Only actions that carry a sub-menu are counted, so index 1 is the second sub-menu wherever
    // it stands among plain actions and separators.
    for (QAction* a : menu->actions())
        if (a->menu()) {
            if (n == index) return a->menu();
            ++n;
        }
    return nullptr;
}

QPoint AlignPopup(const QPoint& pt, const QSize& size, unsigned flags)
{
    QPoint p = pt;
    // Right alignment wins when both horizontal flags are set. Example: width 100 at x 500 with
    // TPM_CENTERALIGN gives x 450.
    if (flags & TPM_RIGHTALIGN)
        p.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN)
        p.rx() -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
        p.ry() -= size.height();
    else if (flags & TPM_VCENTERALIGN)
        p.ry() -= size.height() / 2;
    return p;
}

QAction* TrackPopupMenu(QMenu* menu, const QPoint& pt, unsigned flags, QWidget* owner)
{
    if (!menu) return nullptr;
    // While a script is alive, the menu is never shown and its size is never asked for.
    if (g_script) return g_script->answer(menu, pt, flags, owner);
    return menu->exec(AlignPopup(pt, menu->sizeHint(), flags));
}

ScriptedPopupMenus::ScriptedPopupMenus(QStringList choices) : choices_(std::move(choices)), previous_(g_script)
{
    g_script = this;
}

ScriptedPopupMenus::~ScriptedPopupMenus()
{
    g_script = previous_;
}

QAction* ScriptedPopupMenus::answer(QMenu* menu, const QPoint& pt, unsigned flags, QWidget* owner)
{
    Call call;
    for (QAction* a : menu->actions()) call.actions << a->text();
    call.pt = pt;
    call.flags = flags;
    call.owner = owner;
    calls_.push_back(call);
    // Once the script runs out, each further pop-up gets an empty choice and so selects nothing,
    // but it is still recorded in calls_.
    const QString choice = choices_.isEmpty() ? QString() : choices_.takeFirst();
    if (choice.isEmpty()) return nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == choice && a->isEnabled()) {
            a->trigger();
            return a;
        }
    return nullptr;
}

} // namespace platform
