// The notification-area icon against a double of the notification area.
#include "tessel/controls/NotifyIcon.h"

#include "platform/notifyshell.h"
#include "platform/uiresources.h"
#include "platform/winmsg.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <map>

namespace {

// The notification area as the tests see it: what it shows, every call,
// and a switch for its presence.
class FakeTray : public platform::NotifyIconShell {
public:
    // What the fake keeps for each added icon: icon and tip are filled only when their NIF flag
    // was set, and the callback message is kept from the add, so tests read the visible state
    // rather than the call log.
    struct Shown {
        QIcon icon;
        QString tip;
        unsigned callback = 0;
    };
    // One entry per Notify call, recorded whether or not the call succeeds, so tests can check the
    // message and flag combination the icon sent.
    struct Call {
        unsigned message;
        unsigned flags;
        unsigned id;
        QString tip;
    };

    // Checked only in the NIM_ADD case: when false, adds are refused while modify and delete still
    // act on entries already present.
    bool available = true;
    // Keyed by window and identifier, so a second add under the same pair fails like a duplicate.
    std::map<std::pair<QWidget*, unsigned>, Shown> icons;
    std::vector<Call> calls;

    bool IsAvailable() const override { return available; }
    // Records the call first, then applies it. Add fails without a window, when unavailable or on
    // a duplicate key; modify and delete fail when the key is absent; any other message returns
    // false.
    bool Notify(unsigned message, const platform::NOTIFYICONDATA& d) override
    {
        calls.push_back({message, d.uFlags, d.uID, d.szTip});
        const auto key = std::make_pair(d.hWnd, d.uID);
        auto it = icons.find(key);
        switch (message) {
        case platform::NIM_ADD:
            if (!available || !d.hWnd || it != icons.end()) return false;
            // Fields whose flag is clear are stored empty, e.g. an add with NIF_MESSAGE | NIF_TIP
            // keeps an empty icon and the tip.
            icons[key] = Shown{d.uFlags & platform::NIF_ICON ? d.hIcon : QIcon(),
                               d.uFlags & platform::NIF_TIP ? d.szTip : QString(), d.uCallbackMessage};
            return true;
        case platform::NIM_MODIFY:
            if (it == icons.end()) return false;
            if (d.uFlags & platform::NIF_ICON) it->second.icon = d.hIcon;
            if (d.uFlags & platform::NIF_TIP) it->second.tip = d.szTip;
            return true;
        case platform::NIM_DELETE:
            if (it == icons.end()) return false;
            icons.erase(it);
            return true;
        }
        return false;
    }
    // The panel restarts: every icon is gone, the windows are told.
    void Restart(QWidget* window)
    {
        // Cleared before the message is sent, so only icons that add themselves again reappear;
        // availability is switched back on so those adds can succeed.
        icons.clear();
        available = true;
        platform::MessageEvent created(platform::TaskbarCreatedMessage(), 0, 0);
        // sendEvent delivers synchronously, so every installed dispatcher has reacted by the time
        // Restart returns.
        QCoreApplication::sendEvent(window, &created);
    }
};

// A solid 16x16 colour, so a test can tell which registered icon is shown by reading one pixel.
QIcon Dot(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

const char* const kModule = "notify-test";
// IDI_TRAY and IDR_TRAY share 301, so one number finds the icon, the tip string and the menu
// registered in SetUp; 9999 and 4242, used below, are registered under nothing.
constexpr unsigned IDI_TRAY = 301, IDI_BUSY = 302, IDR_TRAY = 301, IDS_OTHER = 305;

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = platform::SetNotifyIconShell(&tray);
        platform::RegisterIcon(kModule, platform::ResName(IDI_TRAY), Dot(Qt::green));
        platform::RegisterIcon(kModule, platform::ResName(IDI_BUSY), Dot(Qt::red));
        platform::RegisterIcon(kModule, platform::ResName("Busy"), Dot(Qt::yellow));
        platform::RegisterString(kModule, IDR_TRAY, QString::fromUtf8("Конвертер ЗЕНТ 6"));
        platform::RegisterString(kModule, IDS_OTHER, QString::fromUtf8("Идёт расчёт"));
        // The menu bar holds two popups, which the tests reach as sub-menu 0 (Открыть, Выход) and
        // sub-menu 1 (О программе).
        platform::RegisterMenu(kModule, platform::ResName(IDR_TRAY), [] {
            auto* bar = new QMenu;
            QMenu* popup = bar->addMenu(QStringLiteral("Значок"));
            popup->addAction(QString::fromUtf8("Открыть"));
            popup->addAction(QString::fromUtf8("Выход"));
            QMenu* second = bar->addMenu(QStringLiteral("Другое"));
            second->addAction(QString::fromUtf8("О программе"));
            return bar;
        });
    }
    void TearDown() override { platform::SetNotifyIconShell(previous); }

    // A mouse action on the icon, as the notification area reports it.
    static void Mouse(CNotifyIcon& icon, unsigned mouse, unsigned id)
    {
        // wParam carries the icon identifier and lParam the mouse message, the two values the
        // dispatch filters on.
        platform::MessageEvent e(icon.CallbackMessage(), id, mouse);
        icon.Dispatch(icon.Window(), &e);
    }

    // operator[] inserts an empty entry when the key is missing, so an absent icon reads as an
    // empty tip and also adds to tray.icons.
    FakeTray::Shown& Shown(unsigned id) { return tray.icons[std::make_pair(&window, id)]; }

    FakeTray tray;
    platform::NotifyIconShell* previous = nullptr;
    QWidget window;
};

TEST_F(NotifyIconTest, AddModifyDeleteSequence)
{
    {
        // A menu identifier with no separate icon: the test expects a single NIM_ADD carrying
        // message, icon and tip, and the default callback message.
        CNotifyIcon icon(&window, IDR_TRAY, 0, kModule);
        // One number names icon, menu and tip.
        EXPECT_TRUE(icon.IsAdded());
        EXPECT_EQ(icon.CallbackMessage(), CNotifyIcon::DefMessageID());
        ASSERT_EQ(tray.calls.size(), 1u);
        EXPECT_EQ(tray.calls[0].message, platform::NIM_ADD);
        EXPECT_EQ(tray.calls[0].flags, platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP);
        EXPECT_EQ(Shown(IDR_TRAY).tip, QString::fromUtf8("Конвертер ЗЕНТ 6"));
        EXPECT_EQ(icon.MenuName(), platform::ResName(IDR_TRAY));

        // A new icon keeps the tip.
        EXPECT_TRUE(icon.Modify(kModule, IDI_BUSY));
        EXPECT_EQ(tray.calls.back().message, platform::NIM_MODIFY);
        // The tip flag is sent with the icon even though the tip did not change.
        EXPECT_EQ(tray.calls.back().flags, platform::NIF_ICON | platform::NIF_TIP);
        EXPECT_EQ(Shown(IDR_TRAY).icon.pixmap(16).toImage().pixelColor(1, 1), QColor(Qt::red));
        // By name, with a new tip.
        EXPECT_TRUE(icon.Modify(kModule, QStringLiteral("Busy"), QString::fromUtf8("Занят")));
        EXPECT_EQ(Shown(IDR_TRAY).tip, QString::fromUtf8("Занят"));
        // A tip alone.
        EXPECT_TRUE(icon.SetTip(kModule, IDS_OTHER));
        EXPECT_EQ(tray.calls.back().flags, platform::NIF_TIP);
        EXPECT_EQ(Shown(IDR_TRAY).tip, QString::fromUtf8("Идёт расчёт"));
        EXPECT_FALSE(icon.SetTip(kModule, 9999));
        // An icon that does not exist fails the change, and the old icon is gone.
        EXPECT_FALSE(icon.Modify(kModule, 9999));
        // The failed load of the unregistered 9999 also drops the earlier icon.
        EXPECT_FALSE(icon.HasIcon());

        // While added, window and identifier stay.
        QWidget other;
        // Both setters are refused while the icon is added, matching the fake's key of window and
        // identifier.
        EXPECT_FALSE(icon.SetWnd(&other));
        EXPECT_FALSE(icon.SetID(7));
        EXPECT_EQ(icon.Window(), &window);

        EXPECT_TRUE(icon.Remove());
        EXPECT_FALSE(icon.IsAdded());
        EXPECT_TRUE(tray.icons.empty());
        // Removing again: the shell refuses and the icon stays removed.
        EXPECT_FALSE(icon.Remove());
        EXPECT_FALSE(icon.IsAdded());
        EXPECT_TRUE(icon.SetID(7));
        // A null window is refused even while not added.
        EXPECT_FALSE(icon.SetWnd(nullptr));
        EXPECT_TRUE(icon.SetWnd(&other));
    }
    // Destroying an icon that is already removed leaves no entry behind.
    EXPECT_TRUE(tray.icons.empty());
}

TEST_F(NotifyIconTest, TheTipShowsSixtyThreeCharactersAndKeepsTwoHundredFiftyFive)
{
    // One hundred characters, above the 63 the shell is given.
    const QString hundred = QString(100, QChar(0x0416));  // "Ж" x 100
    CNotifyIcon icon(&window, 5, kModule, IDI_TRAY, hundred);
    ASSERT_TRUE(icon.IsAdded());
    // The shell gets the first 63 characters while Tip() keeps the whole text; a 300-character tip
    // is kept as 255 and still shown as 63.
    EXPECT_EQ(Shown(5u).tip, hundred.left(63));
    EXPECT_EQ(icon.Tip(), hundred);
    const QString long300 = QString(300, QLatin1Char('a'));
    EXPECT_TRUE(icon.SetTip(long300));
    EXPECT_EQ(icon.Tip().size(), 255);
    EXPECT_EQ(Shown(5u).tip.size(), 63);
}

TEST_F(NotifyIconTest, SetTipOnAnIconNotAddedAddsItWithoutAnIcon)
{
    // Built with only a window, the icon sends nothing until something is set.
    CNotifyIcon icon(&window);
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_TRUE(tray.calls.empty());
    EXPECT_TRUE(icon.SetTip(QString::fromUtf8("Подсказка")));
    EXPECT_TRUE(icon.IsAdded());
    EXPECT_EQ(tray.calls.back().message, platform::NIM_ADD);
    // No NIF_ICON, since no icon was ever loaded.
    EXPECT_EQ(tray.calls.back().flags, platform::NIF_MESSAGE | platform::NIF_TIP);
    // Without an icon there is nothing to put back.
    EXPECT_FALSE(icon.Restore());
}

TEST_F(NotifyIconTest, WithoutANotificationAreaAddFailsQuietly)
{
    tray.available = false;
    CNotifyIcon icon(&window, 5, kModule, IDI_TRAY, QString::fromUtf8("Конвертер"));
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_FALSE(icon.SetTip(QStringLiteral("x")));
    EXPECT_FALSE(icon.Modify(kModule, IDI_BUSY));
    // An icon that cannot be loaded fails before the shell is asked.
    tray.available = true;
    const std::size_t calls = tray.calls.size();
    // 9999 is unregistered: an unchanged call count shows the failure happens before Notify.
    CNotifyIcon missing(&window, 6, kModule, 9999u);
    EXPECT_FALSE(missing.IsAdded());
    EXPECT_EQ(tray.calls.size(), calls);
}

TEST_F(NotifyIconTest, ComesBackWhenTheNotificationAreaReturnsButARemovedOneStaysAway)
{
    CNotifyIcon shown(&window, 1, kModule, IDI_TRAY, QString::fromUtf8("Первый"));
    CNotifyIcon removed(&window, 2, kModule, IDI_BUSY, QString::fromUtf8("Второй"));
    removed.Remove();
    shown.InstallDispatcher();
    removed.InstallDispatcher();
    tray.available = false;
    // Restart empties the fake and sends TaskbarCreated; only the icon still marked added re-adds
    // itself, found by identifier 1 and its tip.
    tray.Restart(&window);
    ASSERT_EQ(tray.icons.size(), 1u);
    EXPECT_EQ(tray.icons.begin()->first.second, 1u);
    EXPECT_EQ(tray.icons.begin()->second.tip, QString::fromUtf8("Первый"));
    EXPECT_TRUE(shown.IsAdded());
    EXPECT_FALSE(removed.IsAdded());
}

TEST_F(NotifyIconTest, RightButtonReleaseShowsTheHostsMenu)
{
    CNotifyIcon icon(&window, 7, kModule, IDI_TRAY, QString(), 0u, 0u);
    icon.SetMenu(kModule, IDR_TRAY);
    // Scripted to pick the entry Выход, so the triggered connection made inside the hook sets
    // quit.
    platform::ScriptedPopupMenus popups({QString::fromUtf8("Выход")});
    bool quit = false;
    // The host's actions are reached through the loaded menu: watch triggers.
    icon.onContextMenu = [&](QWidget* w, unsigned id, QMenu** menu, unsigned* flags, int* sub) {
        EXPECT_EQ(w, &window);
        EXPECT_EQ(id, 7u);
        // The defaults the hook receives are centre and bottom alignment and sub-menu 0.
        EXPECT_EQ(*flags, platform::TPM_CENTERALIGN | platform::TPM_BOTTOMALIGN);
        EXPECT_EQ(*sub, 0);
        QMenu* popup = platform::GetSubMenu(*menu, 0);
        for (QAction* a : popup->actions())
            if (a->text() == QString::fromUtf8("Выход")) QObject::connect(a, &QAction::triggered, [&] { quit = true; });
        return true;
    };
    // Pressing alone opens nothing; the menu appears on release.
    Mouse(icon, platform::WM_RBUTTONDOWN, 7);
    EXPECT_TRUE(popups.calls().empty());
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    ASSERT_EQ(popups.calls().size(), 1u);
    // The popup shows sub-menu 0 of the loaded menu, owned by the icon's window.
    EXPECT_EQ(popups.calls()[0].actions, (QStringList{QString::fromUtf8("Открыть"), QString::fromUtf8("Выход")}));
    EXPECT_EQ(popups.calls()[0].owner, &window);
    EXPECT_TRUE(quit);
    // Another identifier, another message: ignored.
    Mouse(icon, platform::WM_RBUTTONUP, 8);
    // A message other than the icon's callback message, even with the right identifier and mouse
    // value.
    platform::MessageEvent other(platform::WM_USER + 5, 7, platform::WM_RBUTTONUP);
    icon.Dispatch(&window, &other);
    EXPECT_EQ(popups.calls().size(), 1u);
}

TEST_F(NotifyIconTest, TheContextHookMayChangeOrDeclineTheMenu)
{
    CNotifyIcon icon(&window, 7, kModule, IDI_TRAY, QString(), 0u, 0u);
    icon.SetMenu(kModule, IDR_TRAY);
    platform::ScriptedPopupMenus popups;
    // Another sub-menu and other flags.
    icon.onContextMenu = [](QWidget*, unsigned, QMenu**, unsigned* flags, int* sub) {
        *flags = platform::TPM_RIGHTALIGN;
        *sub = 1;
        // Setting the sub-menu index to 1 shows the second popup, with its flags passed through as
        // set.
        return true;
    };
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].actions, QStringList{QString::fromUtf8("О программе")});
    EXPECT_EQ(popups.calls()[0].flags, platform::TPM_RIGHTALIGN);
    // A menu of its own.
    QPointer<QMenu> replaced;
    icon.onContextMenu = [&](QWidget*, unsigned, QMenu** menu, unsigned*, int*) {
        auto* mine = new QMenu;
        mine->addMenu(QStringLiteral("Своё"))->addAction(QString::fromUtf8("Своё действие"));
        // Kept in a QPointer, which becomes null once the menu is deleted.
        replaced = mine;
        *menu = mine;
        return true;
    };
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    ASSERT_EQ(popups.calls().size(), 2u);
    EXPECT_EQ(popups.calls()[1].actions, QStringList{QString::fromUtf8("Своё действие")});
    // The icon shows the hook's menu in place of the loaded one and deletes it afterwards.
    EXPECT_TRUE(replaced.isNull());  // the icon took it over and freed it
    // Declined: nothing shows.
    icon.onContextMenu = [](QWidget*, unsigned, QMenu**, unsigned*, int*) { return false; };
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    EXPECT_EQ(popups.calls().size(), 2u);
}

TEST_F(NotifyIconTest, RightClickHandlerReplacesTheMenuAndNoMenuMeansNothing)
{
    platform::ScriptedPopupMenus popups;
    CNotifyIcon icon(&window, 7, kModule, IDI_TRAY, QString(), 0u, 0u);
    // No menu has been set yet, so a release shows nothing.
    Mouse(icon, platform::WM_RBUTTONUP, 7);  // no menu name: nothing
    EXPECT_TRUE(popups.calls().empty());
    icon.SetMenu(kModule, IDR_TRAY);
    int rightClicks = 0;
    // With a right-click handler set, the handler runs instead of any menu.
    icon.onRightClick = [&](QWidget* w, unsigned id) {
        EXPECT_EQ(w, &window);
        EXPECT_EQ(id, 7u);
        ++rightClicks;
    };
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_TRUE(popups.calls().empty());
    // A menu name without a registered menu: nothing either.
    icon.onRightClick = nullptr;
    // 4242 names no registered menu, so loading fails and nothing shows.
    icon.SetMenu(kModule, 4242);
    Mouse(icon, platform::WM_RBUTTONUP, 7);
    EXPECT_TRUE(popups.calls().empty());
}

TEST_F(NotifyIconTest, TheSixHandlersOfTheExtendedIcon)
{
    // The extended icon adds one handler per mouse message on top of onRightClick.
    CNotifyIconEx icon(&window, 9, kModule, IDI_TRAY, QString::fromUtf8("Значок"));
    std::vector<std::string> seen;
    // Captures seen by reference and the label pointer by value; string literals outlive the
    // handlers.
    auto note = [&](const char* what) { return [&seen, what](QWidget*, unsigned) { seen.push_back(what); }; };
    icon.onLButtonDown = note("ldown");
    icon.onLButtonUp = note("lup");
    icon.onLButtonDblClk = note("ldbl");
    icon.onRButtonDown = note("rdown");
    icon.onRButtonDblClk = note("rdbl");
    icon.onMouseMove = note("move");
    icon.onRightClick = note("rclick");
    // Each message is sent once: release of the right button goes to onRightClick, and 0x0207 has
    // no handler, so eight messages give seven labels.
    for (unsigned m : std::initializer_list<unsigned>{platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                       platform::WM_LBUTTONDBLCLK, platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP,
                       platform::WM_RBUTTONDBLCLK, 0x0207u /* middle button */})
        Mouse(icon, m, 9);
    EXPECT_EQ(seen, (std::vector<std::string>{"move", "ldown", "lup", "ldbl", "rdown", "rclick", "rdbl"}));
    seen.clear();
    // Handlers fire only for this icon's identifier.
    Mouse(icon, platform::WM_LBUTTONUP, 10);  // another icon's identifier
    EXPECT_TRUE(seen.empty());
}

} // namespace

namespace {

TEST(NotifyIconSystemTray, WithoutATrayTheRealShellRefusesAndNothingBreaks)
{
    // Runs only where the real shell reports no notification area; every call must then return
    // false without failing hard.
    if (platform::CurrentNotifyIconShell().IsAvailable()) GTEST_SKIP() << "this desktop has a notification area";
    QWidget window;
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    // A separate module name, since this test has no fixture and none of its registrations.
    platform::RegisterIcon("notify-real", platform::ResName(1u), QIcon(p));
    CNotifyIconEx icon(&window, 1, "notify-real", 1u, QString::fromUtf8("Подсказка"));
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_FALSE(icon.SetTip(QStringLiteral("x")));
    EXPECT_FALSE(icon.Remove());
    EXPECT_FALSE(icon.Restore());
}

} // namespace
