/*
 * Tests the platform layer: Cyrillic conversions between the cp1251, cp866, UTF-8 and widget-text
 * forms, the program folder and path helpers, and the INI profile. They also cover scripted
 * message boxes and file choosers, the trace switch, manual-reset events, named locks and events
 * across processes, and Russian type names in file dialogs. The tests that change the profile
 * path, the program folder or the environment set them back before they end, and the hooks are
 * undone by scope.
 */
#include "platform/chooser.h"
#include "platform/codepage.h"
#include "platform/qtcodepage.h"
#include "platform/event.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/namedlock.h"
#include "platform/profile.h"
#include "platform/trace.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform;

TEST(CodePage, EveryCyrillicLetterRoundTrips)
{
    // А..я in Unicode; Ё and ё live apart.
    QString letters;
    // 0x0410 through 0x044F is 64 letters, А through я. With Ё and ё added, that makes 66.
    for (char16_t c = 0x0410; c <= 0x044F; ++c) letters.append(QChar(c));
    letters.append(QChar(0x0401)).append(QChar(0x0451));

    std::string ansi = ToAnsi(letters), oem = ToOem(letters);
    ASSERT_EQ(ansi.size(), 66u);
    EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xC0);   // А in cp1251
    EXPECT_EQ(static_cast<unsigned char>(oem[0]), 0x80);    // А in cp866
    // Index 32 is а (0x0430), 48 is р (0x0440), and 64 is Ё, appended after the 64 letters.
    EXPECT_EQ(static_cast<unsigned char>(oem[32]), 0xA0);   // а in cp866
    EXPECT_EQ(static_cast<unsigned char>(oem[48]), 0xE0);   // р in cp866
    EXPECT_EQ(static_cast<unsigned char>(oem[64]), 0xF0);   // Ё in cp866
    EXPECT_EQ(FromAnsi(ansi), letters);
    EXPECT_EQ(FromOem(oem), letters);
    // Every direct conversion between the code pages and UTF-8 must agree with the widget-text
    // path.
    EXPECT_EQ(OemToAnsi(oem), ansi);
    EXPECT_EQ(AnsiToOem(ansi), oem);
    EXPECT_EQ(Utf8ToAnsi(letters.toStdString()), ansi);
    EXPECT_EQ(AnsiToUtf8(ansi), letters.toStdString());
    EXPECT_EQ(OemToUtf8(oem), letters.toStdString());
    EXPECT_EQ(Utf8ToOem(letters.toStdString()), oem);
}

TEST(CodePage, BytesWithoutCounterpartBecomeQuestionMarks)
{
    // cp866 0xB0 is a shade block, which cp1251 lacks; cp1251 0x98 is unused.
    std::string in = std::string("a\xB0z", 3);
    // The byte with no counterpart becomes one '?', and its neighbours are unchanged.
    EXPECT_EQ(OemToAnsi(in), "a?z");
    EXPECT_EQ(FromAnsi(std::string("\x98", 1)), QString("?"));
    // Two characters absent from cp1251 give two '?'.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("日本")), "??");
    // The length of 2 is explicit so the NUL is part of the input.
    EXPECT_EQ(OemToAnsi(std::string("\0x", 2)), std::string("\0x", 2));  // NUL stays
}

TEST(Folders, ProgramFolderEndsWithSeparatorAndCanBeOverridden)
{
    std::string real = ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    // The override gains a trailing slash, and an empty override brings the real folder back.
    SetProgramFolderForTesting("/tmp/somewhere");
    EXPECT_EQ(ProgramFolder(), "/tmp/somewhere/");
    SetProgramFolderForTesting("");
    EXPECT_EQ(ProgramFolder(), real);
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
    // A trailing backslash also counts as a separator, so no '/' is added.
    EXPECT_EQ(JoinPath("a\\", "b"), "a\\b");
    // In "c:\x\y/z.txt" the last separator is the '/' at index 6, so the name starts at 7.
    EXPECT_EQ(FileNameStart("c:\\x\\y/z.txt"), 7u);
}

TEST(Profile, StringsAndIntegersBySectionAndKey)
{
    zent_test::TempDir dir;
    // The profile points at a fresh file, so the test starts with no keys and the user's own
    // profile is left alone.
    SetProfilePathForTesting(QString::fromStdString(dir.file("p.ini")));
    QString sect = QString::fromUtf8("Окна диалогов");
    // The key holds a slash and Cyrillic letters, and it must come back unchanged through the INI
    // file.
    QString key = QString::fromUtf8("0x00000066 - Окно/с косой");
    EXPECT_EQ(ProfileGetInt(sect, key, -5), -5);
    EXPECT_FALSE(ProfileHasKey(sect, key));
    EXPECT_TRUE(ProfileWriteString(sect, key, QString::fromUtf8("1 2 3 4")));
    EXPECT_TRUE(ProfileWriteInt("Help", "x", 42));
    EXPECT_EQ(ProfileGetString(sect, key), QString::fromUtf8("1 2 3 4"));
    EXPECT_EQ(ProfileGetInt("Help", "x"), 42);
    // Stored text that is not an integer gives the default.
    EXPECT_EQ(ProfileGetInt(sect, key, 7), 7);  // not a number
    SetProfilePathForTesting(QString());
}

TEST(MessageBoxHook, RecordsAndAnswersFromScript)
{
    // Answers are taken in order, IDNO and then IDYES. Once the script runs out, every call gets
    // IDCANCEL.
    ScriptedMessageBoxes boxes({IDNO, IDYES}, IDCANCEL);
    EXPECT_EQ(MessageBox("q1", "c1", MB_YESNO | MB_ICONQUESTION), IDNO);
    int second = 0;
    // A call from another thread is answered from the same script.
    std::thread([&] { second = MessageBox("q2", "c2", MB_YESNO); }).join();
    EXPECT_EQ(second, IDYES);
    EXPECT_EQ(MessageBox("q3", "c3", MB_OKCANCEL), IDCANCEL);
    auto calls = boxes.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "q1");
    EXPECT_EQ(calls[0].caption, "c1");
    EXPECT_EQ(calls[0].icon(), unsigned(MB_ICONQUESTION));
    EXPECT_EQ(calls[0].buttons(), unsigned(MB_YESNO));
    EXPECT_EQ(calls[2].text, "q3");
}

TEST(MessageBoxHook, NestedHooksRestoreTheOuterOne)
{
    ScriptedMessageBoxes outer({}, IDYES);
    {
        ScriptedMessageBoxes inner({}, IDNO);
        EXPECT_EQ(MessageBox("a", "b", MB_YESNO), IDNO);
    }
    EXPECT_EQ(MessageBox("a", "b", MB_YESNO), IDYES);
    // The inner hook took the call made while it was alive, so the outer hook counts only the call
    // made after it.
    EXPECT_EQ(outer.count(), 1u);
}

TEST(ChooserHook, RecordsAndAnswersThenCancels)
{
    ScriptedChoosers choosers({"/data/a.pal"});
    EXPECT_EQ(ChooseOpenFile(nullptr, "cap", "/data", "Palettes (*.pal)"), "/data/a.pal");
    // The single scripted answer went to the open chooser, so the folder chooser gets an empty
    // string, which means cancel.
    EXPECT_EQ(ChooseFolder(nullptr, "folder", "/"), QString());
    auto calls = choosers.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, ChooserKind::OpenFile);
    EXPECT_EQ(calls[0].filter, "Palettes (*.pal)");
    EXPECT_EQ(calls[1].kind, ChooserKind::Folder);
}

TEST(Trace, FollowsTheEnvironmentAtEveryCall)
{
    ::setenv("ZENT_TRACE", "1", 1);
    // ZENT_TRACE is read on each call, so a change takes effect at once. Both "0" and an unset
    // variable mean off.
    EXPECT_TRUE(TraceEnabled());
    ::setenv("ZENT_TRACE", "0", 1);
    EXPECT_FALSE(TraceEnabled());
    ::unsetenv("ZENT_TRACE");
    EXPECT_FALSE(TraceEnabled());
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    ManualResetEvent e;
    // A zero timeout only polls the event.
    EXPECT_FALSE(e.Wait(std::chrono::milliseconds(0)));
    std::thread t([&] { e.Set(); });
    EXPECT_TRUE(e.Wait(std::chrono::milliseconds(5000)));
    t.join();
    EXPECT_TRUE(e.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    // After Reset, a wait times out again.
    EXPECT_FALSE(e.Wait(std::chrono::milliseconds(10)));
}

TEST(NamedLock, HeldByOneProcessAtATime)
{
    // The pid keeps the name distinct for each test process, and the "/../" checks that PathFor
    // keeps it from climbing out of the lock folder.
    const std::string name = "test lock " + std::to_string(::getpid()) + " /../x";
    EXPECT_EQ(NamedLock::PathFor(name).find("/../"), std::string::npos);
    NamedLock mine(name);
    ASSERT_TRUE(mine.TryAcquire());
    EXPECT_TRUE(NamedLock::IsHeld(name));

    // The child tries the same lock from another process. Exit status 0 means it got the expected
    // result.
    pid_t child = ::fork();
    if (child == 0) {
        NamedLock other(name);
        ::_exit(other.TryAcquire() ? 1 : 0);  // must fail while we hold it
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    mine.Release();
    EXPECT_FALSE(NamedLock::IsHeld(name));
    // After Release, another process can take the lock.
    child = ::fork();
    if (child == 0) {
        NamedLock other(name);
        ::_exit(other.TryAcquire() ? 0 : 1);  // free now
    }
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::unlink(NamedLock::PathFor(name).c_str());
}

TEST(NamedEvent, SignalThenConsumeOnce)
{
    const std::string name = "test event " + std::to_string(::getpid());
    EXPECT_FALSE(NamedEventIsSet(name));
    EXPECT_TRUE(SignalNamedEvent(name));
    EXPECT_TRUE(NamedEventIsSet(name));
    EXPECT_TRUE(ConsumeNamedEvent(name));
    // Consuming clears the event, so a second consume finds it unset.
    EXPECT_FALSE(ConsumeNamedEvent(name));
}

// The choosers name the kinds of their entries in Russian («Папка», not the
// English «Folder» Qt's translations leave).
TEST(Chooser, TheTypeColumnSpeaksRussian)
{
    zent_test::TempDir dir;
    std::filesystem::create_directory(dir.file("карты"));
    dir.write("roads.shp", "x");
    dir.write("README", "x");
    // Folders are «Папка», a file with an extension is «Файл» plus the extension in upper case, a
    // file without one is «Файл», and the root is «Диск».
    EXPECT_EQ(platform::RussianFileType(QString::fromStdString(dir.file("карты"))), QStringLiteral("Папка"));
    EXPECT_EQ(platform::RussianFileType(QString::fromStdString(dir.file("roads.shp"))), QStringLiteral("Файл SHP"));
    EXPECT_EQ(platform::RussianFileType(QString::fromStdString(dir.file("README"))), QStringLiteral("Файл"));
    EXPECT_EQ(platform::RussianFileType(QStringLiteral("/")), QStringLiteral("Диск"));
    QFileDialog dialog;
    // The dialog's icon provider must give the same Russian type names as RussianFileType.
    platform::SetUpRussianDialog(dialog);
    ASSERT_NE(dialog.iconProvider(), nullptr);
    EXPECT_EQ(dialog.iconProvider()->type(QFileInfo(QString::fromStdString(dir.file("карты")))), QStringLiteral("Папка"));
}
