// Benchmark of the symbol engine: a library of N signs is opened the way the
// browser opens one (a catalogue binding and a symbol binding over the same
// path) and its first level is built (every child of item 0: level, type,
// name, code, the symbol type of a sign, the dimension of a table). Two
// shapes: all signs directly under the library ("flat", the worst first
// level) and signs in groups of 100 ("grouped"). The floor in the same run is
// parsing the same file into a JSON tree without any checking.
//
// Usage: glyeng_bench FOLDER [signs] [rounds]
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A library of `signs` signs: a third lines, a third areas, a third points
// (markers of DejaVu Sans), each with two layers; a table every 500 signs.
std::string MakeLibrary(int signs, bool grouped)
{
    std::string s = "{\n\"format\": \"gly\",\n\"version\": 1,\n\"catalogue\": [\n";
    s += R"({"level": 0, "name": "Испытательная библиотека"})";
    for (int i = 0; i < signs; ++i) {
        int level = 1;
        if (grouped) {
            if (i % 100 == 0)
                s += ",\n{\"level\": 1, \"name\": \"Группа знаков " + std::to_string(i / 100 + 1) + "\"}";
            level = 2;
        }
        int code = 100000 + i;
        s += ",\n{\"level\": " + std::to_string(level) + ", \"code\": " + std::to_string(code) +
             ", \"type\": 9, \"name\": \"Условный знак номер " + std::to_string(i + 1) + "\"}";
        if (i % 500 == 499)
            s += ",\n{\"level\": " + std::to_string(level) +
                 ", \"type\": 1, \"name\": \"Таблица\", \"table\": {\"dimensions\": [{\"size\": 2}, {\"size\": 2}],"
                 " \"cells\": [{\"at\": [0, 1], \"entries\": [{\"code\": " + std::to_string(code) +
                 ", \"name\": \"Запись\"}]}]}}";
    }
    s += "\n],\n\"symbols\": [\n";
    for (int i = 0; i < signs; ++i) {
        int code = 100000 + i;
        if (i)
            s += ",\n";
        switch (i % 3) {
        case 0:
            s += "{\"code\": " + std::to_string(code) + ", \"type\": \"PEN\", \"layers\": ["
                 "{\"colour\": [0, 0, 0], \"width\": 1.2}, {\"colour\": [235, 130, 20], \"style\": 1, \"width\": 0.6,"
                 " \"template\": \"1020\", \"dash\": 3, \"gap\": 1}]}";
            break;
        case 1:
            s += "{\"code\": " + std::to_string(code) + ", \"type\": \"FILL\", \"layers\": ["
                 "{\"colour\": [175, 220, 140], \"fill\": 6}, {\"colour\": [0, 130, 40], \"fill\": 4, \"width\": 0.3,"
                 " \"period_x\": 3, \"flags\": \"00000\"}]}";
            break;
        default:
            s += "{\"code\": " + std::to_string(code) + ", \"type\": \"MARKER\", \"layers\": ["
                 "{\"colour\": [0, 110, 190], \"font\": \"DejaVu Sans\", \"char\": 9675, \"bbox\": [-5, -5, 5, 5]},"
                 " {\"font\": \"DejaVu Sans\", \"char\": 183, \"bbox\": [-2, -2, 2, 2]}]}";
        }
    }
    s += "\n]\n}\n";
    return s;
}

// Bind as the browser does, then build the first level. Returns the number
// of children built (so the work cannot be optimised away).
int OpenAndBuildFirstLevel(const std::string& path)
{
    CGLYCatalog catalog(path);
    CGLYCore core(path);
    int n = catalog.GetSize();
    int limit = n;
    for (int i = 1; i < n; ++i)
        if (catalog.GetItemLevel(i) == 0) {
            limit = i;
            break;
        }
    int built = 0;
    std::string label;
    for (int m = 0; m < limit; ++m) {
        if (catalog.GetItemLevel(m) != 1)
            continue;
        int type = catalog.GetItemType(m);
        label = catalog.GetShortDescription(m);
        if (type != 0)
            label += " [" + std::to_string(catalog.GetItemId(m)) + "]";
        if (type == 1)
            built += catalog.GetTableDimension(m) > 0;
        else if (type != 0 && type != 4)
            built += !core.GetSymbolType(catalog.GetItemId(m)).empty();
        built += !label.empty();
    }
    return built;
}

int ParseOnly(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return int(nlohmann::json::parse(doc).size());
}

struct Series {
    const char* name;
    std::function<void()> setup;  // not timed
    std::function<int()> run;     // timed
    std::vector<double> ms, cpu;
};

// CPU time of this thread: on a machine shared with other work the wall time
// also counts the waits for a processor, the CPU time does not.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: glyeng_bench FOLDER [signs] [rounds]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int signs = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
    const std::string flat = folder + "/flat.gly", grouped = folder + "/grouped.gly";
    for (auto [path, g] : {std::pair{flat, false}, std::pair{grouped, true}}) {
        std::remove(path.c_str());
        std::ofstream(path, std::ios::binary) << MakeLibrary(signs, g);
    }
    // Before each timed open the other library is put in place, so that no
    // round finds its library already open in the engine. Rounds interleave
    // the three series.
    auto putInPlace = [](const std::string& path) { CGLYCatalog other(path); };
    std::vector<Series> series = {
        {"open + first level, flat   ", [&] { putInPlace(grouped); }, [&] { return OpenAndBuildFirstLevel(flat); }, {}, {}},
        {"open + first level, grouped", [&] { putInPlace(flat); }, [&] { return OpenAndBuildFirstLevel(grouped); }, {}, {}},
        {"floor: JSON parse only     ", [] {}, [&] { return ParseOnly(flat); }, {}, {}},
    };
    int sink = 0;
    for (int r = 0; r < rounds; ++r)
        for (auto& s : series) {
            s.setup();
            auto t0 = Clock::now();
            double c0 = CpuMs();
            sink += s.run();
            s.cpu.push_back(CpuMs() - c0);
            s.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
#ifdef NDEBUG
    const char* build = "optimised (NDEBUG)";
#else
    const char* build = "with assertions";
#endif
    std::printf("symbol engine: %d signs, %d rounds, build %s %s\n", signs, rounds, GLYENG_BUILD_TYPE, build);
    for (auto& s : series) {
        for (auto* v : {&s.ms, &s.cpu}) {
            std::sort(v->begin(), v->end());
            std::printf("%s  %s  min %7.2f ms  median %7.2f ms  max %7.2f ms\n", s.name, v == &s.ms ? "wall" : "cpu ",
                        v->front(), (*v)[v->size() / 2], v->back());
        }
    }
    std::fprintf(stderr, "(checksum %d)\n", sink);
    return 0;
}
