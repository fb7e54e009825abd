// Writes a line shapefile with its table as a conversion pass does: every
// vertex handed twice, one row of the nine default fields per line, and
// WriteToSHP called `writes` times along the way.
//
//   components_bench <folder> <lines> <vertices> <writes>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "components/ledgra/DefaultFields.h"
#include "components/ledgra/ODBCTable.h"
#include "components/vexor/KVStoSHP.h"
#include "platform/codepage.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <folder> <lines> <vertices> <writes>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // The trailing slash lets folder + "bench" + ext below name files inside the folder.
    if (folder.back() != '/') folder += '/';
    const long lines = std::atol(argv[2]);
    const int vertices = std::atoi(argv[3]);
    // writes is at least 1, so lines / writes never divides by zero; an argument of 0 or one that
    // does not parse counts as a single write.
    const long writes = std::max(1L, std::atol(argv[4]));
    const auto start = std::chrono::steady_clock::now();

    CODBCTable table;
    COutFieldArray fields;
    ledgra::AppendDefaultFields(fields);
    table.OpenDBFfromPath(folder);
    // The nine default fields are appended before the table is created, so it is made with them;
    // on failure the table's last error is printed and the exit status is 1.
    if (!fields.CreateTable(table, "bench", kTableDos)) {
        std::fprintf(stderr, "%s\n", table.GetLastError().c_str());
        return 1;
    }
    const std::string text = "Дорога грунтовая";
    KVStoSHP shapes;
    KVStoSHP::Line line;
    std::string error;
    int count = 0;
    std::vector<int> ids;
    long nextWrite = lines / writes;
    long written = 0;
    for (long i = 0; i < lines; ++i) {
        line.points.clear();
        for (int v = 0; v < vertices; ++v) {
            XY p(1000.0 + i * 0.5 + v, 2000.0 + (v % 7) * 3.25);
            line.points.push_back(p);
            // Each vertex is pushed twice, so a line holds 2 × vertices points.
            line.points.push_back(p);
        }
        shapes.AddLine(line, error);
        const int r = table.AddRecord(0);
        table.SetFieldValue(r, "N", static_cast<short>(vertices));
        table.SetFieldValue(r, "Z", 123.456 + i);
        table.SetFieldValue(r, "Code", std::string("41 7 "));
        table.SetFieldValue(r, "Text", text);
        table.SetFieldValue(r, "SemanticT", static_cast<int>(i % 63));
        table.SetFieldValue(r, "ScaleT", 1);
        table.SetFieldValue(r, "GraphicT", 12);
        table.SetFieldValue(r, "Color", static_cast<short>(i % 256));
        table.SetFieldValue(r, "COLORREF", 0x00FF8040L);
        // The written + 1 < writes test leaves the last write to the call after the loop. When
        // lines < writes, nextWrite starts at 0 and never matches, so with 2 lines and 5 writes
        // only one write happens and writes=1 is printed.
        if (i + 1 == nextWrite && written + 1 < writes) {
            if (!shapes.WriteToSHP(folder, "bench", kvsLine, count, ids, error, nullptr, true, nullptr)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            ++written;
            nextWrite = lines * (written + 1) / writes;
        }
    }
    if (!shapes.WriteToSHP(folder, "bench", kvsLine, count, ids, error, nullptr, true, nullptr)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ++written;
    if (!table.SaveChanges()) {
        std::fprintf(stderr, "%s\n", table.GetLastError().c_str());
        return 1;
    }
    // The time covers creating the table, every shape write and SaveChanges, but not the sum of
    // file sizes.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsigned long long bytes = 0;
    // std::filesystem::file_size throws if any of the four files is missing.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) bytes += std::filesystem::file_size(folder + "bench" + ext);
    std::printf("lines=%ld vertices=%d writes=%ld seconds=%.2f bytes=%llu shapes=%d\n", lines, vertices, written,
                seconds, bytes, shapes.GetCount());
    return 0;
}
