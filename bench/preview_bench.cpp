// preview_bench: the converter's «Просмотр» on a large database. Reads every
// object file of КВС entry 1 (all sheets) the way the preview window does,
// draws the first picture with everything in view, then redraws while the
// map is dragged (the real widget: mouse events and a synchronous repaint)
// and draws fresh pictures at closer zooms. Prints one line of key=value.
//
//   preview_bench DB_FOLDER PALETTE [WIDTH HEIGHT]
#include "converter/core/catalogue.h"
#include "converter/ui/preview.h"
#include "converter/ui/previewdata.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef ZENT_BUILD_TYPE
#define ZENT_BUILD_TYPE "unknown"
#endif

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: preview_bench DB_FOLDER PALETTE [WIDTH HEIGHT]\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const int width = argc > 4 ? std::atoi(argv[3]) : 1280;
    const int height = argc > 4 ? std::atoi(argv[4]) : 800;

    zent6::Catalogue catalogue;
    if (catalogue.Open(argv[1]) != zent6::Catalogue::Status::Loaded || catalogue.kvsNumbers().empty()) {
        std::fprintf(stderr, "preview_bench: %s is no database\n", argv[1]);
        return 1;
    }
    zent6::PreviewRequest request;
    for (const zent6::SheetEntry& s : catalogue.SheetsForRun(0, 0))
        request.files.push_back(catalogue.ObjectFilePath(0, s.index));
    request.palettePath = argv[2];

    // Reading, as the window's loading thread does it.
    const auto t0 = Clock::now();
    zent6::PreviewLoadControl control;
    auto data = std::make_shared<zent6::PreviewData>(zent6::LoadPreview(request, control));
    const auto t1 = Clock::now();

    // The first picture: everything in view.
    CoorForPaint map;
    zent6::FitExtent(map, data->extent, width, height);
    QImage image(width, height, QImage::Format_RGB32);
    zent6::RenderPreview(*data, map, image);
    const auto t2 = Clock::now();
    std::uint64_t drawn = 0;  // keeps the picture from being optimised away
    for (int y = 0; y < height; y += 7) drawn += image.pixel(width / 2, y) != zent6::kPreviewBackground;

    // Fresh pictures closer in (8 and 64 times), about the middle.
    std::vector<double> zoomMs;
    for (double factor : {8.0, 64.0}) {
        CoorForPaint z = map;
        XY c;
        z.FromScreen(width / 2, height / 2, c);
        z.Set(c.x, c.y, width / 2, height / 2, map.GetKx() / factor, map.GetKy() / factor, 0.0);
        z.Set(QRect(0, 0, width, height));
        const auto a = Clock::now();
        zent6::RenderPreview(*data, z, image);
        zoomMs.push_back(Ms(a, Clock::now()));
    }

    // Dragging in the real widget: every mouse move repaints from the kept
    // picture.
    zent6::CPreviewCanvas canvas;
    canvas.resize(width, height);
    canvas.show();
    canvas.SetData(data);
    while (canvas.drawing()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(pos), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &e);
    };
    std::vector<double> panMs;
    QPoint pos(width / 2, height / 2);
    mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
    for (int i = 0; i < 40; ++i) {
        pos += QPoint(7, i % 2 ? 3 : -2);
        const auto a = Clock::now();
        mouse(QEvent::MouseMove, pos, Qt::LeftButton);
        canvas.repaint();
        panMs.push_back(Ms(a, Clock::now()));
    }
    mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton);

    std::printf("build=%s objects=%lld lines=%zu points=%zu vertices=%zu size=%dx%d read_ms=%.1f first_draw_ms=%.1f "
                "first_picture_ms=%.1f zoom8_draw_ms=%.1f zoom64_draw_ms=%.1f pan_redraw_median_ms=%.2f "
                "pan_redraw_max_ms=%.2f check=%llu\n",
                ZENT_BUILD_TYPE, static_cast<long long>(data->objectsRead), data->lines.size(), data->points.size(),
                data->lines.size() + data->offsets.size() + data->points.size(), width, height, Ms(t0, t1),
                Ms(t1, t2), Ms(t0, t2), zoomMs[0], zoomMs[1], Median(panMs),
                *std::max_element(panMs.begin(), panMs.end()), static_cast<unsigned long long>(drawn));
    return data->warnings.isEmpty() ? 0 : 3;
}
