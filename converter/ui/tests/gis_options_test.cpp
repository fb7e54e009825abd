// The window's choices for the GIS: the coordinate system named by the
// ".prj" beside each shapefile, and the QGIS style (".qml") switch.
#include "ui_fixture.h"

#include "converter/core/palette.h"
#include "converter/ui/SrsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <fstream>
#include <sstream>

using namespace zent6;
using namespace zent6_ui_test;
using zent6_ui::CSrsDlg;
using platform::ScriptedMessageBoxes;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GisOptionsTest : public ConversionTest {
protected:

    QAction* MenuAction(QMenu& menu, const char* name)
    {
        for (QAction* a : menu.actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }

};

}  // namespace

TEST(SrsDialog, KnownSystemsAnEpsgCodeAndARefusal)
{
    {
        CSrsDlg dlg{QString()};
        EXPECT_EQ(dlg.List()->currentIndex(), 0);
        EXPECT_FALSE(dlg.OtherEdit()->isEnabled());
        EXPECT_TRUE(dlg.Choice().definition.isEmpty());
        EXPECT_EQ(dlg.Choice().name, QStringLiteral("нет"));
    }
    {
        // A known definition opens on its row of the list.
        CSrsDlg dlg(QStringLiteral("EPSG:28407"));
        EXPECT_TRUE(dlg.List()->currentText().startsWith(QStringLiteral("СК-42 / Гаусс–Крюгер, зона 7")))
            << dlg.List()->currentText().toStdString();
        EXPECT_EQ(dlg.Choice().definition, QStringLiteral("EPSG:28407"));
    }
    struct Case {
        const char* typed;
        bool accepted;
        const char* definition;  // when accepted
        const char* message;     // part of the refusal otherwise
    };
    const Case cases[] = {
        {"3857", true, "EPSG:3857", ""},
        {" epsg:28407 ", true, "epsg:28407", ""},
        {"999999", false, "", "Неизвестная система координат: EPSG:999999"},
        {"", false, "", "Введите код EPSG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CSrsDlg dlg{QString()};
        dlg.List()->setCurrentIndex(dlg.List()->count() - 1);  // «другая…»
        EXPECT_EQ(dlg.List()->currentText(), QStringLiteral("другая…"));
        EXPECT_TRUE(dlg.OtherEdit()->isEnabled());
        dlg.OtherEdit()->setText(QString::fromUtf8(c.typed));
        ScriptedMessageBoxes boxes;
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_EQ(dlg.Choice().definition, QString::fromUtf8(c.definition));
        } else {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.message))) << boxes.last().text.toStdString();
        }
    }
    // The name of a known system typed as a code is the list's name.
    EXPECT_EQ(zent6_ui::SrsDisplayName(QStringLiteral("EPSG:32637")), QStringLiteral("WGS 84 / UTM, зона 37N"));
}

// The chosen system reaches every shapefile's ".prj"; the style switch
// decides on the ".qml"; both come back at the next start.
TEST_F(GisOptionsTest, TheChoicesReachTheFilesAndAreRemembered)
{
    ChooseDatabase(SampleDatabase());
    // Defaults: no coordinate system, a style.
    EXPECT_TRUE(dlg->CoordinateSystem().isEmpty());
    EXPECT_TRUE(dlg->WriteStyle());
    RunInto("a");
    EXPECT_TRUE(std::filesystem::exists(out + "a_p.qml"));
    EXPECT_TRUE(std::filesystem::exists(out + "a_l.qml"));
    EXPECT_FALSE(std::filesystem::exists(out + "a_p.prj"));

    // Through the menu item, with the dialog answered by the test.
    QString offered;
    dlg->SetSrsDialogRunner([&](const QString& current, QWidget*) -> std::optional<QString> {
        offered = current;
        return QStringLiteral("EPSG:28407");
    });
    {
        QMenu menu;
        dlg->FillWindowMenu(menu);
        QAction* srs = MenuAction(menu, "srsAction");
        ASSERT_NE(srs, nullptr);
        EXPECT_EQ(srs->text(), QStringLiteral("Система координат: нет…"));
        srs->trigger();
        QAction* style = MenuAction(menu, "styleAction");
        ASSERT_NE(style, nullptr);
        EXPECT_TRUE(style->isChecked());
        style->trigger();  // off
    }
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:28407"));
    EXPECT_FALSE(dlg->WriteStyle());
    RunInto("b");
    for (const char* name : {"b_p", "b_l"}) {
        SCOPED_TRACE(name);
        const std::string prj = ReadAll(out + name + ".prj");
        EXPECT_EQ(prj.rfind("PROJCS[", 0), 0u) << prj;
        EXPECT_NE(prj.find("Pulkovo_1942"), std::string::npos) << prj;
        EXPECT_FALSE(std::filesystem::exists(out + name + ".qml"));
    }

    // The next start has both choices again, and the menu says so.
    dlg->OnClose();
    dlg.reset();
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:28407"));
    EXPECT_FALSE(dlg->WriteStyle());
    QMenu menu;
    dlg->FillWindowMenu(menu);
    EXPECT_EQ(MenuAction(menu, "srsAction")->text(),
              QStringLiteral("Система координат: СК-42 / Гаусс–Крюгер, зона 7…"));
    EXPECT_FALSE(MenuAction(menu, "styleAction")->isChecked());
}

// A definition this machine's PROJ does not know (a profile brought from
// elsewhere) stops the run before anything is written; choosing it in the
// window is refused with the same word.
TEST_F(GisOptionsTest, AnUnknownSystemIsRefusedBeforeAnythingIsWritten)
{
    platform::ProfileWriteString(QStringLiteral("ГИС"), QStringLiteral("Система координат"),
                                 QStringLiteral("EPSG:999999"));
    dlg.reset();
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->SetFieldsDialogRunner([](COutFieldArray* sources, COutFieldArray* chosen, const QString&, QWidget*) {
        if (chosen->GetSize() == 0) chosen->Copy(sources[1]);
        return 1;
    });
    dlg->show();
    QCoreApplication::processEvents();
    ChooseDatabase(SampleDatabase());
    ScriptedMessageBoxes boxes;
    RunInto("c");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Неизвестная система координат: EPSG:999999")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(out));

    boxes.clear();
    EXPECT_FALSE(dlg->SetCoordinateSystem(QStringLiteral("EPSG:1")));
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:999999"));
    dlg->SetSrsDialogRunner([](const QString&, QWidget*) -> std::optional<QString> { return QStringLiteral("EPSG:1"); });
    dlg->OnChooseSrs();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("EPSG:1"))) << boxes.last().text.toStdString();
    EXPECT_TRUE(dlg->SetCoordinateSystem(QString()));  // none is always fine
}

// The axis order is a third GIS choice: in the menu with its state, in the
// runs and the metadata they write, and remembered.
TEST_F(GisOptionsTest, TheAxisOrderIsChosenInTheMenuAndRemembered)
{
    ChooseDatabase(SampleDatabase());
    EXPECT_FALSE(dlg->SwapXY());
    {
        QMenu menu;
        dlg->FillWindowMenu(menu);
        QMenu* axes = menu.findChild<QMenu*>(QStringLiteral("axesMenu"));
        ASSERT_NE(axes, nullptr);
        EXPECT_EQ(axes->title(), QStringLiteral("Порядок осей в БД: первая координата — восток (E)"));
        QAction* swap = nullptr;
        for (QAction* a : axes->actions())
            if (a->objectName() == QLatin1String("axesSwapAction")) swap = a;
        ASSERT_NE(swap, nullptr);
        EXPECT_FALSE(swap->isChecked());
        swap->trigger();
    }
    EXPECT_TRUE(dlg->SwapXY());
    RunInto("x");
    EXPECT_NE(ReadAll(out + "x_p.qmd").find("порядок осей: X↔Y"), std::string::npos);

    dlg->OnClose();
    dlg.reset();
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->SwapXY());
    QMenu menu;
    dlg->FillWindowMenu(menu);
    EXPECT_EQ(menu.findChild<QMenu*>(QStringLiteral("axesMenu"))->title(),
              QStringLiteral("Порядок осей в БД: первая координата — север (N)"));
    EXPECT_EQ(Item<QComboBox>(IDC_AXES)->currentText(), QStringLiteral("первая координата — север (N)"));
}

// The three choices have a row of their own in the window: the coordinate
// system by name with «Изменить…», the axis order by what the database
// stores, the style switch; each says the current state and changes it.
TEST_F(GisOptionsTest, TheChoicesHaveAVisibleRowThatSaysAndChangesThem)
{
    auto* name = Item<QLineEdit>(IDC_SRS_NAME);
    auto* axes = Item<QComboBox>(IDC_AXES);
    auto* style = Item<QCheckBox>(IDC_STYLE);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(axes, nullptr);
    ASSERT_NE(style, nullptr);
    for (int id : {IDC_GIS_FRAME, IDC_SRS_LABEL, IDC_SRS_NAME, IDC_SRS_CHANGE, IDC_AXES_LABEL, IDC_AXES, IDC_STYLE})
        EXPECT_TRUE(Item(id)->isVisible()) << id;
    EXPECT_EQ(Text(IDC_SRS_LABEL), QStringLiteral("Система координат:"));
    EXPECT_EQ(Text(IDC_SRS_CHANGE), QStringLiteral("Изменить…"));
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->text(), QStringLiteral("нет"));
    ASSERT_EQ(axes->count(), 2);
    EXPECT_EQ(axes->itemText(0), QStringLiteral("первая координата — восток (E)"));
    EXPECT_EQ(axes->itemText(1), QStringLiteral("первая координата — север (N)"));
    EXPECT_EQ(axes->currentIndex(), 0);
    EXPECT_TRUE(style->isChecked());

    // «Изменить…» opens the coordinate-system dialog with the current
    // choice; the row then names the new one.
    QStringList offered;
    dlg->SetSrsDialogRunner([&](const QString& current, QWidget*) -> std::optional<QString> {
        offered << current;
        return QStringLiteral("EPSG:28407");
    });
    Click(IDC_SRS_CHANGE);
    EXPECT_EQ(offered, QStringList{QString()});
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:28407"));
    EXPECT_EQ(name->text(), zent6_ui::SrsDisplayName(QStringLiteral("EPSG:28407")));
    EXPECT_NE(name->text(), QStringLiteral("нет"));

    // The axis order and the style change from the row.
    axes->setCurrentIndex(1);
    emit axes->activated(1);
    EXPECT_TRUE(dlg->SwapXY());
    style->click();
    EXPECT_FALSE(dlg->WriteStyle());

    // A change made elsewhere (the context menu) shows in the row too.
    dlg->SetSwapXY(false);
    EXPECT_EQ(axes->currentIndex(), 0);
    dlg->SetWriteStyle(true);
    EXPECT_TRUE(style->isChecked());

    // Remembered for the next start.
    dlg->SetSwapXY(true);
    dlg->OnClose();
    dlg.reset();
    dlg = std::make_unique<CZent6ToShapeDlg>();
    dlg->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Item<QComboBox>(IDC_AXES)->currentIndex(), 1);
    EXPECT_EQ(Item<QLineEdit>(IDC_SRS_NAME)->text(), zent6_ui::SrsDisplayName(QStringLiteral("EPSG:28407")));
}

// Pressing «Расчёт» twice in add mode would append every object again: the
// second run asks first, listing the sheets, with «Нет» as the default.
TEST_F(GisOptionsTest, ASecondAppendOfTheSameSheetsIsAskedFirst)
{
    ChooseDatabase(SampleDatabase());
    RunInto("r");
    const std::string shp = ReadAll(out + "r_p.shp");
    ScriptedMessageBoxes boxes({}, platform::IDNO);
    RunInto("r");
    bool asked = false;
    for (const auto& call : boxes.calls()) {
        if (!call.text.contains(QStringLiteral("уже добавлены объекты этих листов"))) continue;
        asked = true;
        EXPECT_TRUE(call.text.contains(QStringLiteral("N-37-1"))) << call.text.toStdString();
        EXPECT_EQ(call.type & platform::MB_DEFMASK, static_cast<unsigned>(platform::MB_DEFBUTTON2));
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadAll(out + "r_p.shp"), shp);
}
