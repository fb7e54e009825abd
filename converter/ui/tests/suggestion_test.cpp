// The window's row «По данным БД»: the coordinate system and axis order the
// chosen database's sheet names and coordinates suggest, applied with one
// click; and «Рамки листов», the sheet index grid written after a run.
#include "ui_fixture.h"

#include "converter/core/dbwriter.h"
#include "converter/core/nomenclature.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"
#include "run_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace zent6;
using namespace zent6_ui_test;
using platform::ScriptedMessageBoxes;

namespace {

class SuggestionTest : public ConversionTest {
protected:
    QLineEdit* Text() { return dlg->Control<QLineEdit>(IDC_SUGGEST_TEXT); }
    QPushButton* Apply() { return dlg->Control<QPushButton>(IDC_SUGGEST_APPLY); }

    // A database of points in the middle of sheets N-37-1 and N-37-2 (zone
    // 7, with the zone number), stored north first.
    std::string SurveyorsDatabase()
    {
        const std::string f = data.folder() + "north/";
        std::filesystem::create_directories(f);
        WriteMarker(f);
        WriteKvsCatalogue(f, {{5, platform::Utf8ToOem("Пункты"), true, 0}});
        WriteSheetList(f, {{"N-37-1", {}}, {"N-37-2", {}}});
        for (int s = 0; s < 2; ++s) {
            SheetFrame frame;
            ParseSheetName(s == 0 ? "N-37-1" : "N-37-2", frame);
            ObjectFileWriter w;
            w.open(ObjectFilePath(f, 5, s));
            for (int k = 1; k <= 4; ++k) {
                const GkPoint p = GaussKrugerForward(frame.south + (frame.north - frame.south) * k / 5,
                                                     frame.west + (frame.east - frame.west) * k / 5, 7);
                const auto o = run_fixture::MakePoint(p.northing, p.easting);
                w.add(o.record, o.xs, o.ys);
            }
            w.close();
        }
        return f;
    }
};

}  // namespace

TEST_F(SuggestionTest, TheSampleSuggestsItsSystemAndOneClickTakesIt)
{
    EXPECT_FALSE(Apply()->isEnabled());  // no database yet
    ChooseDatabase(SampleDatabase());
    EXPECT_EQ(dlg->Suggestion().definition, "EPSG:28407");
    EXPECT_TRUE(Text()->text().startsWith(QStringLiteral("СК-42, зона 7 (EPSG:28407), оси как в БД")))
        << Text()->text().toStdString();
    EXPECT_TRUE(Text()->toolTip().contains(QStringLiteral("СК-95"))) << Text()->toolTip().toStdString();
    ASSERT_TRUE(Apply()->isEnabled());
    EXPECT_TRUE(dlg->CoordinateSystem().isEmpty());
    Click(IDC_SUGGEST_APPLY);
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:28407"));
    EXPECT_FALSE(dlg->SwapXY());
    EXPECT_FALSE(Apply()->isEnabled());  // nothing left to change
}

TEST_F(SuggestionTest, TheAxisOrderComesWithIt)
{
    ChooseDatabase(SurveyorsDatabase());
    EXPECT_EQ(dlg->Suggestion().definition, "EPSG:28407") << dlg->Suggestion().text;
    EXPECT_TRUE(Text()->text().contains(QStringLiteral("оси X↔Y")));
    Click(IDC_SUGGEST_APPLY);
    EXPECT_TRUE(dlg->SwapXY());
    EXPECT_EQ(dlg->CoordinateSystem(), QStringLiteral("EPSG:28407"));
}

TEST_F(SuggestionTest, NothingToApplyWhenTheDataSupportNothing)
{
    const std::string f = SurveyorsDatabase();
    {
        ObjectFileWriter w;  // coordinates of no zone on the first sheet
        w.open(ObjectFilePath(f, 5, 0));
        const auto o = run_fixture::MakePoint(12.5, 40.0);
        w.add(o.record, o.xs, o.ys);
        w.close();
    }
    ChooseDatabase(f);
    EXPECT_TRUE(dlg->Suggestion().definition.empty());
    EXPECT_TRUE(Text()->text().contains(QStringLiteral("не предложена"))) << Text()->text().toStdString();
    EXPECT_FALSE(Apply()->isEnabled());
}

// The frames need a system; with one they are written after the run beside
// the line target, and an existing frames file is replaced only after a
// question.
TEST_F(SuggestionTest, FramesAreWrittenAfterTheRunInTheChosenSystem)
{
    ChooseDatabase(SampleDatabase());
    auto* frames = dlg->Control<QCheckBox>(IDC_FRAMES);
    ASSERT_NE(frames, nullptr);
    frames->click();
    EXPECT_TRUE(dlg->WriteFrames());
    {
        ScriptedMessageBoxes boxes;
        RunInto("a");
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("Для рамок листов нужна система координат")));
        EXPECT_FALSE(std::filesystem::exists(out + "a_l.shp"));
    }
    Click(IDC_SUGGEST_APPLY);
    RunInto("a");
    EXPECT_EQ(dlg->FramesPath(), Q(out + "a_l_рамки.shp"));
    int type = 0;
    const auto polygons = run_fixture::ReadShapes(out + "a_l_рамки", &type);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(polygons.size(), 6u);
    EXPECT_EQ(run_fixture::ReadTable(out + "a_l_рамки", 866).at(0).at("SHEET"), "N-37-1");

    ScriptedMessageBoxes boxes({platform::IDNO});
    Click(IDC_EXECUTE);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(Q(out + "a_l_рамки.shp"))) << boxes.last().text.toStdString();
    EXPECT_FALSE(dlg->InProcess());
}
