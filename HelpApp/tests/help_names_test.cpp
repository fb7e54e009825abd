// Naming of help pages, the developer box text and the help window placement.
#include "HelpApp/ContextHelp.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

// The expected names show that folders go with either separator, only the last extension goes
// ("Tool.cfg.exe" keeps ".cfg"), a trailing "D" or "_D" goes, and an empty file name gives an
// empty module name; "GRID_" becoming "GRI" pins down how the suffix is matched on a name without
// an extension.
TEST(HelpNames, ModuleNameDropsFolderExtensionAndDebugSuffix)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"ToolD.exe", "Tool"},
        {"Tool_D.exe", "Tool"},
        {"/opt/zent/Zent6ToShape", "Zent6ToShape"},
        {"C:\\Suite\\Zent6ToShape.exe", "Zent6ToShape"},
        {"/opt/zent/Zent6ToShapeD", "Zent6ToShape"},
        {"Tool.cfg.exe", "Tool.cfg"},
        {"GRID_", "GRI"},
        {"", ""},
    };
    // The file name streamed after the check names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(ZentHelpModuleName(QString::fromUtf8(c.file)), QString::fromUtf8(c.name)) << c.file;
}

TEST(HelpNames, PageFileAndLabelOfTheSpecialTopics)
{
    const struct {
        long topic;
        const char* page;
        const char* label;
    } cases[] = {
        {102, "/suite/HELP/Zent6ToShape_00102.HTML", ""},
        {1, "/suite/HELP/Zent6ToShape_00001.HTML", " содержание"},
        {0, "/suite/HELP/Zent6ToShape_00000.HTML", " первая страница"},
        {123456, "/suite/HELP/Zent6ToShape_123456.HTML", ""},
    };
    for (const auto& c : cases) {
        // The topic is padded to five digits; a wider number such as 123456 stays whole and is not
        // cut.
        EXPECT_EQ(ZentHelpPageFile("/suite/HELP", "Zent6ToShape", c.topic), QString::fromUtf8(c.page));
        // A folder given with a trailing slash yields the same path, so the separator is not
        // doubled.
        EXPECT_EQ(ZentHelpPageFile("/suite/HELP/", "Zent6ToShape", c.topic), QString::fromUtf8(c.page));
        // With the default topic 1, topic 1 gets the contents label, topic 0 gets the first-page
        // label, and any other topic gets an empty label.
        EXPECT_EQ(ZentHelpTopicLabel(c.topic, 1), QString::fromUtf8(c.label)) << c.topic;
    }
    // The contents label follows the default topic, not the number 1.
    EXPECT_EQ(ZentHelpTopicLabel(7, 7), QStringLiteral(" содержание"));
    // Topic 1 gets no label once the default topic is 7, so the contents label is not tied to the
    // number 1.
    EXPECT_EQ(ZentHelpTopicLabel(1, 7), QString());
}

TEST(HelpNames, HelpFolderIsTheSettingOrTheProgramFolderWithHelp)
{
    // An empty setting falls back to the program folder plus "HELP", whether or not that folder
    // ends with a slash.
    EXPECT_EQ(ZentHelpFolder("", "/opt/suite/"), "/opt/suite/HELP");
    EXPECT_EQ(ZentHelpFolder("", "/opt/suite"), "/opt/suite/HELP");
    // A non-empty setting is taken as it stands, and the program folder is ignored.
    EXPECT_EQ(ZentHelpFolder("/srv/help", "/opt/suite/"), "/srv/help");
}

TEST(HelpNames, DeveloperBoxText)
{
    const QString text = ZentHelpDeveloperText("Zent6ToShape", 102, "", "line 1\nline 2\n", "SUCCESS");
    // The topic is left-aligned in a field of ten characters: "102" is followed by 7 spaces and
    // "1" by 9 before the tab, and an empty label leaves "\t\n".
    EXPECT_EQ(text, QStringLiteral("\tВызов справки:\n\nМодуль\t\"Zent6ToShape\"\nРаздел\t№ 102       \t\n\n"
                                   "\tИнформация для разработчиков:\n\nline 1\nline 2\n\n\tРезультат:\n\nSUCCESS"));
    EXPECT_TRUE(ZentHelpDeveloperText("M", 1, " содержание", "", "")
                    .contains(QStringLiteral("Раздел\t№ 1         \t содержание\n")));
}

TEST(HelpNames, ShortTitleForTheTrace)
{
    // Thirty characters exceed the limit, so the title is cut to 24 and an ellipsis is added;
    // exactly 25 characters pass unchanged.
    EXPECT_EQ(ZentHelpShortTitle(QString(30, QLatin1Char('a'))), QString(24, QLatin1Char('a')) + QChar(0x2026));
    EXPECT_EQ(ZentHelpShortTitle(QString(25, QLatin1Char('b'))), QString(25, QLatin1Char('b')));
    // Tabs, carriage returns and line feeds are removed rather than replaced, so they cannot break
    // the one-line trace entries.
    EXPECT_EQ(ZentHelpShortTitle("a\tb\r\nc"), "abc");
}

TEST(HelpNames, PageResultSaysWhyAPageCannotBeOpened)
{
    zent_test::TempDir dir;
    dir.write("page.HTML", "<html></html>");
    bool ok = false;
    // The flag is an out parameter: it is set true together with "SUCCESS" for a readable page.
    EXPECT_EQ(ZentHelpPageResult(QString::fromStdString(dir.file("page.HTML")), &ok), "SUCCESS");
    EXPECT_TRUE(ok);
    // A missing file reports error number 2 with the system's text for it, and the flag is set
    // false.
    EXPECT_EQ(ZentHelpPageResult(QString::fromStdString(dir.file("missing.HTML")), &ok),
              "ERROR N 2 - No such file or directory");
    EXPECT_FALSE(ok);
}

TEST(HelpPlacement, DefaultsAndCorrections)
{
    // The work area and the full screen differ in height, so each case shows which of the two a
    // rule measures against.
    const QSize work(1280, 984), screen(1280, 1024);
    auto stored = [](int l, int t, int w, int h) {
        ZentHelpStoredPlacement s;
        s.hasLeft = s.hasTop = s.hasWidth = s.hasHeight = true;
        s.left = l, s.top = t, s.width = w, s.height = h;
        return s;
    };
    const struct {
        ZentHelpStoredPlacement in;
        QRect out;
    } cases[] = {
        {ZentHelpStoredPlacement{}, QRect(213, 164, 852, 656)},       // sixths and two thirds
        {stored(100, 50, 640, 480), QRect(100, 50, 640, 480)},       // kept as stored
        {stored(100, 50, 5, 5), QRect(100, 50, 1265, 1009)},         // too small: screen - size - 10
        {stored(-1, -7, 640, 480), QRect(0, 0, 640, 480)},          // off the left/top edge
        {stored(1271, 1015, 640, 480), QRect(0, 0, 640, 480)},      // beyond W - 10, H - 10
        {stored(1270, 1014, 640, 480), QRect(1270, 1014, 640, 480)}, // just inside
    };
    for (const auto& c : cases) EXPECT_EQ(ZentHelpPlacement(c.in, work, screen), c.out);
}
