#include "tessel/support/Locks.h"

#include "platform/namedlock.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctype.h>
#include <locale.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string UniqueName(const char* what)
{
    return std::string("Tessel test ") + what + " " + std::to_string(::getpid());
}

TEST(GUIMutexTest, TheFirstHolderOfANameWins)
{
    const std::string name = UniqueName("mutex");
    {
        GUIMutex first(name.c_str());
        EXPECT_TRUE(first.IsLocked());
        EXPECT_TRUE(static_cast<bool>(first));

        GUIMutex second(name.c_str());
        EXPECT_FALSE(second);
        EXPECT_FALSE(second.Lock());

        EXPECT_TRUE(first.Unlock());
        EXPECT_FALSE(first.IsLocked());
        EXPECT_TRUE(first.Unlock());  // nothing held: still true
        EXPECT_TRUE(second.Lock());   // a later Lock tries again
        EXPECT_TRUE(second.Lock());   // already held
    }
    // Destruction released it.
    EXPECT_FALSE(platform::NamedLock::IsHeld(name));
    GUIMutex again(name.c_str());
    EXPECT_TRUE(again);
}

TEST(GUIMutexTest, UnlockedAndUnnamedMutexes)
{
    const std::string name = UniqueName("lazy");
    {
        GUIMutex lazy(name.c_str(), false);
        EXPECT_FALSE(lazy.IsLocked());
        EXPECT_FALSE(platform::NamedLock::IsHeld(name));
    }  // destroyed without holding: nothing happens
    GUIMutex unnamed;   // a private mutex: always created
    EXPECT_TRUE(unnamed);
    EXPECT_EQ(unnamed.Name(), "");
    GUIMutex alsoUnnamed(nullptr);
    EXPECT_TRUE(alsoUnnamed);
}

// The name is system-wide: a second process sees it held while the first
// holds it, and free once the first let it go.
TEST(GUIMutexTest, NameIsSharedBetweenProcesses)
{
    const std::string name = UniqueName("process");
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);

    GUIMutex parent(name.c_str());
    ASSERT_TRUE(parent);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Child: report whether the name was free, wait, ask again, report.
        char answer = GUIMutex(name.c_str()) ? 'y' : 'n';
        if (::write(toParent[1], &answer, 1) != 1) ::_exit(2);
        char go;
        if (::read(toChild[0], &go, 1) != 1) ::_exit(2);
        GUIMutex child(name.c_str());
        answer = child ? 'y' : 'n';
        if (::write(toParent[1], &answer, 1) != 1) ::_exit(2);
        // Hold it until the parent has looked.
        if (::read(toChild[0], &go, 1) != 1) ::_exit(2);
        ::_exit(0);
    }

    char answer = 0;
    ASSERT_EQ(::read(toParent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'n');  // held by this process

    parent.Unlock();
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    ASSERT_EQ(::read(toParent[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');  // free after the unlock: the child holds it now
    EXPECT_FALSE(parent.Lock());

    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(parent.Lock());  // the child's exit released it
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

TEST(GUICSmartLockerTest, TryLockIsRecursiveForTheHolderOnly)
{
    GUICSmartLocker lock;
    ASSERT_TRUE(lock.Lock(false));
    EXPECT_TRUE(lock.Lock(true));  // the holder may take it again

    bool otherGot = true;
    std::thread([&] { otherGot = lock.Lock(true); }).join();
    EXPECT_FALSE(otherGot);

    lock.Unlock();
    std::thread([&] { otherGot = lock.Lock(true); }).join();
    EXPECT_FALSE(otherGot);  // taken twice, released once: still held

    lock.Unlock();
    std::thread([&] {
        otherGot = lock.Lock(true);
        if (otherGot) lock.Unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(GUICSmartLockerTest, WaitingLockSerialisesThreads)
{
    GUICSmartLocker lock(0);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            lock.Lock(false);
            ++counter;
            lock.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
}

std::string DecimalPoint() { return ::localeconv()->decimal_point; }

TEST(GUICSetLocaleTest, UnknownLocaleChangesNothing)
{
    const std::string before = DecimalPoint();
    {
        GUICSetLocale guard("xx_NOWHERE.nothing");
        EXPECT_EQ(guard.Installed(), "");
        EXPECT_EQ(DecimalPoint(), before);
    }
    EXPECT_EQ(DecimalPoint(), before);
    GUICSetLocale none(nullptr);
    EXPECT_EQ(none.Installed(), "");
}

// "rus" needs a Russian locale: one is compiled into a temporary folder for
// this test (LOCPATH), so the test does not depend on what the machine has.
TEST(GUICSetLocaleTest, RusSwitchesThisThreadForTheScope)
{
    zent_test::TempDir dir;
    const std::string cmd = "localedef -i ru_RU -f CP1251 -c '" + dir.file("ru_RU.CP1251") + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot make ru_RU.CP1251 here";
    const char* oldLocPath = std::getenv("LOCPATH");
    const std::string savedLocPath = oldLocPath ? oldLocPath : "";
    ::setenv("LOCPATH", dir.path().c_str(), 1);

    EXPECT_EQ(GUICSetLocale::Resolve("rus"), "ru_RU.CP1251");
    EXPECT_EQ(GUICSetLocale::Resolve("Russian"), "ru_RU.CP1251");
    ASSERT_EQ(DecimalPoint(), ".");
    {
        GUICSetLocale guard("rus");
        EXPECT_EQ(guard.Installed(), "ru_RU.CP1251");
        EXPECT_EQ(DecimalPoint(), ",");
        // cp1251 case mapping: 0xE0 (а) -> 0xC0 (А).
        EXPECT_EQ(::toupper(0xE0), 0xC0);
        // Other threads keep their locale.
        std::string other;
        std::thread([&] { other = DecimalPoint(); }).join();
        EXPECT_EQ(other, ".");
        {
            GUICSetLocale inner("C");
            EXPECT_EQ(DecimalPoint(), ".");
        }
        EXPECT_EQ(DecimalPoint(), ",");
    }
    EXPECT_EQ(DecimalPoint(), ".");
    EXPECT_EQ(::toupper(0xE0), 0xE0);

    if (oldLocPath)
        ::setenv("LOCPATH", savedLocPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}

TEST(GUICResourceSwitcherTest, NestedSwitchesRestoreInOrder)
{
    const platform::ResourceModule start = platform::CurrentResourceModule();
    static const char kOther[] = "Other";
    {
        GUICResourceSwitcher outer(kTesselResourceModule);
        EXPECT_EQ(platform::CurrentResourceModule(), kTesselResourceModule);
        EXPECT_EQ(outer.Saved(), start);
        {
            GUICResourceSwitcher inner(kOther);
            EXPECT_EQ(platform::CurrentResourceModule(), kOther);
        }
        EXPECT_EQ(platform::CurrentResourceModule(), kTesselResourceModule);
    }
    EXPECT_EQ(platform::CurrentResourceModule(), start);
}

} // namespace
