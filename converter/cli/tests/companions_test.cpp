// The files that come along with each shapefile: the coordinate system
// (".prj", --srs) and the QGIS style (".qml", unless --no-style).
#include "converter/cli/tool.h"
#include "converter/core/qmlstyle.h"
#include "converter/core/srs.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/event.h"
#include "run_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A one-entry database (КВС 12 with one sheet, N-37-1) holding one point and one two-vertex line,
// plus a palette, in a temporary folder of its own; each test that needs clean output makes a new
// Db.
struct Db {
    zent_test::TempDir dir;
    std::string db, out, palette;

    // The output folder is created empty so that a refused run can be checked by fs::is_empty; the
    // database gets its marker, КВС catalogue and sheet list before the object file of entry 12,
    // sheet 0.
    Db()
    {
        db = dir.folder() + "db";
        out = dir.folder() + "out";
        fs::create_directories(db);
        fs::create_directories(out);
        const std::string f = db + "/";
        zent6::WriteMarker(f);
        zent6::WriteKvsCatalogue(f, {{12, platform::Utf8ToOem("Дороги"), true, 0}});
        zent6::WriteSheetList(f, {{"N-37-1", {}}});
        zent6::ObjectFileWriter w;
        w.open(zent6::ObjectFilePath(f, 12, 0));
        // One object of each kind, so both p.shp and l.shp get a row and both companions can be
        // checked.
        for (const auto& o : {run_fixture::MakePoint(1, 1, "A:1", "Мост"),
                              run_fixture::MakeObject({{0, 0}, {1, 1}}, "", "Шоссе")})
            w.add(o.record, o.xs, o.ys);
        w.close();
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
    }

    // Both targets, the palette and --quiet are fixed; `extra` is appended after them. Standard
    // error reaches `err` only when it is given, and the exit code is returned. Each call gets its
    // own cancel event and interrupt flag.
    int Run(std::vector<std::string> extra, std::string* err = nullptr)
    {
        std::vector<std::string> args = {"--db", db, "--kvs", "12", "--points", out + "/p.shp", "--lines",
                                         out + "/l.shp", "--palette", palette, "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream o, e;
        platform::ManualResetEvent cancel;
        std::atomic<bool> interrupted{false};
        zent6cli::ToolIo io{o, e, cancel, &interrupted, false, {}};
        const int code = zent6cli::RunTool(args, io);
        if (err) *err = e.str();
        return code;
    }
    // Paths are relative to the temporary folder, so "out/" reaches the shapefiles' folder.
    std::string Read(const std::string& name) const { return dir.read("out/" + name); }
    bool Has(const std::string& name) const { return fs::exists(out + "/" + name); }
};

}  // namespace

TEST(Companions, SrsWritesAnEsriPrjBesideEachShapefileAndUnknownCodesAreRefusedFirst)
{
    Db d;
    std::string err;
    // An unknown code must end with exit code 1 and an error that names it, before any file exists
    // in out.
    ASSERT_EQ(d.Run({"--srs", "EPSG:99999999"}, &err), 1);
    EXPECT_NE(err.find("EPSG:99999999"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(d.out)) << "nothing may be written for an unknown system";

    // With a known zone, each of the two shapefiles gets a .prj beside it.
    ASSERT_EQ(d.Run({"--srs", "EPSG:28407", "--mode", "overwrite"}, &err), 0) << err;
    for (const char* prj : {"p.prj", "l.prj"}) {
        const std::string wkt = d.Read(prj);
        // ESRI's flavour: PROJCS with the ESRI name of the zone, on one line.
        EXPECT_EQ(wkt.rfind("PROJCS[\"Pulkovo_1942_GK_Zone_7\"", 0), 0u) << wkt;
        EXPECT_NE(wkt.find("Gauss_Kruger"), std::string::npos) << wkt;
        // One line: no newline anywhere in the text.
        EXPECT_EQ(wkt.find('\n'), std::string::npos);
    }

    // Overwriting, the .prj is the chosen system or none: without --srs an
    // old one goes (it would name a system nobody chose for the new files).
    d.dir.write("out/l.prj", "hand-made");
    // A hand-written l.prj is removed by an overwrite run without --srs.
    ASSERT_EQ(d.Run({"--mode", "overwrite"}, &err), 0) << err;
    EXPECT_FALSE(d.Has("l.prj"));
    ASSERT_EQ(d.Run({"--mode", "overwrite", "--srs", "EPSG:4326"}, &err), 0) << err;
    // A geographic system gives GEOGCS where the zone gave PROJCS.
    EXPECT_EQ(d.Read("l.prj").rfind("GEOGCS[\"GCS_WGS_1984\"", 0), 0u) << d.Read("l.prj");
}

// With no extra options both styles are written; the marker and line symbol names tell the point
// style from the line style.
TEST(Companions, StyleByDefaultNoneWithNoStyleOrWithoutColourField)
{
    Db d;
    ASSERT_EQ(d.Run({}), 0);
    ASSERT_TRUE(d.Has("p.qml"));
    ASSERT_TRUE(d.Has("l.qml"));
    EXPECT_NE(d.Read("p.qml").find("SimpleMarker"), std::string::npos);
    EXPECT_NE(d.Read("l.qml").find("SimpleLine"), std::string::npos);

    // A fresh Db each time, because out already holds the files of the earlier run.
    Db plain;
    ASSERT_EQ(plain.Run({"--no-style"}), 0);
    EXPECT_FALSE(plain.Has("p.qml"));
    EXPECT_FALSE(plain.Has("l.qml"));

    Db noColour;
    // The chosen fields hold no colour field, so the points get no style.
    ASSERT_EQ(noColour.Run({"--fields", "N,Z,Text"}), 0);
    EXPECT_FALSE(noColour.Has("p.qml"));
}

TEST(Companions, TheStyleIsValidXmlWithTheColourExpressionAndTheLabel)
{
    // The style is built directly with colour field "COLORREF" and label field "Text". The reader
    // keeps the first element's name, the value of any attribute named "expression" and the
    // fieldName of text-style.
    for (const auto geometry : {zent6::StyleGeometry::Points, zent6::StyleGeometry::Lines}) {
        const std::string qml = zent6::QgisStyle(geometry, "COLORREF", "Text");
        QXmlStreamReader xml(QByteArray::fromStdString(qml));
        QString expression, label, root;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (root.isEmpty()) root = xml.name().toString();
            const auto a = xml.attributes();
            if (a.value("name") == QLatin1String("expression")) expression = a.value("value").toString();
            if (xml.name() == QLatin1String("text-style")) label = a.value("fieldName").toString();
        }
        // hasError is checked after the loop, so malformed XML anywhere in the text fails the
        // test.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(root, "qgis");
        EXPECT_EQ(expression.toStdString(), zent6::ColourExpression("COLORREF"));
        EXPECT_EQ(label, "Text");
    }
    // An empty label field leaves out the labeling section entirely.
    EXPECT_EQ(zent6::QgisStyle(zent6::StyleGeometry::Lines, "COLORREF", "").find("labeling"), std::string::npos);

    // The expression's arithmetic on 0x00BBGGRR values: red is the low byte.
    EXPECT_EQ(zent6::ColourExpression("COLORREF"),
              "color_rgb(\"COLORREF\" % 256, floor(\"COLORREF\" / 256) % 256, floor(\"COLORREF\" / 65536) % 256)");
    // The C++ arithmetic mirrors the expression. For example, 0x123456 gives 0x56 % 256 = 0x56
    // red, 0x1234 % 256 = 0x34 green, and 0x12 blue.
    struct Case { long colourRef; int r, g, b; };
    for (const Case c : {Case{0x0000FF, 255, 0, 0}, Case{0x00FF00, 0, 255, 0}, Case{0xFF0000, 0, 0, 255},
                         Case{0xAAAAAA, 170, 170, 170}, Case{0x123456, 0x56, 0x34, 0x12}}) {
        EXPECT_EQ(c.colourRef % 256, c.r);
        EXPECT_EQ((c.colourRef / 256) % 256, c.g);
        EXPECT_EQ((c.colourRef / 65536) % 256, c.b);
    }
}

// Every listed system's definition must turn into ESRI WKT. A nonsense PROJ string must fail and
// leave an error message.
TEST(Companions, KnownSystemsAllResolve)
{
    ASSERT_FALSE(zent6::KnownSystems().empty());
    for (const auto& s : zent6::KnownSystems()) {
        std::string wkt, error;
        EXPECT_TRUE(zent6::EsriWktFor(s.definition, wkt, error)) << s.definition << ": " << error;
    }
    std::string wkt, error;
    EXPECT_FALSE(zent6::EsriWktFor("+proj=nonsense", wkt, error));
    EXPECT_FALSE(error.empty());
}
