// Help requests end to end: from a key, a command or a message to the
// developer box and the help window.
#include "HelpApp/HelpWindow.h"
#include "help_env.h"
#include "platform/msgbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QWhatsThis>
#include <QDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Every box checked in this file must carry this caption.
const QString kCaption = QStringLiteral("Справочно-информационная система ЗЕНТ-10");

// A program "Zent6ToShape" in the test folder, with its help pages there.
struct HelpFixture {
    // Supplies the temporary folder that plays the program folder.
    HelpEnv env;
    TestApp app;
    // Ends with a slash; Page appends file names to it directly.
    QString helpFolder;
    // The module file is set before InitInstance so the module name "Zent6ToShape" exists by then,
    // and the pages are written beforehand as well.
    HelpFixture()
    {
        app.SetModuleFile(env.Folder() + "Zent6ToShape");
        helpFolder = env.Folder() + "HELP/";
        std::filesystem::create_directory(env.dir.path() / "HELP");
        // Topics 0, 1 and 102 are the first page, the contents page and the topic of Dialog102.
        // Each page's title "topic N" is what the tests compare with documentTitle.
        for (int topic : {0, 1, 102})
            env.dir.write(QString::asprintf("HELP/Zent6ToShape_%05d.HTML", topic).toStdString(),
                          QString::asprintf("<html><head><title>topic %d</title></head><body>%d</body></html>", topic,
                                            topic)
                              .toStdString());
        app.InitInstance();
    }
    // The help window is deleted explicitly because Existing() would otherwise hand the next test
    // the window left over from this one.
    ~HelpFixture()
    {
        app.ExitInstance();
        delete ZENTHelpWindow::Existing();
    }
    // A ZHSM_HELP_CONTROL message with 0 as its second argument switches developer mode, under
    // which a box appears even for a page that was found. Sending posted events at once makes the
    // switch take effect before the next request.
    void Developer(int on)
    {
        ZentPostAppMessage(ZHSM_HELP_CONTROL, 0, on);
        QCoreApplication::sendPostedEvents();
    }
    // Builds the same five-digit name as ZentHelpPageFile, so page paths can be compared as
    // strings.
    QString Page(int topic) const { return helpFolder + QString::asprintf("Zent6ToShape_%05d.HTML", topic); }
};

// The help number 102 sits on the dialog and not on the button, so an F1 on the button must climb
// up to the dialog to find it.
struct Dialog102 {
    QDialog dialog;
    QPushButton* button;
    Dialog102()
    {
        ZentSetHelpId(&dialog, 102);
        button = new QPushButton(QStringLiteral("Расчет"), &dialog);
    }
};

} // namespace

TEST(HelpRequest, F1InTheMainDialogOpensItsPage)
{
    HelpFixture f;
    f.Developer(1);
    Dialog102 d;
    f.app.SetMainWindow(&d.dialog);
    d.dialog.show();
    // Records the boxes instead of showing them, so the test can count and read them without
    // blocking.
    platform::ScriptedMessageBoxes boxes;
    // F1 is sent to a button without a number of its own; the topic 102 reported in the box comes
    // from its dialog.
    QTest::keyClick(d.button, Qt::Key_F1);
    ASSERT_EQ(boxes.count(), 1u);
    const platform::MessageBoxCall box = boxes.last();
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.icon(), platform::MB_ICONWARNING);
    EXPECT_EQ(box.buttons(), platform::MB_OK);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("\tВызов справки:\n\nМодуль\t\"Zent6ToShape\"\n"
                                                   "Раздел\t№ 102       \t\n\n\tИнформация для разработчиков:\n\n"
                                                   "OnHelp() Call ZentHelpTopicID() to determinate the current context\n")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("HTML File is \"" + f.Page(102) + "\"\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith("\n\tРезультат:\n\nSUCCESS"));
    // The trace is emptied after the request, so the next box starts from a clean trace.
    EXPECT_TRUE(f.app.Trace().isEmpty());  // emptied after every request

    ZENTHelpWindow* w = ZENTHelpWindow::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->objectName(), "ZENTHelpWindow");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ЗЕНТ 10 - Справка"));
    EXPECT_TRUE(w->isVisible());
    // HomePage is the file that was requested, here the page of topic 102.
    EXPECT_EQ(w->HomePage().toLocalFile(), f.Page(102));
    EXPECT_EQ(w->Browser()->documentTitle(), "topic 102");
}

TEST(HelpRequest, IndexAndFinderCommandsOpenContentsAndFirstPage)
{
    HelpFixture f;
    f.Developer(1);
    platform::ScriptedMessageBoxes boxes;
    const struct {
        int command;
        int topic;
        const char* head;
        const char* trace;
    } cases[] = {
        {ZENT_ID_HELP_INDEX, 1, "Раздел\t№ 1         \t содержание\n",
         "OnHelpIndex() Call ZentHelpOnExecute( NULL, ZHSM_TOPIC_CONTENT )\n"},
        {ZENT_ID_HELP_FINDER, 0, "Раздел\t№ 0         \t первая страница\n",
         "OnHelpFinder() Call ZentHelpOnExecute( NULL, ZHSM_TOPIC_FIRST )\n"},
        {ZENT_ID_DEFAULT_HELP, 0, "Раздел\t№ 0         \t первая страница\n", "OnHelpFinder()"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        // OnCommand returns true for a help command it has handled.
        EXPECT_TRUE(f.app.OnCommand(c.command));
        ASSERT_EQ(boxes.count(), 1u);
        const QString text = boxes.last().text;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.head))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.trace))) << text.toStdString();
        EXPECT_TRUE(text.contains("HTML File is \"" + f.Page(c.topic) + "\"")) << text.toStdString();
        EXPECT_EQ(ZENTHelpWindow::Existing()->HomePage().toLocalFile(), f.Page(c.topic));
    }
    // A command number that is not one of the help commands is left unhandled, so OnCommand
    // returns false.
    EXPECT_FALSE(f.app.OnCommand(0xE100));
}

TEST(HelpRequest, BoxOnlyInDeveloperModeWithTracingOrForAMissingPage)
{
    HelpFixture f;
    platform::ScriptedMessageBoxes boxes;
    // The page exists and developer mode is off, so no box appears, yet the window still opens.
    f.app.OnHelpIndex();
    EXPECT_EQ(boxes.count(), 0u);  // a found page, no developer mode: quiet
    ASSERT_NE(ZENTHelpWindow::Existing(), nullptr);

    ::setenv("ZENT_TRACE", "1", 1);  // the "Scroll Lock" switch
    f.app.OnHelpIndex();
    EXPECT_EQ(boxes.count(), 1u);
    ::setenv("ZENT_TRACE", "0", 1);

    boxes.clear();
    // 0x20000 + 777 is 0x20309, the raw value the trace prints, followed by 777 in brackets; no
    // page was written for topic 777.
    f.app.WinHelp(0x20000 + 777, ZENT_HELP_CONTEXT);  // no page for topic 777
    ASSERT_EQ(boxes.count(), 1u);
    const QString text = boxes.last().text;
    EXPECT_TRUE(text.contains("Direct Call WinHelpInternal( 0x00020309(777), 0x00000001 )\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("ERROR N 2 - No such file or directory")) << text.toStdString();
    // The window still opens, with a note instead of the page.
    EXPECT_EQ(ZENTHelpWindow::Existing()->HomePage().toLocalFile(), f.Page(777));
    EXPECT_TRUE(ZENTHelpWindow::Existing()->Browser()->toPlainText().contains(QStringLiteral("не найдена")));
}

TEST(HelpRequest, WinHelpContentsUsesTheDefaultTopic)
{
    HelpFixture f;
    f.Developer(1);
    // With 1 as the second argument, the third argument sets the default topic, here 102.
    ZentPostAppMessage(ZHSM_HELP_CONTROL, 1, 102);
    QCoreApplication::sendPostedEvents();
    platform::ScriptedMessageBoxes boxes;
    // A contents request opens the default topic 102 and labels it as contents.
    f.app.WinHelp(0, ZENT_HELP_CONTENTS);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Раздел\t№ 102       \t содержание\n")));
    boxes.clear();
    // An index request asks for topic 1, which is replaced by the default topic, so the path names
    // page 102.
    f.app.OnHelpIndex();  // topic 1 stands for the default topic
    EXPECT_TRUE(boxes.last().text.contains("HTML File is \"" + f.Page(102) + "\""));
}

TEST(HelpRequest, InactiveHelpLeavesRequestsToTheFrameworkButMessagesStillWork)
{
    HelpFixture f;
    f.Developer(1);
    // Turns help off: the application-level requests below open neither a box nor a window.
    ZentPostAppMessage(ZHSM_HELP_ACTIVE, 0, 0);
    QCoreApplication::sendPostedEvents();
    platform::ScriptedMessageBoxes boxes;
    f.app.OnHelpIndex();
    f.app.OnHelpFinder();
    f.app.WinHelp(102, ZENT_HELP_CONTEXT);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(ZENTHelpWindow::Existing(), nullptr);

    Dialog102 d;
    // A request posted for a control takes another path and is served even while help is off;
    // developer mode then shows its box.
    ZentPostHelpRequest(d.button, 102);  // handled whether help is active or not
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(f.Page(102)));
}

TEST(HelpRequest, RequestForAWindowGoneMeanwhileUsesNoWindow)
{
    HelpFixture f;
    platform::ScriptedMessageBoxes boxes;
    auto* d = new Dialog102;
    // The request is posted first and the dialog is deleted before the event is delivered.
    ZentPostHelpRequest(d->button, 0);
    delete d;
    QCoreApplication::sendPostedEvents();
    // The request is still served after the dialog is gone: no window is used and topic 0's page
    // opens.
    ASSERT_NE(ZENTHelpWindow::Existing(), nullptr);
    EXPECT_EQ(ZENTHelpWindow::Existing()->HomePage().toLocalFile(), f.Page(0));
}

TEST(HelpRequest, HelpFolderFromTheSuiteSettings)
{
    HelpFixture f;
    f.Developer(1);
    const QString other = f.env.Folder() + "pages";
    // The Help entry of the Directories settings replaces the program's HELP folder; the folder
    // does not have to exist for the box to name it.
    __GetKeyvaObj()->SetValue("Directories", "Help", other.toStdString());
    platform::ScriptedMessageBoxes boxes;
    f.app.OnHelpFinder();
    EXPECT_TRUE(boxes.last().text.contains("HTML File is \"" + other + "/Zent6ToShape_00000.HTML\""));
}

TEST(HelpRequest, ALibraryWindowNamesItsOwnModule)
{
    HelpFixture f;
    f.Developer(1);
    Dialog102 d;
    // A module file set on a window overrides the program's own: "lib" stays, while "_D" and ".so"
    // are removed, giving "libTool".
    ZentSetHelpModule(&d.dialog, "/opt/zent/libTool_D.so");
    platform::ScriptedMessageBoxes boxes;
    // Pages of a window with its own module are looked up under that module's name, in the same
    // help folder.
    ZentPostHelpRequest(d.button, 5);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Модуль\t\"libTool\"")));
    EXPECT_TRUE(boxes.last().text.contains(f.helpFolder + "libTool_00005.HTML"));
}

TEST(HelpRequest, ClickForHelpModeNamesTheClickedControl)
{
    HelpFixture f;
    f.Developer(1);
    Dialog102 d;
    d.dialog.show();
    platform::ScriptedMessageBoxes boxes;
    // Without a main window, OnContextHelp leaves the work to Qt's What's This mode, so the
    // application's own mode stays off.
    f.app.OnContextHelp();
    EXPECT_FALSE(f.app.InContextHelpMode());  // without a main window: the framework's own mode
    // Leaves Qt's mode so that it does not catch the clicks below.
    QWhatsThis::leaveWhatsThisMode();

    f.app.SetMainWindow(&d.dialog);
    // Shift+F1 enters the mode without a request; the request only comes with the click.
    QTest::keyClick(d.button, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(f.app.InContextHelpMode());
    EXPECT_EQ(boxes.count(), 0u);
    // The click leaves the mode and asks for help on the clicked control, whose topic comes from
    // its dialog.
    QTest::mouseClick(d.button, Qt::LeftButton);
    EXPECT_FALSE(f.app.InContextHelpMode());
    ASSERT_EQ(boxes.count(), 1u);
    const QString text = boxes.last().text;
    EXPECT_TRUE(text.contains("OnContextHelp() Post message to Main window (WM_SYSCOMMAND, SC_CONTEXTHELP)\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("Раздел\t№ 102 ")));

    // Entering the mode again and pressing Esc leaves it without adding a box.
    f.app.OnContextHelp();  // Esc leaves the mode without a request
    QTest::keyClick(d.button, Qt::Key_Escape);
    EXPECT_FALSE(f.app.InContextHelpMode());
    EXPECT_EQ(boxes.count(), 1u);
}

// A control that names its section opens the page there: by F1 with the
// focus on it, by a click in click-for-help mode, from a dialog of the
// window too; a control without one opens the top of the page.
TEST(HelpRequest, AControlOpensItsOwnSectionOfThePage)
{
    HelpFixture f;
    // The topic 102 page is rewritten with two named anchors; the group's anchor "mode" has no
    // target in the page, and the URL carries it all the same.
    f.env.dir.write("HELP/Zent6ToShape_00102.HTML",
                    "<html><head><title>topic 102</title></head><body><h2><a name=\"top\"></a>Начало</h2>"
                    "<p>текст</p><h2><a name=\"encoding\"></a>Кодировка</h2><p>текст</p></body></html>");
    Dialog102 d;
    auto* group = new QWidget(&d.dialog);
    auto* encoding = new QPushButton(QStringLiteral("Кодировка"), group);
    // The anchor of an enclosing widget covers every control inside it that has none of its own.
    ZentSetHelpAnchor(group, QStringLiteral("mode"));
    ZentSetHelpAnchor(encoding, QStringLiteral("encoding"));
    auto* inGroup = new QPushButton(QStringLiteral("Добавлять"), group);
    QDialog child(&d.dialog);
    // The child dialog has an anchor but no help number, so its controls use the number of the
    // window with this anchor.
    ZentSetHelpAnchor(&child, QStringLiteral("gis"));
    auto* childButton = new QPushButton(QStringLiteral("OK"), &child);
    f.app.SetMainWindow(&d.dialog);
    d.dialog.show();
    platform::ScriptedMessageBoxes boxes;
    // Returns the full URL, whose fragment carries the section.
    auto opened = [] { return ZENTHelpWindow::Existing()->HomePage(); };

    // Click-for-help: the innermost section on the way up counts.
    QTest::keyClick(d.button, Qt::Key_F1, Qt::ShiftModifier);
    QTest::mouseClick(encoding, Qt::LeftButton);
    EXPECT_EQ(opened().toLocalFile(), f.Page(102));
    // The button's own anchor is the innermost one, so it wins over the group's "mode".
    EXPECT_EQ(opened().fragment(), QStringLiteral("encoding"));
    QTest::keyClick(d.button, Qt::Key_F1, Qt::ShiftModifier);
    QTest::mouseClick(inGroup, Qt::LeftButton);
    EXPECT_EQ(opened().fragment(), QStringLiteral("mode"));
    // Nothing named: the top of the page, not the last section.
    QTest::keyClick(d.button, Qt::Key_F1, Qt::ShiftModifier);
    // This button has no anchor on its way up to the dialog, so the URL has no fragment, even
    // though a section was opened before.
    QTest::mouseClick(d.button, Qt::LeftButton);
    EXPECT_EQ(opened().toLocalFile(), f.Page(102));
    EXPECT_TRUE(opened().fragment().isEmpty());

    // F1 where the focus is.
    QApplication::setActiveWindow(&d.dialog);
    encoding->setFocus();
    QTest::keyClick(encoding, Qt::Key_F1);
    EXPECT_EQ(opened().fragment(), QStringLiteral("encoding"));
    // The fragment reaches the browser's source as well as the home page, so the view scrolls to
    // the section.
    EXPECT_EQ(ZENTHelpWindow::Existing()->Browser()->source().fragment(), QStringLiteral("encoding"));
    // A dialog of the window without a page of its own: the window's page
    // at the dialog's section.
    QTest::mouseClick(d.button, Qt::LeftButton);
    // The walk from the child's button up to the main dialog picks up the child dialog's anchor.
    EXPECT_TRUE(ZentHelpAnchor(childButton, &d.dialog) == QStringLiteral("gis"));
    // The encoding button is not inside the child dialog, so the walk finds no anchor before
    // reaching it.
    EXPECT_TRUE(ZentHelpAnchor(encoding, &child).isEmpty());
    // No box appeared at any point, since developer mode was never switched on in this test.
    EXPECT_EQ(boxes.count(), 0u);
}

TEST(HelpWindow, OneWindowPlacedFromTheProfileAndSavingItsPlace)
{
    HelpFixture f;
    // The Help section of the profile supplies the four placement values read when the window is
    // created.
    platform::ProfileWriteInt("Help", "Left", 30);
    platform::ProfileWriteInt("Help", "Top", 40);
    platform::ProfileWriteInt("Help", "Width", 500);
    platform::ProfileWriteInt("Help", "Height", 300);
    f.app.OnHelpFinder();
    ZENTHelpWindow* w = ZENTHelpWindow::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pos(), QPoint(30, 40));
    EXPECT_EQ(w->size(), QSize(500, 300));
    // The timer saves the placement every 5000 ms for as long as the window is open.
    EXPECT_TRUE(w->SaveTimer().isActive());
    EXPECT_EQ(w->SaveTimer().interval(), 5000);

    // The same window serves the next request; navigation history works.
    f.app.OnHelpIndex();
    // A second request reuses the one window instead of creating another.
    EXPECT_EQ(ZENTHelpWindow::Existing(), w);
    EXPECT_EQ(w->Browser()->documentTitle(), "topic 1");
    w->Browser()->setSource(QUrl::fromLocalFile(f.Page(102)));
    // The request for topic 1 followed by setSource on 102 gives the browser a history, so Back is
    // enabled.
    EXPECT_TRUE(w->BackAction()->isEnabled());
    w->BackAction()->trigger();
    EXPECT_EQ(w->Browser()->documentTitle(), "topic 1");
    w->Browser()->setSource(QUrl::fromLocalFile(f.Page(102)));
    // Home returns to the page of the last request, topic 1, and not to the page last shown.
    w->HomeAction()->trigger();
    EXPECT_EQ(w->Browser()->documentTitle(), "topic 1");

    w->move(70, 80);
    w->resize(640, 480);
    w->SavePlacement();  // what the 5-second timer does
    EXPECT_EQ(platform::ProfileGetInt("Help", "Left"), 70);
    EXPECT_EQ(platform::ProfileGetInt("Help", "Top"), 80);
    EXPECT_EQ(platform::ProfileGetInt("Help", "Width"), 640);
    EXPECT_EQ(platform::ProfileGetInt("Help", "Height"), 480);

    w->move(90, 95);
    // Closing stops the timer and saves the final placement, which is why Left reads 90.
    w->close();  // the last place counts too
    EXPECT_FALSE(w->SaveTimer().isActive());
    EXPECT_EQ(platform::ProfileGetInt("Help", "Left"), 90);

    // A stored width below 10 is corrected against the screen.
    platform::ProfileWriteInt("Help", "Width", 5);
    f.app.OnHelpFinder();
    const int screenWidth = w->screen()->geometry().width();
    // A stored width of 5 is too small, so the width becomes the screen width − 5 − 10, as in the
    // placement cases.
    EXPECT_EQ(w->width(), screenWidth - 15);
}

TEST(HelpWindow, PrintsThePage)
{
    HelpFixture f;
    f.app.OnHelpFinder();
    ZENTHelpWindow* w = ZENTHelpWindow::Existing();
    ASSERT_NE(w, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(f.env.dir.file("page.pdf")));
    // Prints to a PDF file so the output can be checked without a printer.
    w->PrintTo(&printer);
    // The file must begin with the PDF signature.
    EXPECT_EQ(f.env.dir.read("page.pdf").substr(0, 4), "%PDF");
}

TEST(HelpPages, ShippedPagesAreInPlaceAndLinked)
{
    // The build copies the pages next to the programs, where the frame looks.
    const QString folder = QString::fromStdString(platform::ProgramFolder()) + "HELP/";
    QTextBrowser browser;
    // The pages the programs open by number, and whatever else is shipped.
    QStringList pages;
    // These topics must exist; the ASSERT stops the test at the first one missing.
    for (int topic : {0, 1, 100, 102, 103, 2000, 3000}) {
        const QString page = folder + QString::asprintf("Zent6ToShape_%05d.HTML", topic);
        ASSERT_TRUE(QFileInfo::exists(page)) << page.toStdString();
        pages << page;
    }
    // Every other .HTML file in the folder is checked too, without being listed twice.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.HTML")}, QDir::Files))
        if (!pages.contains(folder + name)) pages << folder + name;
    for (const QString& page : pages) {
        const std::string topic = page.toStdString();
        // Loaded as HTML so that documentTitle reads the page's title element.
        browser.setSource(QUrl::fromLocalFile(page), QTextDocument::HtmlResource);
        EXPECT_FALSE(browser.documentTitle().isEmpty()) << topic;
        // More than 300 characters of plain text rule out a page that is empty apart from its
        // headings.
        EXPECT_GT(browser.toPlainText().size(), 300) << topic;
        // Every link to another page of the program leads to a page that exists.
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Only links to five-digit pages of this program are checked; other links are not matched.
        QRegularExpression link(QStringLiteral("href=\"(Zent6ToShape_\\d{5}\\.HTML)\""));
        for (auto m = link.globalMatch(html); m.hasNext();) {
            const QString target = m.next().captured(1);
            EXPECT_TRUE(QFileInfo::exists(folder + target)) << target.toStdString();
        }
    }
}
