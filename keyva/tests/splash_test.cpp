// The module loading splash: the naming rule, the geometry and the window's
// life from announcement to close.
#include "keyva/CCTester.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

QWidget* SplashWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8("Загрузка программы ..."))
            return w;
    return nullptr;
}

// Runs the event loop until the splash has closed (or a generous limit).
bool WaitForClose()
{
    for (int i = 0; i < 400 && keyva::GetSplashState().visible; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !keyva::GetSplashState().visible;
}

// Starts each test with no splash: whatever static announcements were made
// are shown and closed.
void CloseAnySplash()
{
    QApplication::processEvents();
    CC_Tester("any").Close();
    QApplication::processEvents();
}

} // namespace

// First in this file, so that it also runs when all tests share one process.
TEST(Splash, AnnouncementsBeforeTheApplicationRunsAreShownWhenItDoes)
{
    keyva::SplashState st = keyva::GetSplashState();
    if (!st.pending) GTEST_SKIP() << "this process has already run its event loop";
    // The library's own static announcement waits for the event loop.
    EXPECT_EQ(st.shownName, "KeyvaDLL");
    EXPECT_FALSE(st.visible);
    QApplication::processEvents();
    st = keyva::GetSplashState();
    EXPECT_TRUE(st.visible);
    EXPECT_EQ(st.shownName, "KeyvaDLL");
    EXPECT_TRUE(WaitForClose());
}

TEST(Splash, NameIsTheFileNameWithoutExtension)
{
    struct Case { const char* path; const char* name; };
    for (const Case& c : {Case{".\\Tool\\Main.v2.txt", "Main.v2"}, Case{"Plain", "Plain"},
                          Case{"KeyvaDLL", "KeyvaDLL"}, Case{".\\Zent6ToShape", "Zent6ToShape"},
                          Case{".\\BasaltDll.cpp", "BasaltDll"}, Case{"dir\\", ""},
                          Case{".hidden", ""}, Case{"a/b.c", "a/b"}}) {
        EXPECT_EQ(keyva::SplashNameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(CC_Tester(c.path).Name(), c.name);
    }
    CloseAnySplash();
}

TEST(Splash, GeometryIsCentredOnTheWorkArea)
{
    struct Case { int w, h, caption, edge; keyva::SplashRect r; };
    for (const Case& c : {Case{1024, 768, 20, 2, {402, 360, 220, 48}},
                          Case{1025, 767, 19, 1, {402, 362, 220, 42}},
                          Case{100, 30, 20, 2, {-60, -9, 220, 48}}}) {
        keyva::SplashRect r = keyva::SplashGeometry(c.w, c.h, c.caption, c.edge);
        EXPECT_EQ(r.x, c.r.x);
        EXPECT_EQ(r.y, c.r.y);
        EXPECT_EQ(r.width, c.r.width);
        EXPECT_EQ(r.height, c.r.height);
    }
}

TEST(Splash, ShowsTheLastNameAndClosesAfterTheEventLoopRuns)
{
    CloseAnySplash();
    CC_Tester first(".\\Zent6ToShape");
    CC_Tester second(".\\BasaltDll.cpp");
    CC_Tester third(".\\MoxLib");

    QWidget* w = SplashWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::topLevelWidgets().count(SplashWindow()), 1);
    EXPECT_EQ(w->width(), 220);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    auto* face = w->findChild<QPushButton*>();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(), "MoxLib");
    keyva::SplashState st = keyva::GetSplashState();
    EXPECT_TRUE(st.visible);
    EXPECT_EQ(st.shownName, "MoxLib");
    EXPECT_TRUE(st.timerActive);

    // The close timer fires only while events are processed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(keyva::GetSplashState().visible);
    EXPECT_TRUE(WaitForClose());
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST(Splash, DestroyingAnyTesterClosesItAtOnce)
{
    CloseAnySplash();
    std::optional<CC_Tester> one(".\\One");
    CC_Tester copy(*one);  // copies show nothing
    EXPECT_EQ(copy.Name(), "One");
    EXPECT_TRUE(keyva::GetSplashState().visible);
    one.reset();
    EXPECT_FALSE(keyva::GetSplashState().visible);
    EXPECT_EQ(SplashWindow(), nullptr);
    copy.Close();  // already closed: nothing happens
    EXPECT_FALSE(keyva::GetSplashState().visible);

    // A later announcement opens it again.
    CC_Tester again("Again");
    EXPECT_EQ(keyva::GetSplashState().shownName, "Again");
    again.Close();
    EXPECT_FALSE(keyva::GetSplashState().visible);
}

TEST(Splash, AnAnnouncementFromAnotherThreadIsHandedToTheUiThread)
{
    CloseAnySplash();
    std::optional<CC_Tester> tester;
    std::thread loader([&] { tester.emplace(".\\Worker.cpp"); });
    loader.join();
    EXPECT_FALSE(keyva::GetSplashState().visible);
    QApplication::processEvents();
    keyva::SplashState st = keyva::GetSplashState();
    EXPECT_TRUE(st.visible);
    EXPECT_EQ(st.shownName, "Worker");
    tester.reset();
    EXPECT_FALSE(keyva::GetSplashState().visible);
}
