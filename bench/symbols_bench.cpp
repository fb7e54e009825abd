// Painting one 160 × 100 sample the way the browser's hover preview does: a
// fresh painter with its two engine bindings, the sign drawn on a picture,
// the picture copied to the clipboard. For each kind of sign the first sign
// of that kind in the library; beside them the floor, a sample of a code the
// library lacks (bindings, frame and clipboard, nothing drawn). Rounds are
// interleaved so that every case sees the same machine.
//
//   symbols_bench LIBRARY.gly [ROUNDS]
#include "moxlib/CGLYBuild.h"
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "platform/msgbox.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    int index = -1;  // catalogue index, or -1 for the floor
    std::vector<double> ms;
};

double Paint(int index, int code)
{
    QImage picture(160, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const auto start = std::chrono::steady_clock::now();
    {
        CGLYBuild painter;
        QPainter dc(&picture);
        if (index >= 0)
            painter.DrawSample(dc, index, 160, 100);
        else
            painter.DrawSymbolSample(dc, code, 160, 100, true);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: symbols_bench LIBRARY.gly [ROUNDS]\n");
        return 1;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    CGLYCatalog catalogue(argv[1]);
    CGLYCore core(argv[1]);
    if (!catalogue.IsOk() || !catalogue.GetOpenError().empty() || catalogue.GetSize() <= 1) {
        std::fprintf(stderr, "symbols_bench: the library cannot be opened: %s\n", catalogue.GetOpenError().c_str());
        return 2;
    }
    // The first sign of each kind, and every sign for the whole-library figure.
    std::map<std::string, int> first;
    std::vector<int> signs;
    for (int m = 1; m < catalogue.GetSize(); ++m) {
        const int type = catalogue.GetItemType(m);
        if (type == 0 || type == 1 || type == 4) continue;
        const std::string kind = core.GetSymbolType(catalogue.GetItemId(m));
        if (kind.empty()) continue;
        first.emplace(kind, m);
        signs.push_back(m);
    }
    std::vector<Case> cases;
    cases.push_back({"floor (frame only)", -1, {}});
    for (const auto& [kind, index] : first) cases.push_back({kind, index, {}});
    Case all{"every sign, one each", -2, {}};

    for (int r = 0; r < rounds; ++r)
        for (Case& c : cases) c.ms.push_back(Paint(c.index, -123456789));
    for (int r = 0; r < std::max(1, rounds / 20); ++r)
        for (int index : signs) all.ms.push_back(Paint(index, 0));
    cases.push_back(all);

    std::printf("symbol sample 160x100, %s build, %d rounds, %zu signs in the library\n", ZENT_BUILD_TYPE, rounds,
                signs.size());
    std::printf("%-24s %9s %9s %9s  (ms)\n", "case", "min", "median", "max");
    for (Case& c : cases) {
        std::sort(c.ms.begin(), c.ms.end());
        std::printf("%-24s %9.3f %9.3f %9.3f\n", c.name.c_str(), c.ms.front(), c.ms[c.ms.size() / 2], c.ms.back());
    }
    return 0;
}
