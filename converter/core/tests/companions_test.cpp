// The files beside a shapefile: whose style it is, and the run's entry in the
// layer's metadata, read back as it was written.
#include "converter/core/companions.h"
#include "converter/core/qmlstyle.h"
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
    const std::string first = MetadataWithEntry("", p, "l", "КВС 1 — Гидрография", "Объекты", false);
    ASSERT_TRUE(MetadataReadable(first)) << first;
    EXPECT_EQ(MetadataHistory(first), std::vector<std::string>{ours});

    // A person's abstract and history entry, as QGIS writes them.
    std::string edited = first;
    edited.replace(edited.find("<abstract>Объекты</abstract>"), 28, "<abstract>Сверено с картой &amp; снимком</abstract>");
    edited.insert(edited.find("</qgis>"), "  <history>Проверено вручную</history>\n");
    const std::string added = MetadataWithEntry(edited, p, "l", "t", "a", false);
    EXPECT_NE(added.find("<abstract>Сверено с картой &amp; снимком</abstract>"), std::string::npos) << added;
    EXPECT_EQ(MetadataHistory(added).size(), 3u);
    const std::string overwritten = MetadataWithEntry(added, p, "l", "t", "a", true);
    EXPECT_EQ(MetadataHistory(overwritten), (std::vector<std::string>{"Проверено вручную", ours}));
    EXPECT_NE(overwritten.find("Сверено с картой"), std::string::npos);

    // Not QGIS metadata: left alone.
    EXPECT_TRUE(MetadataWithEntry("<html>not ours", p, "l", "t", "a", false).empty());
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

namespace {

Provenance RunOf(const std::string& database, std::vector<std::pair<std::int32_t, std::string>> sheets)
{
    Provenance p;
    p.when = "2026-12-17 04:20:31";
    p.program = "zent6-convert";
    p.database = database;
    p.kvsNumber = 12;
    p.kvsName = "Дороги";
    p.sheets = std::move(sheets);
    p.encoding = "DOS (cp866)";
    p.append = true;
    p.objects = 3;
    return p;
}

// An entry as the previous release wrote it: the sentence alone.
std::string OldEntry(const Provenance& p) { return "  <history>" + XmlEscape(ProvenanceText(p)) + "</history>\n"; }

}  // namespace

// What XML cannot hold never goes into the file as it is: a folder named in
// cp1251 bytes is shown as its letters, control characters as "?"; the file
// stays readable, and the guard still finds the folder byte for byte.
TEST(Companions, TheMetadataIsWellFormedWhateverTheNamesHold)
{
    const std::string cp1251Folder = "/data/\xC1\xC4 \xB9" "1 & \"<x>\"/";  // "/data/БД №1 …/" in cp1251
    Provenance p = RunOf(cp1251Folder, {{0, "N-37-1\x07"}, {1, "N\x1B[31m"}});
    p.kvsName = "Дороги\x01\x7F";
    const std::string doc = MetadataWithEntry("", p, "map\x02", "КВС 12 — Дороги\x01", "Объекты\x0B", false);
    ASSERT_TRUE(MetadataReadable(doc)) << doc;
    for (char c : doc) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') << int(c);
    }
    const std::vector<std::string> history = MetadataHistory(doc);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_NE(history[0].find("БД «/data/БД №1 & \"<x>\"/»; КВС 12 «Дороги??»; листы: N-37-1? [0], N?[31m [1];"),
              std::string::npos)
        << history[0];
    EXPECT_EQ(SheetsAddedBefore(doc, cp1251Folder, 12, {{1, "N?[31m"}}).size(), 1u);
    EXPECT_TRUE(SheetsAddedBefore(doc, "/data/БД №1 & \"<x>\"/", 12, {{1, "x"}}).empty()) << "another folder's bytes";
    std::string back;
    ASSERT_TRUE(BytesFromExactText(ExactBytesText(cp1251Folder + "%\x01\xD0"), back));
    EXPECT_EQ(back, cp1251Folder + "%\x01\xD0");
}

// A well-formed file is extended as XML whatever its spelling; one that is
// not QGIS metadata in UTF-8 is left alone, and the reason is known before
// anything is written.
TEST(Companions, MetadataIsExtendedAsXmlOrRefusedBeforehand)
{
    const Provenance p = RunOf("/db/", {{0, "N-37-1"}});
    struct Case {
        const char* what;
        std::string document;
        bool extended;
    };
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<qgis/>")) utf16 += std::string(1, c) + '\0';
    const std::vector<Case> cases{
        {"an empty root", "<qgis/>", true},
        {"a closing tag with a blank", "<qgis><title>Реки</title></qgis >\n", true},
        {"a declaration and comments", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a --><qgis>\n</qgis>", true},
        {"a prefixed root", "<m:qgis xmlns:m=\"urn:x\"><m:history>x</m:history></m:qgis>", false},
        {"UTF-16", utf16, false},
        {"another declared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?><qgis/>", false},
        {"not well-formed", "<qgis><title></qgis>", false},
        {"another root", "<html><qgis/></html>", false},
        {"an entity from a file", "<!DOCTYPE qgis [<!ENTITY e SYSTEM \"/etc/passwd\">]><qgis>&e;</qgis>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = MetadataWithEntry(c.document, p, "l", "t", "a", false);
        EXPECT_EQ(MetadataProblem(c.document).empty(), c.extended) << MetadataProblem(c.document);
        if (!c.extended) {
            EXPECT_TRUE(out.empty()) << out;
            continue;
        }
        ASSERT_TRUE(MetadataReadable(out)) << out;
        EXPECT_EQ(MetadataHistory(out).back(), ProvenanceText(p)) << out;
        EXPECT_EQ(out.find("root:"), std::string::npos) << "nothing read from outside the file";
    }
    // The declaration stays when there was one, and only then.
    EXPECT_EQ(MetadataWithEntry(cases[2].document, p, "l", "t", "a", false).rfind("<?xml", 0), 0u);
    EXPECT_EQ(MetadataWithEntry(cases[0].document, p, "l", "t", "a", false).find("<?xml"), std::string::npos);
}

// Overwriting drops our entries only: a person's CDATA abstract and comment
// that quote one of them stay exactly as written.
TEST(Companions, OverwritingKeepsAPersonsCdataAndComments)
{
    const Provenance p = RunOf("/db/", {{0, "N-37-1"}});
    const std::string quote = "<history>" + ProvenanceText(p) + "</history>";
    const std::string cdata = "<abstract><![CDATA[Было: " + quote + " — см. & <выше>]]></abstract>";
    const std::string comment = "<!-- старая запись: " + quote + " -->";
    const std::string document = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n<qgis version=\"3.22.0\">\n  " +
                                 cdata + "\n  " + comment + "\n  <history>Проверено вручную</history>\n" +
                                 OldEntry(p) + "</qgis>\n";
    ASSERT_TRUE(MetadataReadable(document)) << document;
    const std::string once = MetadataWithEntry(document, p, "l", "t", "a", true);
    const std::string twice = MetadataWithEntry(once, p, "l", "t", "a", true);
    for (const std::string& out : {once, twice}) {
        ASSERT_TRUE(MetadataReadable(out)) << out;
        EXPECT_NE(out.find(cdata), std::string::npos) << out;
        EXPECT_NE(out.find(comment), std::string::npos) << out;
        EXPECT_NE(out.find("<!DOCTYPE qgis PUBLIC"), std::string::npos) << out;
        EXPECT_EQ(MetadataHistory(out), (std::vector<std::string>{"Проверено вручную", ProvenanceText(p)})) << out;
    }
    EXPECT_NE(once.find("\n  <history>Проверено вручную</history>\n  <history zent6-when="), std::string::npos) << once;
}

// The guard reads what it needs exactly: sheet names with brackets neither
// hide a sheet nor stand for another; the entries of the previous release
// (the sentence alone) are understood too.
TEST(Companions, TheAppendGuardReadsSheetsExactlyInNewAndOldEntries)
{
    const Provenance bracketed = RunOf("/db/", {{0, "N [1]"}, {3, "N-37-1]"}, {4, "a, b [7]"}});
    const std::string fresh = MetadataWithEntry("", bracketed, "l", "t", "a", false);
    const std::string old = "<qgis>\n" + OldEntry(bracketed) + "</qgis>\n";
    for (const std::string& doc : {fresh, old}) {
        SCOPED_TRACE(doc);
        EXPECT_TRUE(SheetsAddedBefore(doc, "/db/", 12, {{1, "N-37-2"}, {7, "N-37-8"}, {2, "b"}}).empty());
        EXPECT_EQ(SheetsAddedBefore(doc, "/db/", 12, {{0, "N [1]"}, {3, "N-37-1]"}, {4, "a, b [7]"}, {5, "x"}}),
                  (std::vector<std::string>{"N [1] — добавлен 2026-12-17 04:20:31",
                                            "N-37-1] — добавлен 2026-12-17 04:20:31",
                                            "a, b [7] — добавлен 2026-12-17 04:20:31"}));
        EXPECT_TRUE(SheetsAddedBefore(doc, "/db", 12, {{0, "N [1]"}}).empty());
        EXPECT_TRUE(SheetsAddedBefore(doc, "/db/", 13, {{0, "N [1]"}}).empty());
    }
    // A person's entry that merely mentions a sheet counts for nothing.
    const std::string mention = "<qgis><history>Лист N [1] [0] из /db/ добавлен вручную</history></qgis>";
    EXPECT_TRUE(SheetsAddedBefore(mention, "/db/", 12, {{0, "N [1]"}}).empty());
}
