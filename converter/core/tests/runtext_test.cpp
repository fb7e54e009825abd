// The texts a person reads about a run.
#include "converter/core/run.h"

#include <gtest/gtest.h>

using namespace zent6;

TEST(RunTexts, ProgressNamesThePassTheSheetAndTheFile)
{
    EXPECT_EQ(SheetProgressText(ShapeKind::Lines, 3, 30, "/db/r42l12.3"), "Линии: лист 3 из 30 — r42l12.3");
    EXPECT_EQ(SheetProgressText(ShapeKind::Points, 1, 1, "/db/R42L1.0"), "Точки: лист 1 из 1 — R42L1.0");
    EXPECT_EQ(ReadingProgressText(ShapeKind::Lines, "/out/ROADS.SHP"), "Линии: чтение ROADS.SHP");
}

TEST(RunTexts, TheEndSummaryCountsInRussian)
{
    RunSummary s;
    s.lines.ran = s.points.ran = true;
    struct Case { std::int64_t lines, points; int warnings; RunSummary::End end; const char* text; };
    const Case cases[] = {
        {214, 146, 0, RunSummary::End::Done, "Готово: 214 линий, 146 точек"},
        {1, 2, 0, RunSummary::End::Done, "Готово: 1 линия, 2 точки"},
        {11, 21, 0, RunSummary::End::Done, "Готово: 11 линий, 21 точка"},
        {104, 0, 3, RunSummary::End::Stopped, "Остановлено: 104 линии, 0 точек, предупреждений: 3"},
        {5, 112, 0, RunSummary::End::Failed, "Завершено с ошибками: 5 линий, 112 точек"},
        {5, 5, 0, RunSummary::End::PaletteMissing, ""},
        {5, 5, 0, RunSummary::End::Refused, ""},
    };
    for (const Case& c : cases) {
        s.lines.shapesAdded = c.lines;
        s.points.shapesAdded = c.points;
        s.warnings = c.warnings;
        s.end = c.end;
        EXPECT_EQ(RunEndText(s), c.text);
    }
    // Only the shapefiles that were chosen.
    s = RunSummary{};
    s.lines.ran = true;
    s.lines.shapesAdded = 3;
    EXPECT_EQ(RunEndText(s), "Готово: 3 линии");
}

TEST(RunTexts, WarningsMessageGivesTheCountAndTheFirstLines)
{
    RunSummary s;
    EXPECT_EQ(RunWarningsText(s), "");
    s.warnings = 12;
    for (int i = 0; i < 12; ++i) s.warningTexts.push_back("w" + std::to_string(i));
    const std::string text = RunWarningsText(s);
    EXPECT_NE(text.find("предупреждений: 12"), std::string::npos) << text;
    EXPECT_NE(text.find("\nw0\n"), std::string::npos);
    EXPECT_NE(text.find("\nw9\n"), std::string::npos);
    EXPECT_EQ(text.find("w10"), std::string::npos);
    EXPECT_NE(text.find("и ещё 2"), std::string::npos);
}
