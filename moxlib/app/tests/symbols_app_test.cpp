// «МОКС» (zent-symbols): its command line, the headless pictures, and the
// window that hosts the browser and lists the picks.
#include "moxlib/CMoxDlg.h"
#include "moxlib/CTreeGLY.h"
#include "moxlib/app/SymbolSheet.h"
#include "moxlib/app/SymbolsTool.h"
#include "moxlib/app/SymbolsWindow.h"

#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/SignFont.h"
#include "platform/chooser.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include "temp_dir.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using moxlib::SymbolsOptions;

namespace {

const char* const kLibrary = R"json({
  "format": "gly", "version": 1,
  "catalogue": [
    {"level": 0, "name": "Топография"},
    {"level": 1, "name": "Дороги"},
    {"level": 2, "code": 100, "type": 9, "name": "Шоссе"},
    {"level": 2, "code": 0, "type": 1, "name": "Мосты", "table": {
      "dimensions": [{"size": 2}],
      "cells": [{"at": [0], "entries": [{"code": 110, "name": "Мост деревянный"}, {"code": 0, "name": "Пусто"}]},
                {"at": [1], "entries": [{"code": 100, "name": "Шоссе"}]}]}},
    {"level": 1, "name": "Растительность"},
    {"level": 2, "code": 300, "type": 2, "name": "Луг"}
  ],
  "symbols": [
    {"code": 100, "type": "PEN", "layers": [{"colour": [200, 0, 0], "style": 0, "width": 1.0}]},
    {"code": 110, "type": "PEN", "layers": [{"colour": [0, 0, 0], "style": 0, "width": 0}]},
    {"code": 300, "type": "FILL", "layers": [{"fill": 6, "colour": [0, 180, 0]}]}
  ]
})json";

struct Args {
    std::vector<const char*> argv;
    QStringList list;
};

class SymbolsApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProfilePathForTesting(QString::fromStdString(dir.file("profile.ini")));
        dir.write("топо.gly", kLibrary);
        library = QString::fromStdString(dir.file("топо.gly"));
    }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }

    int Run(const QStringList& args, QString* outText = nullptr, QString* errText = nullptr)
    {
        SymbolsOptions o;
        QString error;
        if (!moxlib::ParseSymbolsOptions(args, o, error)) {
            if (errText) *errText = error;
            return 2;  // wrong usage, as the program answers it
        }
        QString outBuf, errBuf;
        QTextStream out(&outBuf), err(&errBuf);
        const int rc = moxlib::RunSymbolsTool(o, out, err);
        out.flush();
        err.flush();
        if (outText) *outText = outBuf;
        if (errText) *errText = errBuf;
        return rc;
    }
    QString Path(const char* name) { return QString::fromStdString(dir.file(name)); }

    zent_test::TempDir dir;
    QString library;
    platform::ScriptedMessageBoxes boxes;  // no test may wait on a box
};

} // namespace

TEST(SymbolsOptionsTest, CommandLines)
{
    struct Case {
        QStringList args;
        bool ok;
        SymbolsOptions::Mode mode;
    };
    using M = SymbolsOptions::Mode;
    const Case cases[] = {
        {{}, true, M::Window},
        {{"lib.gly"}, true, M::Window},
        {{"--help"}, true, M::Help},
        {{"--render", "100", "--size", "160x100", "--out", "a.png", "lib.gly"}, true, M::Render},
        {{"--render", "-7", "--out", "a.png", "lib.gly"}, true, M::Render},
        {{"--render", "100", "--size", "320х200", "--out", "a.png", "lib.gly"}, true, M::Render},  // Cyrillic х
        {{"--sheet", "s.png", "lib.gly"}, true, M::Sheet},
        {{"--sheet", "s.png", "--columns", "4", "lib.gly"}, true, M::Sheet},
        {{"--render", "abc", "--out", "a.png", "lib.gly"}, false, M::Render},
        {{"--render", "100", "lib.gly"}, false, M::Render},                    // no --out
        {{"--render", "100", "--out", "a.png"}, false, M::Render},             // no library
        {{"--render", "100", "--size", "0x10", "--out", "a.png", "l.gly"}, false, M::Render},
        {{"--render", "100", "--size", "5000x10", "--out", "a.png", "l.gly"}, false, M::Render},
        {{"--render", "100", "--size", "big", "--out", "a.png", "l.gly"}, false, M::Render},
        {{"--render", "1", "--sheet", "s.png", "l.gly"}, false, M::Render},
        {{"--sheet", "s.png", "--size", "10x10", "l.gly"}, false, M::Sheet},
        {{"--sheet", "s.png", "--columns", "0", "l.gly"}, false, M::Sheet},
        {{"--sheet"}, false, M::Sheet},
        {{"--export-qgis", "s.xml", "lib.gly"}, true, M::ExportQgis},
        {{"--export-svg", "svg", "lib.gly"}, true, M::ExportSvg},
        {{"--export-qgis", "s.xml"}, false, M::ExportQgis},                        // no library
        {{"--export-qgis", "s.xml", "--export-svg", "d", "l.gly"}, false, M::ExportQgis},
        {{"--export-svg", "d", "--columns", "3", "l.gly"}, false, M::ExportSvg},
        {{"--frobnicate", "l.gly"}, false, M::Window},
        {{"a.gly", "b.gly"}, false, M::Window},
        {{"--out", "x.png", "a.gly"}, false, M::Window},
    };
    for (const Case& c : cases) {
        SymbolsOptions o;
        QString error;
        const bool ok = moxlib::ParseSymbolsOptions(c.args, o, error);
        EXPECT_EQ(ok, c.ok) << c.args.join(' ').toStdString();
        if (ok) EXPECT_EQ(o.mode, c.mode) << c.args.join(' ').toStdString();
        else EXPECT_FALSE(error.isEmpty()) << c.args.join(' ').toStdString();
    }
    SymbolsOptions o;
    QString error;
    ASSERT_TRUE(moxlib::ParseSymbolsOptions({"--render", "42", "--size", "64x48", "--out", "o.png", "l.gly"}, o, error));
    EXPECT_EQ(o.code, 42);
    EXPECT_EQ(o.size, QSize(64, 48));
    EXPECT_EQ(o.out, QString("o.png"));
    EXPECT_EQ(o.library, QString("l.gly"));
}

TEST(SymbolsOptionsTest, RussianCounts)
{
    EXPECT_EQ(moxlib::CountOfSigns(1), QString("1 знак"));
    EXPECT_EQ(moxlib::CountOfSigns(3), QString("3 знака"));
    EXPECT_EQ(moxlib::CountOfSigns(11), QString("11 знаков"));
    EXPECT_EQ(moxlib::CountOfSigns(21), QString("21 знак"));
    EXPECT_EQ(moxlib::CountOfSigns(87), QString("87 знаков"));
}

TEST_F(SymbolsApp, RenderDrawsOneSampleOfTheAskedSize)
{
    QString out;
    ASSERT_EQ(Run({"--render", "300", "--size", "64x40", "--out", Path("луг.png"), library}, &out), 0);
    EXPECT_TRUE(out.contains("знак 300 (FILL), 64x40")) << out.toStdString();
    QImage image(Path("луг.png"));
    ASSERT_EQ(image.size(), QSize(64, 40));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 180, 0));  // the solid fill
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));      // its black border
}

// A larger picture shows the sign larger: --size scales the sample, it
// does not only add paper around it.
TEST_F(SymbolsApp, ALargerPictureDrawsTheSignLarger)
{
    auto inkWidth = [](const QImage& image) {
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    ASSERT_EQ(Run({"--render", "100", "--size", "160x100", "--out", Path("1.png"), library}), 0);
    ASSERT_EQ(Run({"--render", "100", "--size", "480x300", "--out", Path("3.png"), library}), 0);
    const QImage small(Path("1.png")), large(Path("3.png"));
    ASSERT_EQ(large.size(), QSize(480, 300));
    // The road across the sample, three times as thick.
    auto thickness = [](const QImage& image) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(image.width() / 2, y) == QColor(200, 0, 0)) ++rows;
        return rows;
    };
    ASSERT_GT(thickness(small), 0);
    EXPECT_NEAR(thickness(large), 3 * thickness(small), 2);
    EXPECT_GE(inkWidth(large), 3 * inkWidth(small) - 6);
}

TEST_F(SymbolsApp, RenderRefusesWhatItCannotDraw)
{
    QString err;
    EXPECT_EQ(Run({"--render", "12345", "--out", Path("x.png"), library}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("нет знака с B_CODE 12345")) << err.toStdString();
    EXPECT_EQ(Run({"--render", "300", "--out", Path("x.png"), Path("нет.gly")}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("не найдена")) << err.toStdString();
    dir.write("плохая.gly", "{\"format\": \"gly\", \"version\": 1, \"catalogue\": [");
    EXPECT_EQ(Run({"--render", "300", "--out", Path("x.png"), Path("плохая.gly")}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("не открыта")) << err.toStdString();
    // A folder that does not exist: nothing half-written is left.
    EXPECT_EQ(Run({"--render", "300", "--out", Path("нет/x.png"), library}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("Рисунок не записан")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.png")));
}

TEST_F(SymbolsApp, SheetListsEverySignOnce)
{
    QString out;
    ASSERT_EQ(Run({"--sheet", Path("лист.png"), "--columns", "3", library}, &out), 0);
    EXPECT_TRUE(out.contains("3 знака")) << out.toStdString();
    QImage sheet(Path("лист.png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet.width(), 2 * 16 + 3 * 176);

    const std::string path = library.toStdString();
    CGLYCatalog catalogue(path);
    CGLYCore core(path);
    const auto signs = moxlib::ListSigns(catalogue, core);
    std::vector<std::pair<int, QString>> listed;
    for (const auto& s : signs) listed.push_back({s.code, s.name + " | " + s.group});
    const std::vector<std::pair<int, QString>> expected = {
        {100, "Шоссе | Дороги"},
        {110, "Мост деревянный | Дороги › Мосты"},
        {300, "Луг | Растительность"},
    };
    // The table's "Шоссе" is the tree's sign again; entries of code 0 are left out.
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(signs[0].type, QString("PEN"));
}

TEST_F(SymbolsApp, WindowListsPicksAndShowsTheirSample)
{
    moxlib::SymbolsWindow window;
    int asked = 0;
    window.askCode = [&](int& code) {
        ++asked;
        code = 300;
        return true;
    };
    window.Start(library);
    CMoxDlg* browser = window.Browser();
    ASSERT_TRUE(browser->IsOpen());
    EXPECT_EQ(window.Library(), library);
    CTreeGLY* tree = browser->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->expandItem(tree->topLevelItem(0));  // the root comes closed
    tree->expandItem(tree->topLevelItem(0)->child(0));
    QTreeWidgetItem* road = tree->findItems("Шоссе", Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    ASSERT_NE(road, nullptr);

    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(road).center());
    for (QAction* a : tree->FixedMenu()->actions())
        if (a->data().toInt() == CTreeGLY::ID_PICK_TEXT) a->trigger();
    QApplication::processEvents();
    ASSERT_EQ(window.Picks()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = window.Picks()->topLevelItem(0);
    EXPECT_EQ(row->text(1), QString("1 · Текст"));
    EXPECT_EQ(row->text(2), QString("100"));
    EXPECT_EQ(row->text(3), QString("Шоссе [100]"));
    ASSERT_EQ(window.Sample().size(), QSize(320, 200));
    EXPECT_EQ(window.Sample().pixelColor(10, 100), QColor(200, 0, 0));  // the road along the middle

    // "Знак по B_CODE": the program asks for the code itself.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(3, tree->viewport()->height() - 3));
    tree->LastMenu()->actions().first()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(window.Picks()->topLevelItemCount(), 2);
    EXPECT_EQ(window.Picks()->topLevelItem(1)->text(1), QString("3 · Знак по B_CODE"));
    EXPECT_EQ(window.Sample().pixelColor(100, 100), QColor(0, 180, 0));
    window.close();
    EXPECT_FALSE(browser->IsOpen());
}

// «Знак по B_CODE» cancelled picks nothing.
TEST_F(SymbolsApp, ACancelledCodeQuestionAddsNoPick)
{
    moxlib::SymbolsWindow window;
    int asked = 0;
    window.askCode = [&](int&) {
        ++asked;
        return false;
    };
    window.Start(library);
    CTreeGLY* tree = window.Browser()->Tree();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(3, tree->viewport()->height() - 3));
    ASSERT_NE(tree->LastMenu(), nullptr);
    tree->LastMenu()->actions().first()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.Picks()->topLevelItemCount(), 0);
    window.close();
}

// The browser of the standalone tool places itself as in any host: centred
// on the main window the first time, then where the user left it.
TEST_F(SymbolsApp, TheBrowserOpensOnItsHostThenWhereItWasLeft)
{
    QRect left;
    {
        moxlib::SymbolsWindow window;
        window.Start(library);
        CMoxDlg* browser = window.Browser();
        const QRect host = window.frameGeometry();
        EXPECT_LE(std::abs(browser->geometry().center().x() - host.center().x()), 2)
            << browser->geometry().center().x() << " " << host.center().x();
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(screen->availableGeometry().contains(browser->geometry())) << browser->geometry().x() << ","
                                                                               << browser->geometry().y();
        browser->move(browser->pos() + QPoint(-37, 23));
        QApplication::processEvents();
        left = browser->geometry();
        window.close();
    }
    moxlib::SymbolsWindow again;
    again.Start(library);
    EXPECT_EQ(again.Browser()->geometry(), left);
    again.close();
}

TEST_F(SymbolsApp, ProgramRendersHeadless)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(ZENT_SYMBOLS_EXE, {"--render", "100", "--size", "160x100", "--out", Path("sign.png"), library});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(Path("sign.png")).size(), QSize(160, 100));
    p.start(ZENT_SYMBOLS_EXE, {"--render", "100"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);  // wrong usage, as zent6-convert says it
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("--out"));
}

// Pictures go only where a regular file may stand: a pipe or a device in the
// output's place (or at the end of a link) is refused and left as it was,
// and a read-only file is named as such.
TEST_F(SymbolsApp, PicturesNeverReplaceDevicesPipesOrReadOnlyFiles)
{
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0644), 0);
    std::string device = dir.file("pipe.png");
    if (::geteuid() == 0 && ::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        device = dir.file("null");
    std::filesystem::create_symlink(device, dir.file("link.png"));
    for (const char* target : {"pipe.png", "link.png"}) {
        SCOPED_TRACE(target);
        QString err;
        EXPECT_EQ(Run({"--render", "300", "--out", Path(target), library}, nullptr, &err), 1);
        EXPECT_TRUE(err.contains("не обычный файл")) << err.toStdString();
        EXPECT_EQ(Run({"--sheet", Path(target), library}, nullptr, &err), 1);
        EXPECT_TRUE(err.contains("не обычный файл")) << err.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("pipe.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));

    QString err;
    EXPECT_EQ(Run({"--sheet", "/proc/version", library}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("/proc/version доступен только для чтения")) << err.toStdString();
    dir.write("locked.png", "mine");
    ::chmod(dir.file("locked.png").c_str(), 0444);
    EXPECT_EQ(Run({"--render", "300", "--out", Path("locked.png"), library}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("только для чтения")) << err.toStdString();
    EXPECT_EQ(dir.read("locked.png"), "mine");
}

namespace {

// A library of `n` line signs in groups of 700.
std::string ManySigns(int n)
{
    std::string catalogue = R"({"level": 0, "name": "Много"})", symbols;
    for (int i = 0; i < n; ++i) {
        if (i % 700 == 0) catalogue += ",{\"level\": 1, \"name\": \"Группа " + std::to_string(i / 700 + 1) + "\"}";
        const std::string code = std::to_string(1000 + i);
        catalogue += ",{\"level\": 2, \"code\": " + code + ", \"type\": 9, \"name\": \"Знак " + code + "\"}";
        symbols += std::string(i ? "," : "") + "{\"code\": " + code +
                   R"(, "type": "PEN", "layers": [{"colour": [0, 0, 0], "style": 0, "width": 1.0}]})";
    }
    return R"({"format": "gly", "version": 1, "catalogue": [)" + catalogue + R"(], "symbols": [)" + symbols + "]}";
}

} // namespace

// A contact sheet of any size is cut into pages of bounded size; every sign
// stands on exactly one page, and a group that goes on over a page break is
// headed again.
TEST_F(SymbolsApp, LargeSheetsArePagedAndEverySignAppearsOnce)
{
    std::vector<moxlib::SheetSign> signs;
    for (int i = 0; i < 20000; ++i)
        signs.push_back({i + 1, QString("Знак %1").arg(i), QString("Группа %1").arg(i / 700), "PEN"});
    for (int columns : {1, 6, 50}) {
        SCOPED_TRACE(columns);
        const auto pages = moxlib::LayoutSheet(signs, columns);
        EXPECT_GT(pages.size(), 1u);
        std::vector<int> seen(signs.size(), 0);
        for (const auto& page : pages) {
            EXPECT_LE(page.height, 8000);
            EXPECT_LE(static_cast<long long>(page.height) * moxlib::SheetWidth(columns), 16LL * 1024 * 1024);
            ASSERT_FALSE(page.cells.empty());
            ASSERT_FALSE(page.headings.empty());
            EXPECT_EQ(page.headings.front().second, 16 + 56);  // every page starts with a heading
            for (const auto& c : page.cells) {
                ++seen[c.sign];
                EXPECT_LE(c.at.y() + 154, page.height);
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(signs.size()));
    }

    // Through the tool: one file per page beside the name given.
    dir.write("много.gly", ManySigns(1500));
    QString out;
    ASSERT_EQ(Run({"--sheet", Path("лист.png"), "--columns", "2", Path("много.gly")}, &out), 0);
    EXPECT_FALSE(QFile::exists(Path("лист.png")));
    int pages = 0;
    while (QFile::exists(Path(("лист-" + std::to_string(pages + 1) + ".png").c_str()))) ++pages;
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(out.contains(QString("лист %1 из %1").arg(pages))) << out.toStdString();
    const QImage last(Path(("лист-" + std::to_string(pages) + ".png").c_str()));
    EXPECT_FALSE(last.isNull());
    EXPECT_LE(last.height(), 8000);
}

// Names on the contact sheet go onto two lines between words; only a name
// two lines cannot hold is cut, and then on its second line.
TEST(SheetNames, WrapOntoTwoLines)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics m(font);
    const int w = 160;
    struct Case {
        QString name;
        QStringList lines;
    };
    const Case cases[] = {
        {"Церкви", {"Церкви"}},
        // Names that differ only in their last words show them.
        {"Здание неогнестойкое одноэтажное", {"Здание неогнестойкое", "одноэтажное"}},
        {"Здание неогнестойкое 2–4 этажа", {"Здание неогнестойкое 2–4", "этажа"}},
        {"  Башни   водонапорные ", {"Башни водонапорные"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(moxlib::NameLines(c.name, m, w), c.lines) << c.name.toStdString();

    // Too long for two lines: the second line ends in «…», neither is wider than the cell.
    const QString longName = "Границы заповедников, заказников, национальных парков и других особо охраняемых территорий";
    const QStringList two = moxlib::NameLines(longName, m, w);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026))) << two[1].toStdString();
    // One word wider than a line is broken where the line ends.
    const QStringList word = moxlib::NameLines(QString(60, QChar(0x0416)), m, w);
    ASSERT_EQ(word.size(), 2);
    EXPECT_TRUE(word[0].size() > 5 && word[0].size() < 60);
    for (const QStringList& lines : {two, word})
        for (const QString& l : lines) EXPECT_LE(m.horizontalAdvance(l), w) << l.toStdString();
}

// The sample library as the programs show it: the sign font is loaded from
// the program folder, every character the library's point signs name is in
// it, and every sign draws something, the point signs whole inside their
// sample (nothing cut at an edge).
TEST(SampleLibrary, EverySignDrawsWholeWithTheSignFont)
{
    const QString path = QCoreApplication::applicationDirPath() + "/symbols/topo25-100.gly";
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QStringList families = moxlib::LoadSignFonts();
    ASSERT_TRUE(families.contains("Zent Topo")) << families.join(", ").toStdString();

    CGLYCatalog catalogue(path.toStdString());
    CGLYCore core(path.toStdString());
    ASSERT_TRUE(catalogue.IsOk() && core.IsOk());
    const auto signs = moxlib::ListSigns(catalogue, core);
    ASSERT_GE(signs.size(), 100u);
    QFont font("Zent Topo");
    const QFontMetrics metrics(font);
    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setPixelSize(11);
    const QFontMetrics nameMetrics(nameFont);
    int markers = 0;
    for (const auto& s : signs) {
        SCOPED_TRACE(s.code);
        const QImage img = moxlib::RenderSign(s.code, QSize(160, 100));
        // The painter's black border takes the last column and row.
        int ink = 0, left = 160, right = -1, top = 100, bottom = -1;
        for (int y = 0; y < 98; ++y)
            for (int x = 0; x < 158; ++x)
                if (img.pixelColor(x, y) != Qt::white) {
                    ++ink;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_GT(ink, 20) << s.name.toStdString();
        // The contact sheet shows the name whole.
        EXPECT_EQ(moxlib::NameLines(s.name, nameMetrics, 160).join(' ').toStdString(), s.name.simplified().toStdString());
        if (s.type != "MARKER") continue;
        ++markers;
        const GLVHANDLE symbol = core.GetSymbol(s.code);
        for (int n = 1; n <= core.GetLayers(symbol); ++n) {
            const GLVHANDLE layer = core.GetSymbolLayer(symbol, n);
            EXPECT_EQ(core.GetMarkerFont(layer), "Zent Topo");
            EXPECT_TRUE(metrics.inFontUcs4(uint(core.GetMarkerSmb(layer)) & 0xFFFF)) << core.GetMarkerSmb(layer);
        }
        EXPECT_GT(left, 0) << s.name.toStdString();
        EXPECT_GT(top, 0) << s.name.toStdString();
        EXPECT_LT(right, 157) << s.name.toStdString();
        EXPECT_LT(bottom, 97) << s.name.toStdString();
    }
    EXPECT_GE(markers, 40);
}

// The QGIS export and the SVG pictures of the sample library, as files: what
// the style holds (QGIS itself reads it in the test Qgis.*), the sign font
// beside it, a picture per point sign; a target that is not a regular file
// is refused; the window's «Экспорт в QGIS…» writes the same file.
TEST_F(SymbolsApp, ExportsTheLibraryForQgisAndAsSvg)
{
    const QString sample = QCoreApplication::applicationDirPath() + "/symbols/topo25-100.gly";
    QString out, err;
    ASSERT_EQ(Run({"--export-qgis", Path("стиль.xml"), sample}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("zent-topo.ttf"))) << out.toStdString();
    QFile file(Path("стиль.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    std::map<QString, int> kinds;
    std::map<QString, QString> layerOf;  // top-level symbol name → its first layer's class
    QString fontOfChurch, chrOfChurch, dashOfHalfContour;
    QXmlStreamReader r(xml);
    int depth = 0;
    QString current;
    ASSERT_TRUE(r.readNextStartElement());
    EXPECT_EQ(r.name(), QStringLiteral("qgis_style"));
    EXPECT_EQ(r.attributes().value("version"), QStringLiteral("2"));
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QStringLiteral("symbol")) {
            if (++depth == 1) {
                current = r.attributes().value("name").toString();
                ++kinds[r.attributes().value("type").toString()];
                EXPECT_FALSE(r.attributes().value("tags").isEmpty()) << current.toStdString();
            }
        } else if (r.isEndElement() && r.name() == QStringLiteral("symbol")) {
            --depth;
        } else if (r.isStartElement() && r.name() == QStringLiteral("layer") && depth == 1 && !layerOf.count(current)) {
            layerOf[current] = r.attributes().value("class").toString();
        } else if (r.isStartElement() && r.name() == QStringLiteral("prop")) {
            const QString k = r.attributes().value("k").toString(), v = r.attributes().value("v").toString();
            if (current == "Церкви (12001)" && k == "font") fontOfChurch = v;
            if (current == "Церкви (12001)" && k == "chr") chrOfChurch = v;
            if (current == "Полугоризонтали (41003)" && k == "customdash") dashOfHalfContour = v;
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();

    const std::string path = sample.toStdString();
    CGLYCatalog catalogue(path);
    CGLYCore core(path);
    std::map<QString, int> want;
    std::set<int> markerCodes;
    for (const auto& s : moxlib::ListSigns(catalogue, core)) {
        ++want[s.type == "MARKER" ? "marker" : s.type == "PEN" ? "line" : "fill"];
        if (s.type == "MARKER") markerCodes.insert(s.code);
    }
    EXPECT_EQ(kinds, want);
    EXPECT_EQ(layerOf["Церкви (12001)"], "FontMarker");
    EXPECT_EQ(fontOfChurch, "Zent Topo");
    EXPECT_EQ(chrOfChurch, QString(QChar(0xE000)));
    // Dashes of 4 mm and gaps of 1 mm as the painter reads them (3.9 mm: the
    // units truncate), and the pixel the painter leaves after a dash.
    EXPECT_EQ(dashOfHalfContour, "3.9;1.1");
    EXPECT_EQ(layerOf["Леса хвойные (51002)"], "SimpleFill");
    EXPECT_EQ(layerOf["Кварталы застроенные (штриховка 45°) (11003)"], "LinePatternFill");
    EXPECT_EQ(layerOf["Кладбища (12010)"], "PointPatternFill");

    // SVG: one picture per point sign, the character's outline in its colour.
    ASSERT_EQ(Run({"--export-svg", Path("svg"), sample}, &out, &err), 0) << err.toStdString();
    const QStringList svgs = QDir(Path("svg")).entryList({"*.svg"}, QDir::Files);
    EXPECT_EQ(svgs.size(), int(markerCodes.size()));
    QFile church(Path("svg/12001.svg"));
    ASSERT_TRUE(church.open(QIODevice::ReadOnly));
    const QByteArray svg = church.readAll();
    EXPECT_TRUE(svg.contains("<path fill=\"#000000\"")) << svg.left(300).toStdString();
    EXPECT_TRUE(svg.contains(" d=\"M")) << svg.left(300).toStdString();

    // A pipe in the target's place is refused, nothing hangs.
    ASSERT_EQ(::mkfifo(dir.file("труба.xml").c_str(), 0644), 0);
    EXPECT_EQ(Run({"--export-qgis", Path("труба.xml"), sample}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("не записана")) << err.toStdString();

    // From the window: the file the user chooses, the report in a box.
    moxlib::SymbolsWindow window;
    window.OpenLibrary(sample);
    QTRY_VERIFY(!window.Library().isEmpty());
    platform::ScriptedChoosers choose({Path("из окна.xml")});
    window.ExportToQgis();
    EXPECT_TRUE(QFile::exists(Path("из окна.xml")));
    ASSERT_FALSE(boxes.calls().empty());
    EXPECT_TRUE(boxes.calls().back().text.contains("точечных")) << boxes.calls().back().text.toStdString();
    ASSERT_EQ(choose.calls().size(), 1u);
    EXPECT_EQ(choose.calls()[0].kind, platform::ChooserKind::SaveFile);
}
