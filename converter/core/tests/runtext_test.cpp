// The texts a person reads about a run.
#include "converter/core/run.h"

#include <gtest/gtest.h>

using namespace zent6;

// The sheet name is shown in place of the file; when the name is empty, the file's base name
// stands in, and the last flag adds the file in brackets to tell apart two sheets of one name.
TEST(RunTexts, ProgressNamesThePassAndTheSheet)
{
    EXPECT_EQ(SheetProgressText(ShapeKind::Lines, 3, 30, "N-37-3", "/db/r42l12.3", false), "Линии: лист 3 из 30 — N-37-3");
    // Two sheets of one name: the file tells them apart.
    EXPECT_EQ(SheetProgressText(ShapeKind::Points, 1, 2, "N-37-1", "/db/R42L1.0", true),
              "Точки: лист 1 из 2 — N-37-1 (R42L1.0)");
    EXPECT_EQ(SheetProgressText(ShapeKind::Lines, 1, 1, "", "/db/r42l1.7", false), "Линии: лист 1 из 1 — r42l1.7");
    // The total 14400 is grouped with a no-break space while 1200 stays whole, since four-digit
    // numbers are not grouped.
    EXPECT_EQ(SheetProgressText(ShapeKind::Lines, 1200, 14400, "N-37-1", "/db/r42l1.0", false),
              "Линии: лист 1200 из 14\u00A0400 — N-37-1");
    // Only the base name of the output path appears, not its folder.
    EXPECT_EQ(ReadingProgressText(ShapeKind::Lines, "/out/ROADS.SHP"), "Линии: чтение ROADS.SHP");
}

// Grouping starts at five digits: 1234 stays as it is, 12345 becomes 12, a no-break space, then
// 345; a minus sign stays in front of the first group.
TEST(RunTexts, NumbersAreGroupedInThrees)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1234, "1234"}, {12345, "12\u00A0345"}, {1999624, "1\u00A0999\u00A0624"},
        {-1234567, "-1\u00A0234\u00A0567"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(GroupDigits(n), text) << n;
}

TEST(RunTexts, TheEndSummaryCountsInRussianAndSaysWhatWasKept)
{
    struct Case {
        std::int64_t lines, points;
        bool linesDone, pointsDone;
        int warnings;
        RunSummary::End end;
        const char* text;
    };
    // Counts take the Russian plural form chosen by their last digits: 1 and 21 take one form, 2
    // and 1999624 another, 11 and 214 a third. A pass that did not complete is reported as left
    // unchanged, a nonzero warning count is appended, and the PaletteMissing and Refused ends give
    // no text.
    const Case cases[] = {
        {214, 146, true, true, 0, RunSummary::End::Done, "Готово: 214 линий, 146 точек"},
        {1, 2, true, true, 0, RunSummary::End::Done, "Готово: 1 линия, 2 точки"},
        {11, 21, true, true, 0, RunSummary::End::Done, "Готово: 11 линий, 21 точка"},
        {1999624, 1, true, true, 0, RunSummary::End::Done, "Готово: 1\u00A0999\u00A0624 линии, 1 точка"},
        // Stopped in the line pass: the lines are in place, the points never started.
        {661657, 0, true, false, 0, RunSummary::End::Stopped,
         "Остановлено: записано 661\u00A0657 линий; Shape файл точек оставлен прежним"},
        {104, 0, true, false, 3, RunSummary::End::Stopped,
         "Остановлено: записано 104 линии; Shape файл точек оставлен прежним; предупреждений: 3"},
        {0, 0, false, false, 0, RunSummary::End::Stopped, "Остановлено: Shape файлы линий и точек оставлены прежними"},
        {5, 112, false, true, 0, RunSummary::End::Failed,
         "Завершено с ошибками: записано 112 точек; Shape файл линий оставлен прежним"},
        {5, 5, true, true, 0, RunSummary::End::PaletteMissing, ""},
        {5, 5, true, true, 0, RunSummary::End::Refused, ""},
    };
    for (const Case& c : cases) {
        RunSummary s;
        // Both passes are marked as run so both shapefiles appear in the text; each case then sets
        // counts, completion and the end.
        s.lines.ran = s.points.ran = true;
        s.lines.shpPath = "/out/l.shp";
        s.points.shpPath = "/out/p.shp";
        s.lines.shapesAdded = c.lines;
        s.points.shapesAdded = c.points;
        s.lines.completed = c.linesDone;
        s.points.completed = c.pointsDone;
        s.warnings = c.warnings;
        s.end = c.end;
        EXPECT_EQ(RunEndText(s), c.text);
    }
    // Only the shapefiles that were chosen.
    RunSummary s;
    // The points pass never ran, so the points shapefile is not mentioned at all, not even as left
    // unchanged.
    s.lines.ran = s.lines.completed = true;
    s.lines.shpPath = "/out/l.shp";
    s.lines.shapesAdded = 3;
    EXPECT_EQ(RunEndText(s), "Готово: 3 линии");
    s.end = RunSummary::End::Stopped;
    EXPECT_EQ(RunEndText(s), "Остановлено: записано 3 линии");
}

TEST(RunTexts, WarningsMessageGivesTheCountAndTheFirstLines)
{
    RunSummary s;
    // A summary with no warnings gives an empty message.
    EXPECT_EQ(RunWarningsText(s), "");
    s.warnings = 12;
    // Twelve warning texts: the first ten are listed one per line, while w10 and w11 are folded
    // into a remainder of 2.
    for (int i = 0; i < 12; ++i) s.warningTexts.push_back("w" + std::to_string(i));
    const std::string text = RunWarningsText(s);
    EXPECT_NE(text.find("предупреждений: 12"), std::string::npos) << text;
    EXPECT_NE(text.find("\nw0\n"), std::string::npos);
    EXPECT_NE(text.find("\nw9\n"), std::string::npos);
    EXPECT_EQ(text.find("w10"), std::string::npos);
    EXPECT_NE(text.find("и ещё 2"), std::string::npos);
}

// Objects outside their sheets were read whole: the message says what it
// means, not that the data are damaged.
TEST(RunTexts, WarningsOfObjectsOutsideTheirSheetsAreNoDamage)
{
    RunSummary s;
    s.warnings = 1;
    s.warningTexts = {"Лист N-37-2: 5 объектов из 5 вне рамки листа"};
    s.outsideSheets.push_back({"N-37-2", 1000, 5, 5});
    std::string text = RunWarningsText(s);
    // rfind at position 0 tests that the text starts with the heading; one warning matched by one
    // outside-sheet entry gets the heading about objects outside their frames.
    EXPECT_EQ(text.rfind("Объекты лежат вне рамок своих листов (предупреждений: 1)", 0), 0u) << text;
    EXPECT_EQ(text.find("повреждённые"), std::string::npos) << text;
    s.warnings = 2;  // and a damaged file besides
    text = RunWarningsText(s);
    // Once warnings outnumber the outside-sheet entries, the damaged-data heading comes first.
    EXPECT_EQ(text.rfind("При чтении БД обнаружены повреждённые данные", 0), 0u) << text;
}
