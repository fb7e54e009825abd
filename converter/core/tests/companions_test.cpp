// The files beside a shapefile: whose style it is, and the run's entry in the
// layer's metadata, read back as it was written.
#include "converter/core/companions.h"
#include "converter/core/targetcommit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

using namespace zent6;

TEST(Companions, AStyleIsOursOnlyAsWeWroteIt)
{
    zent_test::TempDir dir;
    const std::string style = "<qgis>\n  <renderer-v2 type=\"singleSymbol\"/>\n</qgis>\n";
    EXPECT_EQ(StyleOwnerOf(dir.file("none.qml")), StyleOwner::None);
    dir.write("ours.qml", MarkedStyle(style));
    EXPECT_EQ(StyleOwnerOf(dir.file("ours.qml")), StyleOwner::Ours);
    std::string edited = MarkedStyle(style);
    edited.replace(edited.find("singleSymbol"), 12, "categorized");
    dir.write("edited.qml", edited);
    EXPECT_EQ(StyleOwnerOf(dir.file("edited.qml")), StyleOwner::Users);
    dir.write("qgis.qml", style);  // as QGIS saves it: no marker
    EXPECT_EQ(StyleOwnerOf(dir.file("qgis.qml")), StyleOwner::Users);
    EXPECT_EQ(StyleOwnerOf(dir.file("qgis.qml"), {style}), StyleOwner::Ours);  // what an older version wrote
    std::filesystem::create_directory(dir.file("folder.qml"));
    EXPECT_EQ(StyleOwnerOf(dir.file("folder.qml")), StyleOwner::Users);
}

TEST(Companions, AProvenanceEntryReadsBackAsWritten)
{
    Provenance p;
    p.when = "2026-12-17 04:20:31";
    p.program = "zent6-convert";
    p.database = "/data/БД; «старая» [1]/";
    p.kvsNumber = 40000;
    p.kvsName = "Населённые пункты";
    p.sheets = {{0, "N-37-1"}, {11, "N-37-12"}};
    p.encoding = "Windows (cp1251)";
    p.append = true;
    p.swapXY = true;
    p.srs = "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)";
    p.objects = 21;
    p.points = false;
    const std::string text = ProvenanceText(p);
    EXPECT_NE(text.find("записано 21 линия."), std::string::npos) << text;
    Provenance back;
    ASSERT_TRUE(ParseProvenance(text, back)) << text;
    EXPECT_EQ(back.when, p.when);
    EXPECT_EQ(back.program, p.program);
    EXPECT_EQ(back.database, p.database);
    EXPECT_EQ(back.kvsNumber, p.kvsNumber);
    EXPECT_EQ(back.kvsName, p.kvsName);
    EXPECT_EQ(back.sheets, p.sheets);
    EXPECT_EQ(back.encoding, p.encoding);
    EXPECT_TRUE(back.append);
    EXPECT_TRUE(back.swapXY);
    EXPECT_EQ(back.srs, p.srs);
    EXPECT_FALSE(ParseProvenance("Проверено вручную 2026-12-01", back));
}

TEST(Companions, TheMetadataKeepsWhatAPersonWroteAndOverwritingDropsOnlyOurEntries)
{
    Provenance p;
    p.when = "2026-12-17 04:20:31";
    p.database = "/db/";
    p.kvsNumber = 1;
    p.sheets = {{0, "N-37-1"}};
    const std::string ours = ProvenanceText(p);
    const std::string first = MetadataWithEntry("", ours, "l", "КВС 1 — Гидрография", "Объекты", false);
    ASSERT_TRUE(MetadataReadable(first)) << first;
    EXPECT_EQ(MetadataHistory(first), std::vector<std::string>{ours});

    // A person's abstract and history entry, as QGIS writes them.
    std::string edited = first;
    edited.replace(edited.find("<abstract>Объекты</abstract>"), 28, "<abstract>Сверено с картой &amp; снимком</abstract>");
    edited.insert(edited.find("</qgis>"), "  <history>Проверено вручную</history>\n");
    const std::string added = MetadataWithEntry(edited, ours, "l", "t", "a", false);
    EXPECT_NE(added.find("<abstract>Сверено с картой &amp; снимком</abstract>"), std::string::npos) << added;
    EXPECT_EQ(MetadataHistory(added).size(), 3u);
    const std::string overwritten = MetadataWithEntry(added, ours, "l", "t", "a", true);
    EXPECT_EQ(MetadataHistory(overwritten), (std::vector<std::string>{"Проверено вручную", ours}));
    EXPECT_NE(overwritten.find("Сверено с картой"), std::string::npos);

    // Not QGIS metadata: left alone.
    EXPECT_TRUE(MetadataWithEntry("<html>not ours", ours, "l", "t", "a", false).empty());
    EXPECT_EQ(SheetsAddedBefore(added, "/db/", 1, {{0, "N-37-1"}, {5, "N-37-6"}}),
              (std::vector<std::string>{"N-37-1 — добавлен 2026-12-17 04:20:31",
                                        "N-37-1 — добавлен 2026-12-17 04:20:31"}));
    EXPECT_TRUE(SheetsAddedBefore(added, "/other/", 1, {{0, "N-37-1"}}).empty());
    EXPECT_TRUE(SheetsAddedBefore(added, "/db/", 2, {{0, "N-37-1"}}).empty());
}

// A file the switch removes goes with the switch; a journal left by a run
// killed inside it completes the removal.
TEST(Companions, AFileRemovedOnCommitGoesWithTheSwitch)
{
    zent_test::TempDir dir;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"}) dir.write(std::string("roads") + ext, "old");
    TargetCommit t(dir.folder(), "roads");
    std::string error;
    ASSERT_TRUE(t.Lock(error)) << error;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) dir.write(t.TempName() + ext, "new");
    t.RemoveOnCommit(".prj");
    ASSERT_TRUE(t.Commit(error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("roads.prj")));
    EXPECT_EQ(dir.read("roads.shp"), "new");
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name != ".roads.zent6-lock") EXPECT_EQ(name.find(".zent6-"), std::string::npos) << name;
    }
}
