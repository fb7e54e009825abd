#pragma once
// Small databases for the tests of the field sets, the run and the batch
// tool: one or more КВС entries, named sheets, and object files holding
// exactly the objects a test lists. Also a palette and readers of the
// shapefiles and tables the run writes (through shapelib, as other GIS
// programs read them).
#include <shapefil.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "converter/core/dbwriter.h"
#include "converter/core/objectfile.h"
#include "converter/core/pointspool.h"
#include "platform/codepage.h"

namespace run_fixture {

struct Object {
    zent6::ObjectRecord record;
    std::vector<double> xs, ys;
};

// An object with n = xs.size() vertices; texts in UTF-8 (stored in cp866).
inline Object MakeObject(std::vector<std::pair<double, double>> vertices, const std::string& codeUtf8 = "",
                         const std::string& textUtf8 = "", std::uint8_t typeBits = 0, std::uint8_t graphicType = 0,
                         std::uint16_t colour = 0, double value = 0.0)
{
    Object o;
    o.record.pointCount = static_cast<std::int16_t>(vertices.size());
    o.record.value = value;
    zent6::SetField(o.record.code, sizeof o.record.code, platform::Utf8ToOem(codeUtf8));
    zent6::SetField(o.record.text, sizeof o.record.text, platform::Utf8ToOem(textUtf8));
    o.record.typeBits = typeBits;
    o.record.graphicType = graphicType;
    o.record.colour = colour;
    for (auto [x, y] : vertices) {
        o.xs.push_back(x);
        o.ys.push_back(y);
    }
    return o;
}

inline Object MakePoint(double x, double y, const std::string& codeUtf8 = "", const std::string& textUtf8 = "")
{
    return MakeObject({{x, y}}, codeUtf8, textUtf8);
}

// A database of one КВС entry (number `kvs`, name `kvsName`) with sheets of
// the given names; objects[s] is the content of the object file of sheet s
// (a sheet without an entry in the map has no object file).
inline void WriteDatabase(const std::string& folder, std::uint16_t kvs, const std::vector<std::string>& sheetNames,
                          const std::map<int, std::vector<Object>>& objects, const std::string& kvsName = "Тест")
{
    zent6::WriteMarker(folder);
    zent6::WriteKvsCatalogue(folder, {{kvs, platform::Utf8ToOem(kvsName), true, 0}});
    std::vector<zent6::SheetData> sheets;
    for (const std::string& name : sheetNames) sheets.push_back({name, {}});
    zent6::WriteSheetList(folder, sheets);
    for (const auto& [s, list] : objects) {
        zent6::ObjectFileWriter w;
        w.open(zent6::ObjectFilePath(folder, kvs, s));
        for (const Object& o : list) w.add(o.record, o.xs, o.ys);
        w.close();
    }
}

// The same with the sheets "N-37-1", "N-37-2", ...
inline void WriteDatabase(const std::string& folder, std::uint16_t kvs, int sheetCount,
                          const std::map<int, std::vector<Object>>& objects)
{
    std::vector<std::string> names;
    for (int s = 0; s < sheetCount; ++s) names.push_back("N-37-" + std::to_string(s + 1));
    WriteDatabase(folder, kvs, names, objects);
}

// A palette whose entry i is (i % 64, (i / 2) % 64, 63 - i % 64).
// How many times a run with both shapefiles in `folder` opens each object
// file: once where the line pass can keep the points it meets there (a file
// system with unnamed files), else once per pass.
inline int ReadsPerObjectFile(const std::string& folder)
{
    zent6::PointSpool probe;
    return probe.Open(folder) ? 1 : 2;
}

inline std::string PaletteBytes()
{
    std::string bytes(768, '\0');
    for (int i = 0; i < 256; ++i) {
        bytes[3 * i] = static_cast<char>(i % 64);
        bytes[3 * i + 1] = static_cast<char>((i / 2) % 64);
        bytes[3 * i + 2] = static_cast<char>(63 - i % 64);
    }
    return bytes;
}

struct Shape {
    int type = 0;
    std::vector<std::pair<double, double>> vertices;
};

// The shapes of a shapefile (path without extension); empty when it cannot
// be opened. type receives the file's shape type.
inline std::vector<Shape> ReadShapes(const std::string& pathNoExt, int* type = nullptr)
{
    std::vector<Shape> shapes;
    SHPHandle h = SHPOpen(pathNoExt.c_str(), "rb");
    if (!h) return shapes;
    int count = 0, fileType = 0;
    SHPGetInfo(h, &count, &fileType, nullptr, nullptr);
    if (type) *type = fileType;
    for (int i = 0; i < count; ++i) {
        SHPObject* o = SHPReadObject(h, i);
        Shape s;
        if (o) {
            s.type = o->nSHPType;
            for (int v = 0; v < o->nVertices; ++v) s.vertices.push_back({o->padfX[v], o->padfY[v]});
            SHPDestroyObject(o);
        }
        shapes.push_back(std::move(s));
    }
    SHPClose(h);
    return shapes;
}

// A table as rows of field name -> value text (UTF-8, read through the
// table's code page); the field names in order in *names.
inline std::vector<std::map<std::string, std::string>> ReadTable(const std::string& pathNoExt, int codePage,
                                                                  std::vector<std::string>* names = nullptr)
{
    std::vector<std::map<std::string, std::string>> rows;
    DBFHandle h = DBFOpen((pathNoExt + ".dbf").c_str(), "rb");
    if (!h) return rows;
    const int fields = DBFGetFieldCount(h);
    std::vector<std::string> fieldNames;
    for (int f = 0; f < fields; ++f) {
        char name[12] = {};
        DBFGetFieldInfo(h, f, name, nullptr, nullptr);
        fieldNames.push_back(name);
    }
    for (int r = 0; r < DBFGetRecordCount(h); ++r) {
        std::map<std::string, std::string> row;
        for (int f = 0; f < fields; ++f) {
            const char* raw = DBFReadStringAttribute(h, r, f);
            std::string text = raw ? raw : "";
            while (!text.empty() && text.back() == ' ') text.pop_back();
            while (!text.empty() && text.front() == ' ') text.erase(text.begin());
            row[fieldNames[f]] = codePage == 866 ? platform::OemToUtf8(text) : platform::AnsiToUtf8(text);
        }
        rows.push_back(std::move(row));
    }
    if (names) *names = fieldNames;
    DBFClose(h);
    return rows;
}

} // namespace run_fixture
