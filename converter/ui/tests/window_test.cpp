// The window as users meet it: the question before shapes are replaced, the
// default fields of a new target, damaged data reported after a run, the
// inputs remembered for the next start, the chooser folders, the layout.
#include "ui_fixture.h"

#include "converter/core/objectfile.h"
#include "converter/core/palette.h"

#include "platform/translations.h"

#include <QFileDialog>

using namespace zent6;
using namespace zent6_ui_test;
using platform::IDNO;
using platform::IDYES;
using platform::ScriptedMessageBoxes;

class WindowTest : public ConversionTest {};

TEST_F(WindowTest, ReplacingAShapefileThatHoldsShapesIsAskedFirst)
{
    ChooseDatabase(SampleDatabase());
    WriteShapefile(out + "poly", SHPT_POLYGON);  // a polygon target switches to overwrite
    ChoosePoints(out + "poly.shp");
    ASSERT_EQ(dlg->Mode(), 1);
    Click(IDC_CHANGE_FIELDS);

    ScriptedMessageBoxes boxes({IDNO});
    Click(IDC_EXECUTE);
    ASSERT_EQ(boxes.count(), 1u);
    const auto box = boxes.last();
    EXPECT_TRUE(box.text.contains(Q(out + "poly.shp"))) << box.text.toStdString();
    EXPECT_EQ(box.caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(box.buttons(), platform::MB_YESNO);
    EXPECT_EQ(box.type & platform::MB_DEFMASK, platform::MB_DEFBUTTON2);  // No is the default
    EXPECT_FALSE(dlg->InProcess());
    EXPECT_EQ(ShapeCount(out + "poly.shp"), 1);  // untouched

    // A new target is nobody's data: no question.
    boxes.clear();
    ChoosePoints(out + "fresh.shp");
    Click(IDC_CHANGE_FIELDS);
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_GT(ShapeCount(out + "fresh.shp"), 0);
}

// In add mode (the default) a target that does not exist yet starts with the
// default fields, as in overwrite mode.
TEST_F(WindowTest, ANewTargetInAddModeStartsWithTheDefaultFields)
{
    std::vector<int> sizes;
    dlg->SetFieldsDialogRunner([&](COutFieldArray*, COutFieldArray* chosen, const QString&, QWidget*) {
        sizes.push_back(chosen->GetSize());
        return 1;
    });
    ChoosePoints(out + "new.shp");
    ASSERT_EQ(dlg->Mode(), 0);
    Click(IDC_CHANGE_FIELDS);
    ASSERT_EQ(sizes, std::vector<int>{9});
    EXPECT_EQ(dlg->pointFieldSet().chosen()[0].name, "N");
}

TEST_F(WindowTest, DamagedDataIsReportedInOneMessageAfterTheRun)
{
    SampleOptions options;
    options.sheets = 3;
    const std::string db = SampleDatabase(options);
    // Two object files of the first entry cut inside a record.
    int cut = 0;
    for (int s = 0; s < options.sheets && cut < 2; ++s) {
        if (!SampleHasObjectFile(0, s)) continue;
        const std::string file = ObjectFilePath(db, SampleKvsEntries()[0].number, s);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) - 7);
        ++cut;
    }
    ASSERT_EQ(cut, 2);
    ChooseDatabase(db);
    ChoosePoints(out + "p.shp");
    ChooseLines(out + "l.shp");
    Click(IDC_CHANGE_FIELDS);
    ScriptedMessageBoxes boxes;
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess() && boxes.count() > 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1u);
    const auto box = boxes.last();
    EXPECT_EQ(box.caption, QStringLiteral("Внимание!"));
    EXPECT_EQ(box.icon(), platform::MB_ICONWARNING);
    EXPECT_TRUE(box.text.contains(QStringLiteral("предупреждений: 2"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("смещение"))) << box.text.toStdString();
    EXPECT_EQ(dlg->lastRunSummary().warnings, 2);  // each file once, though both passes read it
    EXPECT_TRUE(Item<QProgressBar>(IDC_PROGRESS)->text().endsWith(QStringLiteral("предупреждений: 2")));
}

TEST_F(WindowTest, TheInputsComeBackAtTheNextStart)
{
    ChooseDatabase(SampleDatabase());
    auto* kvs = Item<QComboBox>(IDC_KVS_LIST);
    ASSERT_GT(kvs->count(), 2);
    kvs->setCurrentIndex(2);
    dlg->OnCVSSelect();
    auto* sheets = Item<QComboBox>(IDC_SHEET_LIST);
    ASSERT_GT(sheets->count(), 2);
    sheets->setCurrentIndex(2);
    const QString sheetText = sheets->currentText();
    ChoosePoints(out + "p.shp");
    ChooseLines(out + "l.shp");
    Item<QRadioButton>(IDC_MODE_OVERWRITE)->click();
    Item<QComboBox>(IDC_ENCODING)->setCurrentIndex(Item<QComboBox>(IDC_ENCODING)->findText("Windows"));
    const QString palette = Text(IDC_PALETTE_PATH);
    const QString kvsText = kvs->currentText();
    const QString dbText = Text(IDC_DB_PATH);
    EXPECT_TRUE(dbText.startsWith(Q(data.folder() + "db"))) << dbText.toStdString();
    dlg->OnClose();
    dlg.reset();

    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(IDC_DB_PATH), dbText);
    EXPECT_EQ(Item<QComboBox>(IDC_KVS_LIST)->currentText(), kvsText);
    EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->currentText(), sheetText);
    EXPECT_EQ(Text(IDC_POINT_PATH), Q(out + "p.shp"));
    EXPECT_EQ(Text(IDC_LINE_PATH), Q(out + "l.shp"));
    EXPECT_EQ(Text(IDC_PALETTE_PATH), palette);
    EXPECT_EQ(dlg->Mode(), 1);
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_OVERWRITE)->isChecked());
    EXPECT_EQ(Item<QComboBox>(IDC_ENCODING)->currentText(), QStringLiteral("Windows"));
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
}

TEST_F(WindowTest, ChoosersOpenWhereTheUserWasLast)
{
    const std::string db = SampleDatabase();
    {
        platform::ScriptedChoosers choosers({Q(db)});
        dlg->OnFolderSelect();
    }
    std::filesystem::create_directories(data.path() / "shapes");
    ChoosePoints(data.folder() + "shapes/p.shp");
    {
        // The line chooser without a line target opens in the point target's folder.
        platform::ScriptedChoosers choosers;
        Click(IDC_LINE_SELECT);
        ASSERT_EQ(choosers.calls().size(), 1u);
        EXPECT_EQ(choosers.calls()[0].start, Q(data.folder() + "shapes"));
        EXPECT_EQ(choosers.calls()[0].acceptLabel, QStringLiteral("Выбрать"));
    }
    dlg->OnClose();
    dlg.reset();
    // The next start: the database chooser opens in the database's parent
    // folder's last choice, the shape choosers in the last shape folder.
    platform::SetProfilePathForTesting(Q(home.file("profile.ini")));
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    Click(IDC_POINT_CLEAR);
    Click(IDC_LINE_CLEAR);
    platform::ScriptedChoosers choosers;
    Click(IDC_POINT_SELECT);
    ASSERT_EQ(choosers.calls().size(), 1u);
    EXPECT_EQ(choosers.calls()[0].start, Q(data.folder() + "shapes"));
}

TEST_F(WindowTest, FieldsButtonFollowsTheTargetsAndThePaletteFieldStretches)
{
    ChoosePoints(out + "p.shp");
    ChooseLines(out + "l.shp");
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    Click(IDC_POINT_CLEAR);
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    Click(IDC_LINE_CLEAR);
    EXPECT_FALSE(Item(IDC_CHANGE_FIELDS)->isEnabled());

    auto* paletteField = Item(IDC_PALETTE_PATH);
    auto* kvs = Item(IDC_KVS_LIST);
    const int before = paletteField->width();
    dlg->resize(dlg->width() + 300, dlg->height());
    QCoreApplication::processEvents();
    EXPECT_GE(paletteField->width(), before + 140);
    EXPECT_LE(kvs->geometry().right(), Item(IDC_PALETTE_SELECT)->geometry().left());
    EXPECT_LE(Item(IDC_SHEET_LIST)->geometry().right(), paletteField->geometry().left());
    EXPECT_LE(paletteField->geometry().right(), dlg->width());
}

// A text Qt itself provides (a standard button) speaks Russian.
TEST(QtTranslations, StandardTextsAreRussian)
{
    ASSERT_TRUE(platform::InstallQtTranslations());
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chooser.labelText(QFileDialog::Reject), QStringLiteral("Отмена")) << chooser.labelText(QFileDialog::Reject).toStdString();
    platform::SetUpSaveDialog(chooser, false, QStringLiteral("Выбрать"));
    EXPECT_EQ(chooser.labelText(QFileDialog::Accept), QStringLiteral("Выбрать"));
}
