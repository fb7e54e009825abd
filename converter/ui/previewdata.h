#pragma once
// The objects of a map preview and their drawing, without widgets.
//
// LoadPreview reads the object files of one КВС entry (one sheet or all of
// them) with the converter's object-file reader, as a run does, and keeps
// every drawable object in a compact form: the first vertex in double
// precision and the others as float offsets from it (an object spans a few
// kilometres at most, so the offsets stay exact to well under a millimetre).
// RenderPreview draws them into an image through a CoorForPaint mapping:
// lines as polylines, points as small square markers, both in the palette's
// colours. Both may run on a worker thread: they touch no widget.
#include "basalt/coorforpaint.h"
#include "basalt/geometry.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zent6 {

// What a preview shows: the object files in order and the palette.
struct PreviewRequest {
    QString title;                   // the КВС entry and the sheet, for the window caption
    std::vector<std::string> files;  // native paths of the object files
    std::string palettePath;
    bool swapXY = false;             // the first stored coordinate is north (shown as Y)
};

// A line of two or more vertices.
struct PreviewLine {
    double x = 0, y = 0;                            // the first vertex
    float minX = 0, minY = 0, maxX = 0, maxY = 0;  // the line's box, relative to (x, y)
    std::uint32_t first = 0;                        // its other vertices: offsets[first ...]
    std::uint16_t count = 0;                        // vertex count (2 .. 8192)
    std::uint8_t colour = 0;                        // palette index
};

struct PreviewPoint {
    double x = 0, y = 0;
    std::uint8_t colour = 0;
};

struct PreviewOffset {
    float dx = 0, dy = 0;
};

// Memory for the large arrays of a preview: blocks of 4 MiB and more are
// mapped apart and asked to be backed by huge pages where the system offers
// them, so that filling a million objects does not take a page fault every
// 4 KiB.
void* PreviewAllocate(std::size_t bytes);
void PreviewFree(void* p, std::size_t bytes) noexcept;
// Tests: the allocation that would hold more than `bytes` at once fails as
// if memory had run out (0: no limit).
void SetPreviewMemoryLimitForTesting(std::size_t bytes);

template <class T>
struct PreviewAllocator {
    using value_type = T;
    PreviewAllocator() = default;
    template <class U>
    PreviewAllocator(const PreviewAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(PreviewAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { PreviewFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PreviewAllocator<U>&) const noexcept { return true; }
};
template <class T>
using PreviewVector = std::vector<T, PreviewAllocator<T>>;

struct PreviewData {
    PreviewVector<PreviewLine> lines;
    PreviewVector<PreviewOffset> offsets;  // vertices 2 .. n of every line, relative to its first
    PreviewVector<PreviewPoint> points;
    Box extent{true};                    // of every vertex drawn; empty without objects
    std::array<QRgb, 256> colours{};     // palette index -> colour
    std::int64_t objectsRead = 0;        // every object the reader returned
    std::int64_t skipped = 0;            // objects without vertices or with unusable coordinates
    int filesRead = 0;
    int filesMissing = 0;                // object files that do not exist (a sheet without the entry)
    QStringList warnings;                // the reader's warnings and the palette's, one line each
    bool cancelled = false;
};

// Progress and cancellation shared between a loading thread and the window.
struct PreviewLoadControl {
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0};          // 0 .. 1000 over the bytes of all files
    std::atomic<std::int64_t> objects{0};  // objects read so far
    std::atomic<bool> done{false};
    // Called on the loading thread before the first object and then every
    // few thousand objects (tests hold the loader here).
    std::function<void(PreviewLoadControl&)> onProgress;
};

// Reads the request's objects. A file that is missing counts in filesMissing
// (an entry need not exist on every sheet); a damaged file keeps the objects
// before the damage and adds a warning, and so does running out of memory
// (the objects read until then are kept). A palette that cannot be read leaves
// the default colours and adds a warning. Stops early, with cancelled set,
// once control.cancel is set.
PreviewData LoadPreview(const PreviewRequest& request, PreviewLoadControl& control);

// Background of the preview.
inline constexpr QRgb kPreviewBackground = 0xFFFFFFFF;
// Side of a point's marker in pixels (odd: centred on the point's pixel).
inline constexpr int kPointMarkerSize = 5;

// Draws the data into image (cleared to the background first) with the
// mapping `map` (the image's pixel (0, 0) is screen (0, 0)). Objects outside
// the image are skipped; a line whose box is smaller than a pixel is drawn as
// its one pixel; vertices that fall on the pixel of the vertex before them
// are left out; lines leaving the image are clipped in floating point, so a
// deep zoom draws them where they are. Returns false when cancel was set
// before the end (the image is then incomplete). pointMarkerSize: the side of
// the point markers in pixels (made odd), kPointMarkerSize when 0.
bool RenderPreview(const PreviewData& data, const CoorForPaint& map, QImage& image,
                   const std::atomic<bool>* cancel = nullptr, int pointMarkerSize = 0);

// The mapping that shows `extent` whole and centred in a view of the given
// size, with a margin of `margin` pixels; world units per pixel are the same
// on both axes. An empty extent keeps the mapping's scale, a single point
// gets one world unit per pixel.
void FitExtent(CoorForPaint& map, const Box& extent, int width, int height, int margin = 10);

// A number as Russian users read it: a comma for the decimal point, a
// non-breaking space between groups of three digits ("12 345,67").
QString RuNumber(double v, int decimals = 0);

// The scale "1:N" of a mapping whose world unit is the metre: N = world
// millimetres per screen millimetre, rounded, with thousands grouped
// ("1:25 000").
QString ScaleText(const CoorForPaint& map);

// The scale bar: a round length (1, 2 or 5 times a power of ten metres) whose
// bar on the screen is at most `maxMm` millimetres long, its length in pixels
// and its label ("500 м", "2 км").
struct ScaleBar {
    double metres = 0;
    double pixels = 0;
    QString label;
};
ScaleBar ChooseScaleBar(const CoorForPaint& map, double maxMm = 30.0);

} // namespace zent6
