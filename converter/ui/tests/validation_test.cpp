// The check before a run, the choice of the targets and of the palette.
#include "ui_fixture.h"

using namespace zent6;
using namespace zent6_ui_test;
using platform::MB_ICONSTOP;
using platform::ScriptedMessageBoxes;

namespace {

// A database whose only КВС entry (number 7) has no object file on its only
// sheet: the sheet list shows "Нет листов".
void WriteDatabaseWithoutSheets(const zent_test::TempDir& dir, const std::string& sub)
{
    std::filesystem::create_directories(dir.path() / sub);
    dir.write(sub + "/ZENTBASE", "");
    dir.write(sub + "/r42ind.ind", std::string("\x01\x00", 2));
    dir.write(sub + "/r42ind.dat", std::string("\x07\x00\x00\x01", 4));
    std::string name(65, '\0');
    name.replace(0, 4, "Test");
    dir.write(sub + "/r42dat.dat", name);
    dir.write(sub + "/r1list.ind", "1\n");
    std::string sheet(81, '\0');
    sheet.replace(0, 3, "N-1");
    dir.write(sub + "/r1list.dat", sheet);
}

} // namespace

TEST_F(DialogTest, CheckBeforeRunReportsEachMessageInOrder)
{
    ScriptedMessageBoxes boxes;
    // Presses "Расчёт" and expects exactly one stop box with this text.
    auto expectRefused = [&](const char* text, const char* caption = "Ошибка!") {
        boxes.clear();
        Click(IDC_EXECUTE);
        ASSERT_EQ(boxes.count(), 1u) << text;
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(text));
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8(caption));
        EXPECT_EQ(boxes.last().icon(), MB_ICONSTOP);
        EXPECT_FALSE(dlg->InProcess());
        EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    };

    expectRefused("Не выбрана БД ЗЕНТ 6");

    // A folder that is no database is said so with its name and the file it
    // lacks, and chooses nothing.
    std::filesystem::create_directories(data.path() / "plain");
    ChooseDatabase(data.folder() + "plain");
    const QString notDatabase = QStringLiteral("Выбранная БД не является БД ЗЕНТ 6\r\nВ папке ") +
                                Q(data.folder() + "plain") +
                                QStringLiteral(" нет файла ZENTBASE: это не папка базы данных ЗЕНТ 6.");
    EXPECT_EQ(boxes.last().text, notDatabase);
    EXPECT_TRUE(Text(IDC_DB_PATH).isEmpty());
    expectRefused("Не выбрана БД ЗЕНТ 6");

    std::filesystem::create_directories(data.path() / "marker");
    data.write("marker/ZENTBASE", "");
    boxes.clear();
    ChooseDatabase(data.folder() + "marker");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("Отсутствуют КВС!\r\n")));
    EXPECT_TRUE(boxes.last().text.contains(Q(data.folder() + "marker/r42dat.dat")));
    expectRefused("Отсутствуют КВС");
    // The marker gone since the folder was chosen: the check names the folder.
    std::filesystem::remove(data.path() / "marker" / "ZENTBASE");
    expectRefused((QStringLiteral("Выбранная БД не является БД ЗЕНТ 6\r\nВ папке ") + Q(data.folder() + "marker") +
                   QStringLiteral(" нет файла ZENTBASE: это не папка базы данных ЗЕНТ 6."))
                      .toUtf8()
                      .constData());

    WriteDatabaseWithoutSheets(data, "nosheets");
    boxes.clear();
    ChooseDatabase(data.folder() + "nosheets");
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(Item<QComboBox>(IDC_KVS_LIST)->currentText(), QStringLiteral("7 - Test"));
    EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->currentText(), QStringLiteral("Нет листов"));
    expectRefused("Отсутствуют листы");

    ChooseDatabase(SampleDatabase());
    ASSERT_GT(Item<QComboBox>(IDC_SHEET_LIST)->count(), 1);
    EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->itemText(0), QStringLiteral("Все листы"));
    // Choosing a folder that is no database keeps the database and its lists.
    {
        const QString db = Text(IDC_DB_PATH);
        const int kvs = Item<QComboBox>(IDC_KVS_LIST)->count(), sheets = Item<QComboBox>(IDC_SHEET_LIST)->count();
        ChooseDatabase(data.folder() + "plain");
        EXPECT_TRUE(boxes.last().text.startsWith(notDatabase)) << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral("Остаётся выбранной прежняя БД: ") + db))
            << boxes.last().text.toStdString();
        EXPECT_EQ(Text(IDC_DB_PATH), db);
        EXPECT_EQ(Item<QComboBox>(IDC_KVS_LIST)->count(), kvs);
        EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->count(), sheets);
    }

    // A palette without the extension "pal" is reported when chosen and
    // refused by the check.
    boxes.clear();
    {
        platform::ScriptedChoosers choosers({Q(data.file("colours.txt"))});
        Click(IDC_PALETTE_SELECT);
        ASSERT_EQ(choosers.calls().size(), 1u);
        EXPECT_EQ(choosers.calls()[0].kind, platform::ChooserKind::OpenFile);
        EXPECT_TRUE(choosers.calls()[0].start.endsWith(QStringLiteral("Zent6.pal")));
    }
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(Text(IDC_PALETTE_PATH), Q(data.file("colours.txt")));
    expectRefused("Выбранный вами в качестве палитры файл не является файлом палитры", "Ошибка");

    // Capitals pass; the file need not exist for the check.
    {
        platform::ScriptedChoosers choosers({Q(data.file("COLOURS.PAL"))});
        Click(IDC_PALETTE_SELECT);
    }
    expectRefused("Не выбран ни один Shape ");

    ChoosePoints(data.file("same.shp"));
    ChooseLines(data.file("same.shp"));
    expectRefused("Выбран один и тот же Shape в качестве точечного и линейного");

    // The same shapefile under another extension is the same target.
    ChooseLines(data.file("same.dbf"));
    expectRefused("Выбран один и тот же Shape в качестве точечного и линейного");

    ChooseLines(data.file("lines.shp"));
    // Fields never chosen are no error: the window names the fields it
    // would write and asks; «Нет» goes back to the window.
    const QString defaults = QStringLiteral("N, Z, Code, Text, SemanticT, ScaleT, GraphicT, Color, COLORREF");
    auto expectFieldQuestion = [&](const QStringList& targets) {
        boxes.clear();
        Click(IDC_EXECUTE);
        ASSERT_EQ(boxes.count(), 1u);
        const QString text = boxes.last().text;
        EXPECT_EQ(boxes.last().caption, QStringLiteral("Поля таблиц атрибутов"));
        EXPECT_EQ(boxes.last().icon(), platform::MB_ICONQUESTION);
        EXPECT_EQ(boxes.last().buttons(), platform::MB_YESNO);
        for (const QString& t : targets) EXPECT_TRUE(text.contains(t + defaults)) << text.toStdString();
        EXPECT_EQ(text.count(defaults), targets.size()) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("«Изменить атрибуты»"))) << text.toStdString();
        EXPECT_FALSE(dlg->InProcess());
        EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    };
    expectFieldQuestion({QStringLiteral("точки (same.shp): "), QStringLiteral("линии (lines.shp): ")});

    Click(IDC_POINT_CLEAR);
    expectFieldQuestion({QStringLiteral("линии (lines.shp): ")});

    // Fields confirmed: the check passes without a box.
    boxes.clear();
    Click(IDC_CHANGE_FIELDS);
    ASSERT_EQ(fieldDialogTitles.size(), 1u);
    EXPECT_EQ(fieldDialogTitles[0], QStringLiteral("Набор полей для линий"));
    EXPECT_EQ(dlg->ValidateAll(), 1);
    EXPECT_EQ(boxes.count(), 0u);

    // Another target drops the confirmation again.
    ChooseLines(data.file("other.shp"));
    EXPECT_EQ(dlg->ValidateAll(), 0);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("линии (other.shp): ") + defaults))
        << boxes.last().text.toStdString();
}

TEST_F(DialogTest, PolygonTargetForcesOverwrite)
{
    WriteShapefile(data.file("areas"), SHPT_POLYGON);
    WriteShapefile(data.file("roads"), SHPT_ARC);

    ChoosePoints(data.file("areas.shp"));
    EXPECT_EQ(Text(IDC_POINT_PATH), Q(data.file("areas.shp")));
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    EXPECT_EQ(dlg->Mode(), 1);
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_OVERWRITE)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(IDC_MODE_ADD)->isEnabled());

    // A line shapefile as the other target allows adding again; the mode
    // stays as it is until the user changes it.
    ChooseLines(data.file("roads.shp"));
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_ADD)->isEnabled());
    EXPECT_EQ(dlg->Mode(), 1);
    Item<QRadioButton>(IDC_MODE_ADD)->click();
    EXPECT_EQ(dlg->Mode(), 0);
}

TEST_F(DialogTest, ShapefileChooserNamesNewFiles)
{
    platform::ScriptedChoosers choosers({Q(data.file("new-points"))});
    Click(IDC_POINT_SELECT);
    ASSERT_EQ(choosers.calls().size(), 1u);
    // A save-style chooser: the file need not exist yet.
    EXPECT_EQ(choosers.calls()[0].kind, platform::ChooserKind::SaveFile);
    EXPECT_TRUE(choosers.calls()[0].filter.contains(QStringLiteral("*.shp")));
    EXPECT_EQ(Text(IDC_POINT_PATH), Q(data.file("new-points.shp")));
    EXPECT_EQ(dlg->GetPathShape(), data.folder());
    EXPECT_EQ(dlg->GetNameShape(), "new-points");
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_ADD)->isEnabled());
    EXPECT_EQ(dlg->Mode(), 0);

    // A dot inside the name is no extension: nothing of the name is cut.
    ChoosePoints(data.file("roads.v2"));
    EXPECT_EQ(Text(IDC_POINT_PATH), Q(data.file("roads.v2.shp")));
    EXPECT_EQ(dlg->GetNameShape(), "roads.v2");
    ChoosePoints(data.file("new-points.shp"));

    // Cancelling the chooser changes nothing. It opens in the target's
    // folder, without a name.
    platform::ScriptedChoosers cancelled({QString()});
    Click(IDC_POINT_SELECT);
    EXPECT_EQ(Text(IDC_POINT_PATH), Q(data.file("new-points.shp")));
    ASSERT_EQ(cancelled.calls().size(), 1u);
    EXPECT_EQ(cancelled.calls()[0].start, QString::fromStdString(data.path().string()));
}

TEST_F(DialogTest, RedCrossClearsOneTarget)
{
    ChoosePoints(data.file("p.shp"));
    ChooseLines(data.file("l.shp"));
    Click(IDC_POINT_CLEAR);
    EXPECT_TRUE(Text(IDC_POINT_PATH).isEmpty());
    EXPECT_EQ(Text(IDC_LINE_PATH), Q(data.file("l.shp")));
    EXPECT_EQ(dlg->GetPathShape(), "");
    EXPECT_EQ(dlg->GetNameShape(), "");
    EXPECT_EQ(dlg->GetNameShape2(), "l");

    Click(IDC_LINE_CLEAR);
    EXPECT_TRUE(Text(IDC_LINE_PATH).isEmpty());
}

TEST_F(DialogTest, EnableAllSwitchesTheRunInputs)
{
    dlg->EnableAll(false);
    for (int id : {IDC_DB_SELECT, IDC_KVS_LIST, IDC_SHEET_LIST, IDC_PALETTE_SELECT, IDC_POINT_SELECT,
                   IDC_LINE_SELECT, IDC_MODE_ADD, IDC_MODE_OVERWRITE, IDC_CHANGE_FIELDS, IDC_POINT_CLEAR,
                   IDC_LINE_CLEAR, IDC_ENCODING})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    // Still usable during a run: start/stop and "Закрыть".
    for (int id : {IDC_EXECUTE, IDC_CLOSE})
        EXPECT_TRUE(Item(id)->isEnabled()) << id;
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Остановить"));

    dlg->EnableAll(true);
    EXPECT_TRUE(Item(IDC_MODE_ADD)->isEnabled());
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
}

TEST_F(DialogTest, ChoosingAKvsEntryShowsItsSheets)
{
    ChooseDatabase(SampleDatabase());
    auto* kvs = Item<QComboBox>(IDC_KVS_LIST);
    auto* sheets = Item<QComboBox>(IDC_SHEET_LIST);
    ASSERT_GT(kvs->count(), 1);
    ASSERT_EQ(dlg->sheetsByKvs().size(), static_cast<size_t>(kvs->count()));
    for (int k = kvs->count() - 1; k >= 0; --k) {
        kvs->setCurrentIndex(k);
        emit kvs->activated(k);  // as the user's choice
        const auto& entries = dlg->sheetsByKvs()[static_cast<size_t>(k)];
        EXPECT_EQ(sheets->currentIndex(), 0);
        if (entries.empty()) {
            ASSERT_EQ(sheets->count(), 1);
            EXPECT_EQ(sheets->itemText(0), QStringLiteral("Нет листов"));
            continue;
        }
        ASSERT_EQ(sheets->count(), static_cast<int>(entries.size()) + 1) << k;
        EXPECT_EQ(sheets->itemText(0), QStringLiteral("Все листы"));
        for (size_t p = 0; p < entries.size(); ++p)
            EXPECT_EQ(sheets->itemText(static_cast<int>(p) + 1), QString::fromStdString(entries[p].label));
    }
}

// A confirmed field set is remembered for its target: after a restart of
// the program, and after a change of target and back, «Расчёт» needs no new
// confirmation; a target never confirmed still does.
TEST_F(DialogTest, FieldSetsAreRememberedPerTargetAcrossStarts)
{
    ScriptedMessageBoxes boxes;
    ChooseDatabase(SampleDatabase());
    ChooseLines(data.file("lines.shp"));
    Click(IDC_CHANGE_FIELDS);
    EXPECT_EQ(dlg->ValidateAll(), 1);
    ChooseLines(data.file("other.shp"));
    EXPECT_EQ(dlg->ValidateAll(), 0);
    ChooseLines(data.file("lines.shp"));
    boxes.clear();
    EXPECT_EQ(dlg->ValidateAll(), 1);
    EXPECT_EQ(boxes.count(), 0u);

    dlg.reset();
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    QCoreApplication::processEvents();
    ChooseDatabase(SampleDatabase());
    ChooseLines(data.file("lines.shp"));
    EXPECT_EQ(dlg->ValidateAll(), 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(dlg->lineFieldSet().chosen().GetSize(), 9);
    ChooseLines(data.file("other.shp"));
    EXPECT_EQ(dlg->ValidateAll(), 0);
}
