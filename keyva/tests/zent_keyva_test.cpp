// The suite settings facade: first use, the shared result text, the suite
// font, the mode flags and the program launcher.
#include "keyva/ZentKeyva.h"

#include "platform/folders.h"
#include "platform/msgbox.h"
#include "temp_dir.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <thread>

namespace {

// Gives each test its own program folder and its own user configuration folder, so the settings
// object is created against empty folders every time.
class ZentKeyvaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory is saved here and put back in TearDown, because the tests check it
        // and CommandExecute runs programs in the program folder.
        cwd_ = std::filesystem::current_path();
        platform::SetProgramFolderForTesting(dir_.folder());
        // The user's configuration folder of these tests.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        // Drops any settings object left by an earlier test, so the first keyva() call in the test
        // performs first use.
        ResetKeyvaForTesting();
    }
    void TearDown() override
    {
        // Reset before the folders are restored, so no object bound to the temporary folders
        // outlives the test.
        ResetKeyvaForTesting();
        // Undoes a writability override a test may have set, such as 0 in the installed-suite
        // test.
        platform::SetProgramFolderWritableForTesting(-1);
        if (oldConfig_) ::setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        platform::SetProgramFolderForTesting("");
        std::filesystem::current_path(cwd_);
    }
    // The object comes from the global accessor; FirstUse checks that repeated calls return the
    // same object.
    CZentKeyva* keyva() { return __GetKeyvaObj(); }

    zent_test::TempDir dir_;
    zent_test::TempDir config_;
    std::optional<std::string> oldConfig_;
    std::filesystem::path cwd_;
};

} // namespace

TEST_F(ZentKeyvaTest, FirstUseRecordsTheProgramFolderAndLeavesTheCurrentFolderAlone)
{
    const std::filesystem::path before = std::filesystem::current_path();
    // The first query creates the settings file. A key absent from it answers with the empty text.
    EXPECT_EQ(keyva()->GetValue("Directories", "Help"), "");
    // A newly written file uses CRLF line ends and holds only the program folder entry.
    EXPECT_EQ(dir_.read("Zent10.ini"), "[Directories]\r\nZent=" + dir_.folder() + "\r\n\r\n");
    // A relative path the user typed still means what it meant.
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(keyva(), __GetKeyvaObj());
}

// The changed line keeps the file's LF end (a tool reading the file line by
// line must not get a value ending in CR).
TEST_F(ZentKeyvaTest, AHandEditedFolderIsOverwrittenAndTheRestKeptAsWritten)
{
    // A hand-written file with LF ends, a comment line and a stale folder value.
    dir_.write("Zent10.ini", "; my settings\n[Draw]\nFontName=Arial\n[Directories]\nZent=C:\\old\\\nHelp=/h/\n");
    // The stored folder is replaced by the real program folder, while the comment, the other
    // section and the Help key stay as written.
    EXPECT_EQ(keyva()->GetValue("Directories", "Zent"), dir_.folder());
    EXPECT_EQ(dir_.read("Zent10.ini"),
              "; my settings\n[Draw]\nFontName=Arial\n[Directories]\nZent=" + dir_.folder() + "\nHelp=/h/\n");
}

TEST_F(ZentKeyvaTest, GetValueAnswersInOneSharedText)
{
    dir_.write("Zent10.ini", "[Directories]\nHelp=/help/\n");
    // GetValue returns a reference to one shared text, so each later call changes what every
    // earlier reference sees.
    const std::string& first = keyva()->GetValue("Directories", "Help");
    EXPECT_EQ(first, "/help/");
    const std::string& second = keyva()->GetValue("Directories", "Zent");
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, dir_.folder());
    // A missing key empties the shared text, and any reference held from an earlier call along
    // with it.
    keyva()->GetValue("No", "Such");
    EXPECT_EQ(first, "");
}

TEST_F(ZentKeyvaTest, IntegersAreZeroWhenMissingOrNotNumbers)
{
    // Leading digits are read like atoi: "-3x" gives −3, "abc" gives 0, an empty value gives 0,
    // and the missing key E gives 0.
    dir_.write("Zent10.ini", "[N]\nA=12\nB=-3x\nC=abc\nD=\n");
    struct Case { const char* key; int value; };
    for (const Case& c : {Case{"A", 12}, Case{"B", -3}, Case{"C", 0}, Case{"D", 0}, Case{"E", 0}})
        EXPECT_EQ(keyva()->GetValueInt("N", c.key), c.value) << c.key;
}

TEST_F(ZentKeyvaTest, ChangesReachTheDiskOnlyThroughSave)
{
    keyva()->SetValue("User", "Name", "Иван");
    // SetValue changes only the settings in memory, so the file does not yet name the section.
    std::string before = dir_.read("Zent10.ini");
    EXPECT_EQ(before.find("User"), std::string::npos);
    keyva()->Save();
    // Reloading from disk proves the non-ASCII value came through Save unchanged.
    ResetKeyvaForTesting();
    EXPECT_EQ(keyva()->GetValue("User", "Name"), "Иван");
}

TEST_F(ZentKeyvaTest, AFolderThatCannotBeWrittenKeepsTheSettingsInMemory)
{
    // A program folder that does not exist stands in for one that cannot be written.
    std::string missing = dir_.folder() + "missing/";
    platform::SetProgramFolderForTesting(missing);
    // The folder value reports the configured folder even though nothing can be stored there.
    EXPECT_EQ(keyva()->GetValue("Directories", "Zent"), missing);
    keyva()->SetValue("S", "k", "v");
    keyva()->Save();
    EXPECT_EQ(keyva()->GetValue("S", "k"), "v");
    // Save creates neither the folder nor the file, yet the value set is still answered from
    // memory.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ZentKeyvaTest, AnInstalledSuiteReadsItsDefaultsAndKeepsTheUsersOwnCopy)
{
    // The installed folder's file gives the defaults; it is never written.
    const std::string installed = "[Draw]\nFontName=DejaVu Sans\n[Directories]\nZent=/opt/elsewhere/\n";
    dir_.write("Zent10.ini", installed);
    // 0 marks the program folder as not writable, as in an installed suite.
    platform::SetProgramFolderWritableForTesting(0);
    EXPECT_EQ(keyva()->GetValue("Draw", "FontName"), "DejaVu Sans");
    // The folder value is the actual program folder, not the path the installed file names.
    EXPECT_EQ(keyva()->GetValue("Directories", "Zent"), dir_.folder());
    keyva()->SetValue("User", "Name", "Иван");
    keyva()->Save();
    // Save leaves the installed file byte for byte as it was.
    EXPECT_EQ(dir_.read("Zent10.ini"), installed);

    // The user's copy goes under the configuration folder, in a Zent10 subfolder.
    const std::string own = config_.file("Zent10/Zent10.ini");
    ASSERT_TRUE(std::filesystem::exists(own));

    // The user's copy takes precedence at the next start, also over a
    // changed installed default.
    dir_.write("Zent10.ini", "[Draw]\nFontName=Other\n");
    ResetKeyvaForTesting();
    EXPECT_EQ(keyva()->GetValue("User", "Name"), "Иван");
    // The copy already holds the installed default from the first start, so the later change to
    // the installed file is not seen.
    EXPECT_EQ(keyva()->GetValue("Draw", "FontName"), "DejaVu Sans");
}

TEST_F(ZentKeyvaTest, FontParameters)
{
    std::string name = "x";
    int height = -1, weight = -1;
    // All three outputs are overwritten even when the settings lack them: empty name, height 11,
    // weight 400.
    keyva()->GetZentFontParameters(name, height, weight);
    EXPECT_EQ(name, "");
    EXPECT_EQ(height, 11);
    EXPECT_EQ(weight, 400);

    keyva()->SetValue("Draw", "FontName", "Arial");
    keyva()->SetValue("Draw", "FontHeight", "14");
    keyva()->SetValue("Draw", "FontWeight", "700");
    keyva()->GetZentFontParameters(name, height, weight);
    EXPECT_EQ(name, "Arial");
    EXPECT_EQ(height, 14);
    EXPECT_EQ(weight, 700);
}

TEST_F(ZentKeyvaTest, SuiteFontGoesToTheWidgetAndEverythingInsideItOncePerProcess)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QWidget(&dialog);
    layout->addWidget(group);
    auto* label = new QLabel("x", group);
    // A child dialog is a separate window, so the font is expected to stop at it.
    auto* owned = new QDialog(&dialog);  // a window of its own, not inside

    keyva()->SetZentFont(&dialog, 1);
    for (QWidget* w : {static_cast<QWidget*>(&dialog), group, static_cast<QWidget*>(label)}) {
        EXPECT_TRUE(w->testAttribute(Qt::WA_SetFont));
        // Without a FontName setting the suite font falls back to this family at 11 pixels and
        // normal weight.
        EXPECT_EQ(w->font().family(), "MS Sans Serif");
        EXPECT_EQ(w->font().pixelSize(), 11);
        EXPECT_EQ(w->font().weight(), QFont::Normal);
    }
    EXPECT_FALSE(owned->testAttribute(Qt::WA_SetFont));

    // The font is settled by the first call.
    keyva()->SetValue("Draw", "FontName", "DejaVu Sans");
    QPushButton later;
    QLabel inside("y", &later);
    // A later call uses the font fixed by the first call even after the setting changed. With 0 as
    // the second argument the child label gets no font of its own.
    keyva()->SetZentFont(&later, 0);
    EXPECT_EQ(later.font().family(), "MS Sans Serif");
    EXPECT_FALSE(inside.testAttribute(Qt::WA_SetFont));
}

TEST_F(ZentKeyvaTest, SuiteFontFromTheSettingsFile)
{
    dir_.write("Zent10.ini", "[Draw]\nFontName=DejaVu Sans\nFontHeight=14\nFontWeight=700\n");
    QLabel label("x");
    keyva()->SetZentFont(&label, 1);
    EXPECT_EQ(label.font().family(), "DejaVu Sans");
    EXPECT_EQ(label.font().pixelSize(), 14);
    // A stored weight of 700 becomes QFont::Bold.
    EXPECT_EQ(label.font().weight(), QFont::Bold);
}

// The mode flags are process-wide, so this test needs no fixture. It ends by setting both flags
// back to false and 0, so tests after it start from the defaults.
TEST(ZentGlobalMode, SettersReturnThePreviousValue)
{
    EXPECT_FALSE(ZENTGlobalMode::GetReadOnly());
    EXPECT_FALSE(ZENTGlobalMode::SetReadOnly(true));
    EXPECT_TRUE(ZENTGlobalMode::SetReadOnly(false));
    EXPECT_EQ(ZENTGlobalMode::GetMapFlags(), 0u);
    EXPECT_EQ(ZENTGlobalMode::SetMapFlags(0x80000001u), 0u);
    EXPECT_EQ(ZENTGlobalMode::GetMapFlags(), 0x80000001u);
    EXPECT_EQ(ZENTGlobalMode::SetMapFlags(0), 0x80000001u);
}

TEST_F(ZentKeyvaTest, CommandExecuteWithoutAProgramNameSaysSo)
{
    // Records message boxes instead of showing them, so each box's text, caption, icon and buttons
    // can be checked.
    platform::ScriptedMessageBoxes boxes;
    CommandExecute(nullptr, "x");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QString::fromUtf8("Не задано имя приложения"));
    EXPECT_EQ(boxes.last().caption, platform::AppTitle());
    EXPECT_EQ(boxes.last().icon(), platform::MB_ICONINFORMATION);
    EXPECT_EQ(boxes.last().buttons(), platform::MB_OK);
}

TEST_F(ZentKeyvaTest, CommandExecuteStartsTheProgramOfTheProgramFolderWithoutAShell)
{
    // The program records its working directory and arguments.
    dir_.write("Tool", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > out.tmp && mv out.tmp out.txt\n");
    // The script must be executable for the program to be started directly.
    std::filesystem::permissions(dir_.file("Tool"), std::filesystem::perms::owner_all);
    platform::ScriptedMessageBoxes boxes;
    // The extension of "Tool.cfg" is dropped and the program of that name in the program folder is
    // run. The arguments are split at spaces, with double quotes grouping, and are not passed
    // through a shell.
    CommandExecute("Tool.cfg", "a \"b c\" ;touch pwned $HOME");
    // The script renames its output only when it is complete, so waiting for out.txt (up to 200 ×
    // 50 ms) never reads half a file.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir_.file("out.txt")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(boxes.count(), 0u);
    // The working directory is the program folder. ";touch", "pwned" and "$HOME" arrive as literal
    // arguments.
    EXPECT_EQ(dir_.read("out.txt"), dir_.path().string() + "\na\nb c\n;touch\npwned\n$HOME\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.file("pwned")));
}

TEST_F(ZentKeyvaTest, CommandExecuteReportsAProgramThatCannotStart)
{
    platform::ScriptedMessageBoxes boxes;
    // A program that cannot start produces one stop box whose text ends with the command name,
    // shown without its extension.
    CommandExecute("Nothing.exe", "");
    ASSERT_EQ(boxes.count(), 1u);
    const platform::MessageBoxCall box = boxes.last();
    EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Ошибка - "))) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QString::fromUtf8("\nКоманда - Nothing"))) << box.text.toStdString();
    EXPECT_EQ(box.icon(), platform::MB_ICONSTOP);
    EXPECT_EQ(box.buttons(), platform::MB_OK);
}
