// The copy dialog (clipboard text, .xlsx, the opener) and the
// choice-from-list dialog (every type, renaming, deleting, moving).
#include "tessel/lists/ChoiceFromList.h"
#include "tessel/lists/DlgListCtrlToClipboard.h"
#include "tessel/lists/ListExport.h"
#include "tessel/lists/ListHooks.h"

#include "platform/msgbox.h"
#include "platform/profile.h"
#include "temp_dir.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace tessel;

namespace {

// Every call succeeds; only the UTF-16 text is kept, in text, for the tests to compare.
class FakeClipboard : public ClipboardAccess {
public:
    bool Open() override { return true; }
    bool Empty() override { return true; }
    bool PutAnsi(const std::string&) override { return true; }
    bool PutUnicode(const std::u16string& t) override
    {
        text = QString::fromStdU16String(t);
        return true;
    }
    bool Close() override { return true; }
    QString text;
};

// Five rounds of event processing and deferred deletions, so that work posted by the dialogs is
// finished before the next check.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class Dialogs : public ::testing::Test {
protected:
    // Each test gets its own profile file, which TearDown unsets.
    void SetUp() override { platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini"))); }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }
    zent_test::TempDir tmp;
};

// Numbers use ` as the group mark, which the clipboard output drops ("1`125`695" becomes 1125695).
// The third row's date column holds text that is not a date.
void FillSource(GUICListCtrl& list)
{
    list.InsertColumn(0, QStringLiteral("Название"), LVCFMT_LEFT, 140, -1, COLUMN_TEXT);
    list.InsertColumn(1, QStringLiteral("Население"), LVCFMT_RIGHT, 70, -1, COLUMN_NUMBER);
    list.InsertColumn(2, QStringLiteral("Основан"), LVCFMT_LEFT, 70, -1, COLUMN_DATE);
    const char* rows[][3] = {{"Омск", "1`125`695", "07.08.1716"},
                             {"Тара", "26`000", "02.02.1594"},
                             {"Исилькуль", "23`500", "неизвестно"}};
    for (const auto& r : rows) {
        const int row = list.AddString(QString::fromUtf8(r[0]));
        list.SetItemText(row, 1, QString::fromUtf8(r[1]));
        list.SetItemText(row, 2, QString::fromUtf8(r[2]));
    }
}

struct CopyChoice {
    bool selectedOnly = false;
    bool captions = false;
    bool spreadsheet = false;
    // The values are indexes into the dialog's column list, which follows the source's display
    // order.
    std::vector<int> uncheck;  // rows of the column list to uncheck
};

// This is run as a modal responder. It sets the column checks and the three boxes, clicks button
// 1, and returns the result the dialog ended with.
int AnswerCopy(CProResize& d, const CopyChoice& c)
{
    auto& dlg = static_cast<CDlgListCtrlToClipboard&>(d);
    for (int r : c.uncheck) dlg.GetColumnList()->SetCheck(r, 0);
    dlg.Control<QCheckBox>(CDlgListCtrlToClipboard::IDC_SELECTED_ONLY)->setChecked(c.selectedOnly);
    dlg.Control<QCheckBox>(CDlgListCtrlToClipboard::IDC_CAPTIONS)->setChecked(c.captions);
    dlg.Control<QCheckBox>(CDlgListCtrlToClipboard::IDC_SPREADSHEET)->setChecked(c.spreadsheet);
    dlg.Control<QPushButton>(1)->click();
    return dlg.result();
}

// The Python that users' spreadsheet checks run with: the system's own
// first (where Debian's python3-openpyxl lives), then any on the path;
// empty when none of them has openpyxl.
QString PythonWithOpenpyxl()
{
    // The system interpreter is tried first. If the one on the path is the same file, it is probed
    // twice, which is harmless.
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty()) candidates << onPath;
    for (const QString& python : candidates) {
        if (!QFile::exists(python)) continue;
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // A candidate counts only if "import openpyxl" exits normally with code 0 within 60
        // seconds.
        if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return python;
    }
    return QString();
}

} // namespace

TEST_F(Dialogs, CopyDialogPutsTheChosenColumnsAndRowsOnTheClipboard)
{
    GUICListCtrl source;
    FillSource(source);
    // Display order {1, 0, 2} puts the population column first, and both the column list and the
    // copied text follow that order.
    source.SetColumnOrderArray({1, 0, 2});
    // Rows 2 and 0 end up selected.
    source.SetSelIndex(2);
    source.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    FakeClipboard clip;
    ScopedClipboardAccess useFake(clip);

    struct Case {
        CopyChoice choice;
        QString expected;
    };
    // In the first case, only the selected rows 0 and 2 are copied, with captions, and the date
    // column is unchecked. In the second, all rows are copied, without captions, and the
    // population column is unchecked. Each line ends with a tab before the newline.
    const Case cases[] = {
        {{true, true, false, {2}}, QStringLiteral("Население\tНазвание\t\n1125695\tОмск\t\n23500\tИсилькуль\t\n")},
        {{false, false, false, {0}}, QStringLiteral("Омск\t07.08.1716\t\nТара\t02.02.1594\t\nИсилькуль\tнеизвестно\t\n")},
    };
    for (const Case& c : cases) {
        QStringList rowsShown;
        ScopedModalResponder responder([&](CProResize& d) {
            auto& dlg = static_cast<CDlgListCtrlToClipboard&>(d);
            // Before answering, the responder records each column's name and check mark. Every run
            // expects all three checked, so earlier unchecks are not kept.
            for (int r = 0; r < dlg.GetColumnList()->GetItemCount(); ++r)
                rowsShown << dlg.GetColumnList()->GetItemText(r, 0) + (dlg.GetColumnList()->GetCheck(r) ? "+" : "-");
            return AnswerCopy(d, c.choice);
        });
        EXPECT_EQ(source.CopyThisToClipboard(), 1);
        EXPECT_EQ(rowsShown, (QStringList{"Население+", "Название+", "Основан+"}));
        EXPECT_EQ(clip.text, c.expected);
    }

    // Only selected rows and none selected: just the captions.
    source.SetItemState(-1, 0, LVIS_SELECTED);
    // With only selected rows asked for and no row selected, just the caption line of all three
    // columns is copied.
    ScopedModalResponder responder([&](CProResize& d) { return AnswerCopy(d, {true, true, false, {}}); });
    EXPECT_EQ(source.CopyThisToClipboard(), 1);
    EXPECT_EQ(clip.text, QStringLiteral("Население\tНазвание\tОснован\t\n"));

    // Without a source list OK stays disabled.
    CDlgListCtrlToClipboard empty;
    // No source was set, so after initialisation the OK button (id 1) is disabled.
    empty.EnsureInitialized();
    EXPECT_FALSE(empty.Control(1)->isEnabled());
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("В буфер обмена"));
}

TEST_F(Dialogs, SpreadsheetChoiceWritesAWorkbookAndOpensIt)
{
    GUICListCtrl source;
    FillSource(source);
    FakeClipboard clip;
    ScopedClipboardAccess useFake(clip);
    QString opened;
    bool openerWorks = true;
    // The opener records the path and reports success or failure as openerWorks says, so no real
    // program is started.
    ScopedFileOpener opener([&](const QString& path) {
        opened = path;
        return openerWorks;
    });
    CDlgListCtrlToClipboard dlg;
    dlg.SetSource(&source);
    ScopedModalResponder responder([&](CProResize& d) { return AnswerCopy(d, {false, true, true, {}}); });
    // Captions are on and spreadsheet is on.
    EXPECT_EQ(dlg.DoModal(), CProResize::IDOK);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened, dlg.GetWorkbookPath());
    EXPECT_TRUE(opened.endsWith(QStringLiteral(".xlsx")));
    ASSERT_TRUE(QFile::exists(opened));

    // Read it back: numbers as numbers, texts as texts, the caption row
    // bold; founding days before 1900 cannot be spreadsheet dates, so the
    // whole column holds them as sortable text.
    const QString python = PythonWithOpenpyxl();
    // The read-back is skipped when no interpreter has openpyxl; the file checks above still run.
    if (!python.isEmpty()) {
        QProcess p;
        // The script prints each row's values as Python reprs joined by |, then whether cell A1 is
        // bold.
        p.start(python, {QStringLiteral("-c"), QStringLiteral(
                                                   "import sys, openpyxl\n"
                                                   "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                   "for row in ws.iter_rows(values_only=True):\n"
                                                   "    print('|'.join(repr(v) for v in row))\n"
                                                   "print(ws['A1'].font.b)\n"),
                                     opened});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
                  QStringLiteral("'Название'|'Население'|'Основан'\n"
                                 "'Омск'|1125695|'1716-08-07'\n"
                                 "'Тара'|26000|'1594-02-02'\n"
                                 "'Исилькуль'|23500|'неизвестно'\n"
                                 "True\n"))
            << QString::fromUtf8(p.readAllStandardError()).toStdString();
    }
    QFile::remove(opened);

    // No program for spreadsheets: a message with the file's path; the
    // dialog stays open.
    openerWorks = false;
    platform::ScriptedMessageBoxes boxes;
    CDlgListCtrlToClipboard again;
    again.SetSource(&source);
    int result = 0;
    // The responder stores -1 if the dialog is still visible after OK, so a failed open keeps it
    // open.
    ScopedModalResponder responder2([&](CProResize& d) {
        AnswerCopy(d, {false, false, true, {}});
        result = d.isVisible() ? -1 : d.result();
        return d.result();
    });
    again.DoModal();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Не могу открыть электронную таблицу.")));
    EXPECT_TRUE(boxes.last().text.contains(again.GetWorkbookPath()));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.last().icon(), unsigned(platform::MB_ICONINFORMATION));
    // The failed open does not end the dialog with OK.
    EXPECT_NE(again.result(), CProResize::IDOK);
    EXPECT_FALSE(clip.text.isEmpty());
    QFile::remove(again.GetWorkbookPath());
}

// The users' locale writes 0,5 where the file format wants 0.5. A workbook
// written there must still read back with numbers as numbers and one type
// per column: days as dates, or, in a column with a day before 1900, every
// day as text.
TEST_F(Dialogs, WorkbookWrittenInTheRussianLocaleReadsBackTyped)
{
    // The C locale's name is kept so that the Restore object below can put it back.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "the locale ru_RU.UTF-8 is not installed";
    const QLocale qtBefore;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The destructor runs on every way out, including failed ASSERTs and GTEST_SKIP, and restores
    // both the C locale and Qt's default.
    struct Restore {
        std::string c;
        QLocale qt;
        ~Restore()
        {
            std::setlocale(LC_ALL, c.c_str());
            QLocale::setDefault(qt);
        }
    } restore{before, qtBefore};
    // This checks that printf really writes a decimal comma now, so the test is not run under a
    // locale that did not take.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    ASSERT_STREQ(probe, "0,5");

    const QString python = PythonWithOpenpyxl();
    if (python.isEmpty()) GTEST_SKIP() << "no python3 with openpyxl (tools/install-deps installs it)";

    // The exporter is fed directly, without the dialog.
    ListExport data;
    data.withCaptions = true;
    data.captions = {"Название", "Площадь, км²", "Перепись", "Основан", "Месяц переписи"};
    data.types = {COLUMN_TEXT, COLUMN_NUMBER, COLUMN_DATE, COLUMN_DATE, COLUMN_MONTH};
    data.widths = {265, 83, 90, 90, 61};  // widths of 37.857... characters and the like
    // The rows mix a group mark with a decimal comma ("1`234,75"), a bare "0,5", days as
    // dd.mm.yyyy, months as m/yyyy, and a founding column with pre-1900 days and a non-date.
    data.rows = {
        {"Омск", "572,9", "14.10.2010", "07.08.1716", "10/2010"},
        {"Тара", "1`234,75", "09.10.2021", "02.02.1594", "10/2021"},
        {"Исилькуль", "0,5", "01.03.1900", "неизвестно", "3/1900"},
    };
    const QString path = QString::fromStdString(tmp.file("переписи.xlsx"));
    QString why;
    ASSERT_TRUE(WriteXlsx(data, path, &why)) << why.toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The reader runs under the same locale.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    p.setProcessEnvironment(env);
    // First, every member of the zip archive is searched for an attribute value of optional minus,
    // digits, a comma and a digit, that is, a number written with a decimal comma. Then, for each
    // column from row 2 on, the script prints its set of value types and its values.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, re, zipfile, openpyxl\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "bad = [n for n in z.namelist()\n"
                                    "       if re.search(rb'=\"-?[0-9]+,[0-9]', z.read(n))]\n"
                                    "print('decimal commas:', bad)\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "for col in ws.iter_cols(min_row=2, values_only=True):\n"
                                    "    print(sorted({type(v).__name__ for v in col}), list(col))\n"),
                     path});
    ASSERT_TRUE(p.waitForFinished(60000));
    // "10/2010" reads back as the first of that month. 1900-03-01 stays a date, while the founding
    // column, which holds pre-1900 days, is all text in year-month-day form, with the non-date
    // kept as it was.
    EXPECT_EQ(p.readAllStandardOutput().toStdString(),
              std::string("decimal commas: []\n"
                             "['str'] ['Омск', 'Тара', 'Исилькуль']\n"
                             "['float'] [572.9, 1234.75, 0.5]\n"
                             "['datetime'] [datetime.datetime(2010, 10, 14, 0, 0), datetime.datetime(2021, 10, 9, 0, 0), "
                             "datetime.datetime(1900, 3, 1, 0, 0)]\n"
                             "['str'] ['1716-08-07', '1594-02-02', 'неизвестно']\n"
                             "['datetime'] [datetime.datetime(2010, 10, 1, 0, 0), datetime.datetime(2021, 10, 1, 0, 0), "
                             "datetime.datetime(1900, 3, 1, 0, 0)]\n"))
        << p.readAllStandardError().toStdString();
    // The process's own formatting is back to the user's.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    // The locale is still Russian here because Restore has not run yet, so the writer did not
    // leave a different locale behind.
    EXPECT_STREQ(probe, "0,5");
}

// ------------------------------------------------------------ choice dialog

namespace {

// Layers of a map: the derived class keeps the names and applies every
// action to them.
class LayerChoice : public CTChoiceFromList {
public:
    // The dialog has no parent, and its list rows come from names.
    LayerChoice(unsigned type, QStringList names) : CTChoiceFromList(nullptr, type), names(std::move(names)) {}
    QStringList names;
    bool refuseDelete = false;
    QStringList log;

    using CTChoiceFromList::CanChoice;

protected:
    void FillList() override
    {
        GetList().InsertColumn(0, QStringLiteral("Слой"), LVCFMT_LEFT, 150);
        for (const QString& n : names) GetList().AddString(n);
    }
    // Each hook logs what it was given and mirrors the change into names, so the tests can compare
    // names with the list's rows.
    bool AfterExecuteRename(QString& name) override
    {
        log << "rename " + name;
        names[GetChoiceIndex()] = name;
        return true;
    }
    bool AfterExecuteInsert(QString& name) override
    {
        log << "insert " + name;
        names << name;
        return true;
    }
    bool AfterExecuteDelete() override
    {
        // Refusing leaves the row in the list.
        if (refuseDelete) return false;
        log << "delete " + GetChoiceText();
        names.removeAt(GetChoiceIndex());
        return true;
    }
    // target is the index the moved row ends at. Moving row 2 up logs "up 1" and swaps names 1 and
    // 2.
    bool AfterExecuteMoveUp(int target) override
    {
        log << QStringLiteral("up %1").arg(target);
        names.swapItemsAt(target, target + 1);
        return true;
    }
};

QStringList Rows(GUICListCtrl& list)
{
    QStringList out;
    // Only the first column's text is collected.
    for (int r = 0; r < list.GetItemCount(); ++r) out << list.GetItemText(r, 0);
    return out;
}

// This returns nullptr when no row is being edited.
QLineEdit* Editor(LayerChoice& dlg)
{
    Settle();
    for (QLineEdit* e : dlg.GetList().findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// A null text keeps whatever the editor holds, such as a generated name, while QString("") clears
// it. Settle then lets the dialog act on the key.
void Type(QLineEdit* editor, const QString& text, Qt::Key key = Qt::Key_Return)
{
    if (!text.isNull()) editor->setText(text);
    QTest::keyClick(editor, key);
    Settle();
}

// The names are already in sorted order, so a sorted list shows them as given and Rows can be
// compared with kLayers whether sorting is on or off.
const QStringList kLayers = {"Гидрография", "Дороги", "Растительность"};

} // namespace

TEST_F(Dialogs, EveryTypeHasItsButtonsAndCaptions)
{
    const unsigned bits[] = {CTChoiceFromList::DlgNoChoice, CTChoiceFromList::DlgChange, CTChoiceFromList::DlgDelete,
                             CTChoiceFromList::DlgInsert,   CTChoiceFromList::DlgMove,   CTChoiceFromList::DlgMultiDelete,
                             CTChoiceFromList::DlgNoLabelEdit, CTChoiceFromList::DlgButton};
    // All 256 combinations are tried; bit b of combo adds bits[b] to the type.
    for (unsigned combo = 0; combo < 256; ++combo) {
        unsigned type = 0;
        for (int b = 0; b < 8; ++b)
            if (combo & (1u << b)) type |= bits[b];
        auto has = [type](unsigned bit) { return (type & bit) != 0; };
        LayerChoice dlg(type, kLayers);
        // The places are taken before initialisation, as laid out at first, so that moves made for
        // the type can be compared against them.
        const QRect okPlace = dlg.Control(1)->geometry();
        const QRect propPlace = dlg.Control(CTChoiceFromList::IDC_BUTTON)->geometry();
        dlg.EnsureInitialized();
        const std::string at = "type 0x" + QString::number(type, 16).toStdString();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Выбор из списка")) << at;
        EXPECT_EQ(dlg.Control(1)->isHidden(), has(CTChoiceFromList::DlgNoChoice)) << at;
        EXPECT_EQ(dlg.GetDlgItemText(2), has(CTChoiceFromList::DlgNoChoice) ? QStringLiteral("Выход") : QStringLiteral("Отмена")) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_MOVEUP)->isHidden(), !has(CTChoiceFromList::DlgMove)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_MOVEDN)->isHidden(), !has(CTChoiceFromList::DlgMove)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_BUTTON)->isHidden(), !has(CTChoiceFromList::DlgButton)) << at;
        EXPECT_EQ(dlg.GetDlgItemText(CTChoiceFromList::IDC_BUTTON), QStringLiteral("Свойства")) << at;
        EXPECT_EQ(dlg.GetList().IsSortingEnabled(), has(CTChoiceFromList::DlgMove) ? 0 : 1) << at;
        EXPECT_EQ((dlg.GetList().GetStyle() & LVS_EDITLABELS) != 0, !has(CTChoiceFromList::DlgNoLabelEdit)) << at;
        // Help is there but disabled.
        EXPECT_TRUE(dlg.Control(CTChoiceFromList::ID_HELP_COMMAND)->isVisible() ||
                    !dlg.Control(CTChoiceFromList::ID_HELP_COMMAND)->isHidden()) << at;
        EXPECT_FALSE(dlg.Control(CTChoiceFromList::ID_HELP_COMMAND)->isEnabled()) << at;
        // With no choice and a properties button, the properties button takes OK's place.
        if (has(CTChoiceFromList::DlgNoChoice) && has(CTChoiceFromList::DlgButton)) {
            EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_BUTTON)->geometry().topLeft(), okPlace.topLeft()) << at;
        }
        // The group box's bottom edge.
        const int bottom = dlg.Control(CTChoiceFromList::IDC_GROUP)->geometry().bottom();
        const bool b = has(CTChoiceFromList::DlgButton), n = has(CTChoiceFromList::DlgNoChoice);
        if (!b && !n) { EXPECT_EQ(bottom, propPlace.bottom()) << at; }
        if (b && n) { EXPECT_EQ(bottom, propPlace.bottom()) << at; }
        if (!b && n) { EXPECT_EQ(bottom, okPlace.bottom()) << at; }
        if (b && !n) { EXPECT_LT(bottom, propPlace.top()) << at; }
        // Nothing selected yet; then one row.
        if (!n) {
            EXPECT_FALSE(dlg.Control(1)->isEnabled()) << at;
        }
        dlg.GetList().SetSelIndex(1);
        if (!n) {
            EXPECT_TRUE(dlg.Control(1)->isEnabled()) << at;
        }
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_CHANGE)->isEnabled(), has(CTChoiceFromList::DlgChange)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_DELETE)->isEnabled(), has(CTChoiceFromList::DlgDelete)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_INSERT)->isEnabled(), has(CTChoiceFromList::DlgInsert)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_MOVEUP)->isEnabled(), has(CTChoiceFromList::DlgMove)) << at;
        EXPECT_EQ(dlg.Control(CTChoiceFromList::IDC_BUTTON)->isEnabled(), true) << at;
        // The pop-up menu as the list shows it.
        QStringList items;
        // The responder collects the menu texts, shown with separators as "—", and chooses
        // nothing.
        ScopedPopupResponder popup([&](QMenu& menu) {
            for (QAction* a : menu.actions()) items << (a->isSeparator() ? QStringLiteral("—") : a->text());
            return nullptr;
        });
        dlg.GetList().RunMouseMenu(1, 0, 0);
        QStringList expected;
        // Enter appears only when choosing is allowed. Move and properties items follow the type,
        // and the clipboard and help items always close the menu.
        if (!n) expected << "&Ввод" << "—";
        expected << "&Изменить" << "&Удалить" << "&Добавить";
        if (has(CTChoiceFromList::DlgMove)) expected << "—" << "Вверх" << "Вниз";
        if (b) expected << "—" << "Свойства";
        expected << "—" << "В общий буфер" << "—" << "Справка";
        EXPECT_EQ(items, expected) << at;
    }
}

TEST_F(Dialogs, ChoiceEndsWithTheChosenRow)
{
    LayerChoice dlg(0x70, kLayers);
    dlg.GetList().SetItemData64(0, 0);  // nothing there yet
    dlg.EnsureInitialized();
    dlg.GetList().SetItemData(2, 33);
    dlg.GetList().SetItemData64(2, 0x123456789ULL);
    dlg.GetList().SetSelIndex(2);
    // Command 1 acts as OK. The getters then give row 2's index, text and both data values, with
    // the 32-bit and 64-bit data kept apart.
    dlg.OnCommand(1);
    EXPECT_EQ(dlg.result(), CProResize::IDOK);
    EXPECT_EQ(dlg.GetChoiceIndex(), 2);
    EXPECT_EQ(dlg.GetChoiceData(), quintptr(33));
    EXPECT_EQ(dlg.GetChoiceData64(), 0x123456789ULL);
    EXPECT_EQ(dlg.GetChoiceText(), QStringLiteral("Растительность"));
}

TEST_F(Dialogs, RenameChecksTheNameAndEscapeRestoresIt)
{
    platform::ScriptedMessageBoxes boxes;
    LayerChoice dlg(0x70, kLayers);
    dlg.show();
    dlg.EnsureInitialized();
    GUICListCtrl& list = dlg.GetList();
    list.SetSelIndex(1);
    dlg.OnCommand(CTChoiceFromList::IDC_CHANGE);
    QLineEdit* editor = Editor(dlg);
    ASSERT_NE(editor, nullptr);
    // The name of another row opens an error box and then reopens editing.
    Type(editor, QStringLiteral("Гидрография"));  // the name of another row
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Введённое наименование уже имеется!"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Ошибка в наименовании"));
    EXPECT_EQ(boxes.last().icon(), unsigned(platform::MB_ICONERROR));
    editor = Editor(dlg);  // editing is open again
    ASSERT_NE(editor, nullptr);
    const int beeps = ErrorBeepCount();
    Type(editor, QString(""));  // empty: a beep, no message, editing again
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(boxes.count(), 1u);
    editor = Editor(dlg);
    ASSERT_NE(editor, nullptr);
    // Escape drops the typed text: the rows and the hooks' log are untouched.
    Type(editor, QStringLiteral("ещё"), Qt::Key_Escape);
    EXPECT_EQ(Rows(list), kLayers);
    EXPECT_TRUE(dlg.log.isEmpty());
    // A good name goes to the derived class.
    dlg.OnCommand(CTChoiceFromList::IDC_CHANGE);
    Type(Editor(dlg), QStringLiteral("Автодороги"));
    EXPECT_EQ(Rows(list), (QStringList{"Гидрография", "Автодороги", "Растительность"}));
    EXPECT_EQ(dlg.log, (QStringList{"rename Автодороги"}));
    EXPECT_EQ(dlg.names, Rows(list));
    EXPECT_EQ(Editor(dlg), nullptr);
}

TEST_F(Dialogs, AddingGivesDefaultNamesAndEscapeRemovesTheRow)
{
    LayerChoice dlg(0x70, kLayers);
    dlg.show();
    dlg.EnsureInitialized();
    GUICListCtrl& list = dlg.GetList();
    dlg.OnCommand(CTChoiceFromList::IDC_INSERT);
    // Enter keeps the generated name. The second insert gets the same name with " 1" added.
    Type(Editor(dlg), QString());  // Enter on the generated name
    dlg.OnCommand(CTChoiceFromList::IDC_INSERT);
    Type(Editor(dlg), QString());
    EXPECT_EQ(Rows(list).mid(3), (QStringList{"Новое наименование", "Новое наименование 1"}));
    EXPECT_EQ(dlg.log, (QStringList{"insert Новое наименование", "insert Новое наименование 1"}));
    dlg.OnCommand(CTChoiceFromList::IDC_INSERT);
    // Escape removes the row being added: 3 + 2 rows remain, with the last, row 4, selected.
    Type(Editor(dlg), QStringLiteral("Болота"), Qt::Key_Escape);
    EXPECT_EQ(list.GetItemCount(), 5);
    EXPECT_TRUE(list.IsSelected(4));
    // Without Add in the type: a beep.
    LayerChoice plain(0x30, kLayers);
    // The type lacks Add, so the insert command only beeps and adds no row.
    plain.EnsureInitialized();
    const int beeps = ErrorBeepCount();
    plain.OnCommand(CTChoiceFromList::IDC_INSERT);
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(plain.GetList().GetItemCount(), 3);
}

TEST_F(Dialogs, EnterInAnEditOnlyListMovesOnToTheNextRow)
{
    LayerChoice dlg(CTChoiceFromList::DlgNoChoice | 0x70, kLayers);
    dlg.show();
    dlg.EnsureInitialized();
    GUICListCtrl& list = dlg.GetList();
    list.SetSelIndex(0);
    dlg.OnCommand(CTChoiceFromList::IDC_CHANGE);
    // With choosing off, Enter on an unchanged name moves the selection to the next row and opens
    // its editor.
    Type(Editor(dlg), QString());  // unchanged: on to row 1
    EXPECT_TRUE(list.IsSelected(1));
    QLineEdit* editor = Editor(dlg);
    ASSERT_NE(editor, nullptr);
    Type(editor, QString());  // row 2
    // Enter on the last row appends a new row with the default name, and Escape then removes it.
    Type(Editor(dlg), QString());  // the last row: a new row is added
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(3, 0), QStringLiteral("Новое наименование"));
    Type(Editor(dlg), QString(), Qt::Key_Escape);
    EXPECT_EQ(list.GetItemCount(), 3);
}

TEST_F(Dialogs, DeletingAsksAsTheTypeSays)
{
    {
        // Three rows, one question each; Cancel on the second stops.
        platform::ScriptedMessageBoxes boxes({platform::IDYES, platform::IDCANCEL});
        LayerChoice dlg(0x70, kLayers);
        dlg.EnsureInitialized();
        const int all[] = {0, 1, 2};
        // The questions start from the last selected row. Yes deletes the first row asked about,
        // and Cancel on the second leaves the rest.
        dlg.GetList().SetSelIndexes(all, 3, 1);
        dlg.OnCommand(CTChoiceFromList::IDC_DELETE);
        ASSERT_EQ(boxes.count(), 2u);
        EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Удалить строку «Растительность»?"));
        // The default is the second button.
        EXPECT_EQ(boxes.calls()[0].type & platform::MB_DEFMASK, static_cast<unsigned>(platform::MB_DEFBUTTON2));
        EXPECT_EQ(boxes.calls()[0].caption, QStringLiteral("Удаление"));
        EXPECT_EQ(boxes.calls()[0].buttons(), unsigned(platform::MB_YESNOCANCEL));
        EXPECT_EQ(boxes.calls()[0].icon(), unsigned(platform::MB_ICONQUESTION));
        EXPECT_EQ(Rows(dlg.GetList()), (QStringList{"Гидрография", "Дороги"}));
    }
    {
        // One selected row: Yes and No only.
        platform::ScriptedMessageBoxes boxes({platform::IDNO});
        LayerChoice dlg(0x70, kLayers);
        dlg.EnsureInitialized();
        dlg.GetList().SetSelIndex(1);
        dlg.OnCommand(CTChoiceFromList::IDC_DELETE);
        // With a single row selected, the box has Yes and No only, and No keeps the row.
        EXPECT_EQ(boxes.last().buttons(), unsigned(platform::MB_YESNO));
        EXPECT_EQ(dlg.GetList().GetItemCount(), 3);
    }
    {
        // Several at once after one question.
        platform::ScriptedMessageBoxes boxes({platform::IDYES});
        // With multi-delete, both rows go after one question, and a row stays selected.
        LayerChoice dlg(0x70 | CTChoiceFromList::DlgMultiDelete, kLayers);
        dlg.EnsureInitialized();
        const int two[] = {0, 2};
        dlg.GetList().SetSelIndexes(two, 2, 1);
        dlg.OnCommand(CTChoiceFromList::IDC_DELETE);
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Удалить выделенные строки?"));
        EXPECT_EQ(boxes.last().buttons(), unsigned(platform::MB_YESNO));
        EXPECT_EQ(Rows(dlg.GetList()), (QStringList{"Дороги"}));
        EXPECT_EQ(dlg.names, (QStringList{"Дороги"}));
        EXPECT_TRUE(dlg.GetList().IsSelected(0));  // something stays selected
    }
    {
        // A refused delete leaves the row selected.
        platform::ScriptedMessageBoxes boxes({platform::IDYES});
        LayerChoice dlg(0x70, kLayers);
        // The delete hook refuses, so the row stays and remains selected.
        dlg.refuseDelete = true;
        dlg.EnsureInitialized();
        dlg.GetList().SetSelIndex(0);
        dlg.OnCommand(CTChoiceFromList::IDC_DELETE);
        EXPECT_EQ(dlg.GetList().GetItemCount(), 3);
        EXPECT_TRUE(dlg.GetList().IsSelected(0));
    }
}

TEST_F(Dialogs, RowsMoveUpAndDownWithSortingOff)
{
    // The move type turns sorting off, so rows can be reordered.
    LayerChoice dlg(0x70 | CTChoiceFromList::DlgMove, kLayers);
    dlg.EnsureInitialized();
    GUICListCtrl& list = dlg.GetList();
    // The item data goes with the row: 7 ends on row 1.
    list.SetItemData(2, 7);
    list.SetSelIndex(2);
    dlg.OnCommand(CTChoiceFromList::IDC_MOVEUP);
    EXPECT_EQ(Rows(list), (QStringList{"Гидрография", "Растительность", "Дороги"}));
    EXPECT_EQ(list.GetItemData(1), quintptr(7));
    EXPECT_TRUE(list.IsSelected(1));
    EXPECT_FALSE(list.IsSelected(2));
    EXPECT_EQ(dlg.log, (QStringList{"up 1"}));
    // Moving down returns the row to its first place.
    dlg.OnCommand(CTChoiceFromList::IDC_MOVEDN);
    EXPECT_EQ(Rows(list), kLayers);
    list.SetItemState(2, 0, LVIS_SELECTED);
    // With only row 0 selected, Up is disabled, and the command only beeps.
    list.SetSelIndex(0);
    EXPECT_FALSE(dlg.Control(CTChoiceFromList::IDC_MOVEUP)->isEnabled());
    const int beeps = ErrorBeepCount();
    dlg.OnCommand(CTChoiceFromList::IDC_MOVEUP);
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(Rows(list), kLayers);
    // With sorting on (no move type) nothing moves.
    LayerChoice sorted(0x70, kLayers);
    sorted.EnsureInitialized();
    sorted.GetList().SetSelIndex(1);
    sorted.OnCommand(CTChoiceFromList::IDC_MOVEUP);
    EXPECT_EQ(Rows(sorted.GetList()), kLayers);
}
