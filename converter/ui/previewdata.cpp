/*
 * Reads a request's object files into the compact PreviewData arrays and draws that data into a
 * QImage; neither step touches a widget, so both can run on a worker thread. LoadPreview fills
 * lines, offsets, points and the extent, and takes colours from the palette, publishing progress
 * through PreviewLoadControl as it goes. The large arrays get their memory from PreviewAllocate,
 * which counts the bytes held and maps big blocks on their own. RenderPreview then turns that data
 * into pixels through a CoorForPaint, clipping in floating point. FitExtent, ScaleText and
 * ChooseScaleBar derive a mapping, a scale and a scale bar from the same CoorForPaint.
 */
#include "converter/ui/previewdata.h"

#include "converter/core/objectfile.h"
#include "converter/core/palette.h"

#include <QColor>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <cmath>
#include <filesystem>
#include <limits>

#include <sys/mman.h>

namespace zent6 {

namespace {

// Warnings beyond this many are summed up in one line.
constexpr int kMaxWarningLines = 20;
// Objects between two looks at the cancel flag and the progress.
constexpr int kObjectsPerStep = 4096;

// Native path bytes go through QFile::decodeName, so a path in the file system's encoding reads
// correctly inside a warning.
QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The reader's warnings are UTF-8 texts of the core.
QString WarningLine(const ReadWarning& w) { return QString::fromStdString(w.Text()); }

void AddWarning(PreviewData& d, int& extra, const QString& line)
{
    // The first kMaxWarningLines lines are kept word for word; each later one only raises `extra`,
    // which LoadPreview turns into a single closing line.
    if (d.warnings.size() < kMaxWarningLines) d.warnings.push_back(line);
    else ++extra;
}

QRgb ColourOf(const PaletteColour& c)
{
    // The low byte is red: for example 0x000000FF gives qRgb(255, 0, 0).
    const std::uint32_t ref = c.colourRef;  // 0x00BBGGRR
    return qRgb(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

std::uint64_t FileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // An unreadable or absent file counts as 0 bytes, so it adds nothing to the progress total.
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

} // namespace

namespace {
// Requests at or above this size are mapped directly; smaller ones use malloc.
constexpr std::size_t kMappedBlock = std::size_t(4) << 20;
// Mapped sizes are rounded up to this unit, so 5 MiB becomes 6 MiB.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
void* AllocateBlock(std::size_t bytes);
void FreeBlock(void* p, std::size_t bytes) noexcept;
std::atomic<std::size_t> g_limit{0};      // test limit of the bytes held at once (0: none)
std::atomic<std::size_t> g_allocated{0};  // bytes held now
} // namespace

void* PreviewAllocate(std::size_t bytes)
{
    const std::size_t limit = g_limit.load();
    // The test limit compares the bytes already held plus this request; with no limit set (0) the
    // check is skipped.
    if (limit && g_allocated.load() + bytes > limit) throw std::bad_alloc();
    // The count is raised before allocating and lowered again if AllocateBlock throws, so a
    // failure leaves g_allocated unchanged.
    g_allocated += bytes;
    try {
        return AllocateBlock(bytes);
    } catch (...) {
        g_allocated -= bytes;
        throw;
    }
}

void PreviewFree(void* p, std::size_t bytes) noexcept
{
    if (!p) return;
    // `bytes` must equal the size given to PreviewAllocate: it both corrects the count and lets
    // FreeBlock choose the same path and rounded size.
    g_allocated -= bytes;
    FreeBlock(p, bytes);
}

void SetPreviewMemoryLimitForTesting(std::size_t bytes) { g_limit.store(bytes); }

namespace {

void* AllocateBlock(std::size_t bytes)
{
    if (bytes < kMappedBlock) {
        // A zero-byte request asks malloc for 1 byte, so success always yields a pointer that free
        // accepts.
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    // The mapping length is rounded up to a whole number of 2 MiB units; FreeBlock repeats the
    // same rounding for munmap.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint: without huge pages it is ordinary memory
#endif
    return p;
}

void FreeBlock(void* p, std::size_t bytes) noexcept
{
    // The threshold test mirrors AllocateBlock, which is why the caller's size has to match on
    // both sides.
    if (bytes < kMappedBlock) {
        std::free(p);
        return;
    }
    ::munmap(p, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

} // namespace

PreviewData LoadPreview(const PreviewRequest& request, PreviewLoadControl& control)
{
    PreviewData d;
    int extraWarnings = 0;

    Palette palette;
    if (!palette.Load(request.palettePath)) {
        palette.SetBytes(DefaultPaletteBytes());
        AddWarning(d, extraWarnings,
                   QStringLiteral("Файл палитры «%1» не открывается: объекты показаны в цветах палитры по умолчанию")
                       .arg(FromNative(request.palettePath)));
    }
    // Every palette index is turned into a QRgb once, so drawing never looks at the palette again.
    for (std::size_t i = 0; i < kPaletteEntries; ++i) d.colours[i] = ColourOf(palette.Colour(static_cast<std::uint16_t>(i)));

    std::uint64_t total = 0;
    for (const std::string& f : request.files) total += FileSize(f);
    // Room for everything the files can hold, so that the arrays are not
    // copied while they grow (pages never written cost nothing).
    try {
        // Offsets are reserved as if every 16 bytes of file held one vertex, the same 16 bytes per
        // vertex the warning offset assumes; lines are reserved for the smallest possible object.
        d.offsets.reserve(static_cast<std::size_t>(total / 16));
        d.lines.reserve(static_cast<std::size_t>(total / (kObjectRecordSize + 32)));
    } catch (const std::bad_alloc&) {
        // Not that much at once: the arrays grow as the objects come.
    }

    ObjectFileReader reader;
    ObjectRecord record;
    std::uint64_t before = 0;  // bytes of the files already read
    int step = 0;
    auto report = [&](std::uint64_t position) {
        const std::uint64_t done = before + position;
        // Progress is in thousandths of all bytes: 250 of 1000 bytes done gives 250, clamped to
        // 1000 and 0 when the files are empty.
        control.progress.store(total ? static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total)) : 0);
        control.objects.store(d.objectsRead);
        if (control.onProgress) control.onProgress(control);
    };
    // Called once up front, so onProgress runs before the first object.
    report(0);

    // Memory running out ends the reading; what was read is shown.
    try {
    for (const std::string& path : request.files) {
        // Cancellation is checked before each file as well as every kObjectsPerStep objects.
        if (control.cancel.load()) break;
        std::error_code ec;
        // A missing file counts in filesMissing rather than warning, since an entry need not exist
        // on every sheet.
        if (!std::filesystem::exists(path, ec)) {
            ++d.filesMissing;  // the entry has no objects on this sheet
            continue;
        }
        // A file that exists but will not open counts in neither filesRead nor filesMissing.
        if (!reader.open(path)) continue;  // the reader's warning says why
        ++d.filesRead;
        while (reader.next(record)) {
            ++d.objectsRead;
            // The axis order the runs use: swapped, the first coordinate is north.
            const auto xs = request.swapXY ? reader.ys() : reader.xs();
            const auto ys = request.swapXY ? reader.xs() : reader.ys();
            const std::size_t n = xs.size();
            // An object that cannot be shown: counted, and said with its place.
            auto notShown = [&](const QString& why) {
                ++d.skipped;
                AddWarning(d, extraWarnings,
                           QStringLiteral("Файл объектов %1: объект со смещением %2 имеет недопустимые координаты%3 "
                                          "и не показан")
                               .arg(FromNative(path), QString::number(reader.position() - kObjectRecordSize - 16 * n),
                                    why));
            };
            if (n == 0) {
                // An object without vertices is counted as skipped but gets no warning line.
                ++d.skipped;
            } else if (!AllFinite(xs, ys)) {
                notShown(QStringLiteral(" (не число или бесконечность)"));
            } else if (n == 1) {
                // A single vertex is kept as a point, drawn later as a square marker.
                d.points.push_back({xs[0], ys[0], PaletteIndex(record)});
                d.extent << XY(xs[0], ys[0]);
            } else {
                PreviewLine line;
                line.x = xs[0];
                line.y = ys[0];
                // The line records where its offsets begin; vertices 2 .. n follow there in order.
                line.first = static_cast<std::uint32_t>(d.offsets.size());
                line.count = static_cast<std::uint16_t>(n);
                line.colour = PaletteIndex(record);
                double minX = 0, minY = 0, maxX = 0, maxY = 0;
                const std::size_t base = d.offsets.size();
                // The array is grown first and filled in place; on a float overflow it is cut back
                // to `base`, leaving no trace of the line.
                d.offsets.resize(base + n - 1);
                PreviewOffset* out = d.offsets.data() + base;
                for (std::size_t i = 1; i < n; ++i) {
                    // Offsets are taken in double and only then narrowed, and the box starts at 0
                    // so it always holds the first vertex.
                    const double dx = xs[i] - line.x, dy = ys[i] - line.y;
                    out[i - 1] = {static_cast<float>(dx), static_cast<float>(dy)};
                    minX = std::min(minX, dx);
                    maxX = std::max(maxX, dx);
                    minY = std::min(minY, dy);
                    maxY = std::max(maxY, dy);
                }
                // Float boxes rounded outwards, so that they hold every vertex.
                line.minX = std::nextafter(static_cast<float>(minX), -std::numeric_limits<float>::infinity());
                // nextafter moves each bound one float outwards, so narrowing never pulls the box
                // inside a vertex.
                line.minY = std::nextafter(static_cast<float>(minY), -std::numeric_limits<float>::infinity());
                line.maxX = std::nextafter(static_cast<float>(maxX), std::numeric_limits<float>::infinity());
                line.maxY = std::nextafter(static_cast<float>(maxY), std::numeric_limits<float>::infinity());
                // A difference too large for a float narrows to infinity, or nextafter pushes the
                // largest float to it; either one fails this test.
                if (!std::isfinite(line.minX) || !std::isfinite(line.maxX) || !std::isfinite(line.minY) ||
                    !std::isfinite(line.maxY)) {
                    // Vertices farther apart than a float holds: no map.
                    d.offsets.resize(base);
                    notShown(QString());
                } else {
                    d.lines.push_back(line);
                    // The extent is built from the exact double bounds, not from the widened float
                    // box.
                    d.extent << XY(line.x + minX, line.y + minY) << XY(line.x + maxX, line.y + maxY);
                }
            }
            if (++step == kObjectsPerStep) {
                step = 0;
                report(reader.position());
                // This break leaves only the current file; the cancel check at the top of the
                // outer loop then ends the rest.
                if (control.cancel.load()) break;
            }
        }
        // Bytes are summed per file, so progress on the next file starts from where this one
        // ended.
        before += reader.size();
        reader.close();
    }
    } catch (const std::bad_alloc&) {
        // The reader is closed here because the throw skipped the close at the end of the loop.
        reader.close();
        AddWarning(d, extraWarnings,
                   QStringLiteral("Не хватает памяти, чтобы показать все объекты: показаны прочитанные до этого (%1)")
                       .arg(d.lines.size() + d.points.size()));
    }
    // The reader's warnings are collected once, after every file, and go through the same cap as
    // the rest.
    for (const ReadWarning& w : reader.warnings())
        AddWarning(d, extraWarnings, WarningLine(w));
    if (extraWarnings > 0) d.warnings.push_back(QStringLiteral("… и ещё предупреждений: %1").arg(extraWarnings));
    d.cancelled = control.cancel.load();
    control.objects.store(d.objectsRead);
    // A stopped load keeps its last progress, so the bar shows how far reading got.
    if (!d.cancelled) control.progress.store(1000);
    return d;
}

// ------------------------------------------------------------------ drawing

namespace {

// Clips the segment to the rectangle (Liang-Barsky); false when nothing of
// it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                 double bottom)
{
    // The segment is x0 + t·dx for t in 0 .. 1; each edge narrows [t0, t1] to the part inside that
    // edge.
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    auto edge = [&](double p, double q) {
        // A segment parallel to an edge is entirely inside or entirely outside it, depending on
        // the sign of q.
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
        return true;
    };
    // The edges are left, right, top, bottom; once [t0, t1] is empty, false is returned with the
    // ends unchanged.
    if (!edge(-dx, x0 - left) || !edge(dx, right - x0) || !edge(-dy, y0 - top) || !edge(dy, bottom - y0))
        return false;
    const double ax = x0, ay = y0;
    // The original start is saved in ax, ay first, because moving x0 would otherwise distort the
    // x1 computation.
    if (t1 < 1.0) {
        x1 = ax + t1 * dx;
        y1 = ay + t1 * dy;
    }
    if (t0 > 0.0) {
        x0 = ax + t0 * dx;
        y0 = ay + t0 * dy;
    }
    return true;
}

// floor(v + 0.5), as CoorForPaint rounds; v is within the clip rectangle.
inline int Pixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

} // namespace

bool RenderPreview(const PreviewData& data, const CoorForPaint& map, QImage& image, const std::atomic<bool>* cancel,
                   int pointMarkerSize)
{
    image.fill(kPreviewBackground);
    const int width = image.width(), height = image.height();
    if (width <= 0 || height <= 0) return true;

    // Lines may reach a little beyond the image; the clip rectangle keeps
    // every coordinate handed to the painter small.
    const double margin = 4.0;
    // A 4-pixel margin around the image lets lines leave cleanly at the border while keeping
    // painter coordinates small.
    const double left = -margin, top = -margin, right = width - 1 + margin, bottom = height - 1 + margin;

    // Screen position of a world point: sx0 + (x - x0) / kx, sy0 - (y - y0) / ky.
    const double x0 = map.GetX0(), y0 = map.GetY0();
    const double sx0 = map.GetSx0(), sy0 = map.GetSy0();
    const double kx = map.GetKx(), ky = map.GetKy();
    // The inverse scales are computed once, so every offset costs a multiplication instead of a
    // division.
    const double ikx = 1.0 / kx, iky = 1.0 / ky;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // One pen and one colour per palette index are built up front; usePen then calls setPen only
    // when the colour changes.
    std::array<QPen, 256> pens;
    std::array<QColor, 256> colours;
    for (int c = 0; c < 256; ++c) {
        colours[c] = QColor::fromRgb(data.colours[c]);
        pens[c] = QPen(colours[c], 0);  // cosmetic: one pixel whatever the transformation
    }
    int penColour = -1;
    auto usePen = [&](int c) {
        if (c != penColour) {
            painter.setPen(pens[c]);
            penColour = c;
        }
    };
    // Lines smaller than a pixel: their pixels, drawn together per colour.
    std::array<std::vector<QPoint>, 256> dots;
    std::vector<QPoint> run;
    run.reserve(kMaxVertices + 2);
    auto flush = [&] {
        if (run.size() >= 2) painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        else if (run.size() == 1) painter.drawPoint(run.front());
        run.clear();
    };

    const PreviewOffset* offsets = data.offsets.data();
    int step = 0;
    for (const PreviewLine& line : data.lines) {
        if (++step == kObjectsPerStep) {
            step = 0;
            if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        }
        // The first vertex exactly as CoorForPaint::ToScreen places it.
        const double ox = (line.x - x0) / kx + sx0, oy = sy0 - (line.y - y0) / ky;
        const double bl = ox + line.minX * ikx, br = ox + line.maxX * ikx;
        // The screen y axis points down, so maxY gives the box's top and minY its bottom.
        const double bt = oy - line.maxY * iky, bb = oy - line.minY * iky;
        if (br < left || bl > right || bb < top || bt > bottom) continue;
        // A box below one pixel on both axes becomes a single dot at the first vertex's pixel,
        // gathered per colour and drawn at the end.
        if (br - bl < 1.0 && bb - bt < 1.0) {
            const int px = Pixel(ox), py = Pixel(oy);
            if (px >= 0 && py >= 0 && px < width && py < height) dots[line.colour].emplace_back(px, py);
            continue;
        }
        usePen(line.colour);
        const PreviewOffset* v = offsets + line.first;
        const int others = line.count - 1;
        // When the whole box is inside the clip rectangle, no clipping is needed and consecutive
        // vertices on one pixel collapse into one.
        if (bl >= left && br <= right && bt >= top && bb <= bottom) {
            // Wholly inside: only vertices on a new pixel.
            run.emplace_back(Pixel(ox), Pixel(oy));
            for (int i = 0; i < others; ++i) {
                const QPoint p(Pixel(ox + v[i].dx * ikx), Pixel(oy - v[i].dy * iky));
                if (p != run.back()) run.push_back(p);
            }
            flush();
            continue;
        }
        // Partly outside: segment by segment, a new run after every exit.
        double px = ox, py = oy;
        for (int i = 0; i < others; ++i) {
            const double qx = ox + v[i].dx * ikx, qy = oy - v[i].dy * iky;
            double ax = px, ay = py, bx = qx, by = qy;
            if (ClipSegment(ax, ay, bx, by, left, top, right, bottom)) {
                const QPoint a(Pixel(ax), Pixel(ay)), b(Pixel(bx), Pixel(by));
                // A clipped start means the segment came in from outside, so whatever run came
                // before is ended.
                if (ax != px || ay != py) flush();  // entered from outside
                if (run.empty() || run.back() != a) {
                    // A segment that does not continue the current run's last pixel starts a new
                    // run.
                    if (!run.empty()) flush();
                    run.push_back(a);
                }
                if (b != run.back()) run.push_back(b);
                // A clipped end means the line left the rectangle, so the run is drawn now and the
                // next entry starts afresh.
                if (bx != qx || by != qy) flush();  // left the rectangle
            } else {
                flush();
            }
            px = qx;
            py = qy;
        }
        flush();
    }
    // Sub-pixel lines are drawn with one drawPoints call per colour, after all full lines.
    for (int c = 0; c < 256; ++c) {
        if (dots[c].empty()) continue;
        usePen(c);
        painter.drawPoints(dots[c].data(), static_cast<int>(dots[c].size()));
    }

    // Points last, over the lines.
    const int half = (pointMarkerSize > 0 ? pointMarkerSize : kPointMarkerSize) / 2;
    const int side = 2 * half + 1;
    for (const PreviewPoint& p : data.points) {
        if (++step == kObjectsPerStep) {
            step = 0;
            if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        }
        const double sx = (p.x - x0) / kx + sx0, sy = sy0 - (p.y - y0) / ky;
        // A marker is skipped only when it cannot touch the image, even partly.
        if (sx < -half - 1 || sy < -half - 1 || sx > width + half || sy > height + half) continue;
        painter.fillRect(Pixel(sx) - half, Pixel(sy) - half, side, side, colours[p.colour]);
    }
    return true;
}

void FitExtent(CoorForPaint& map, const Box& extent, int width, int height, int margin)
{
    const ScreenRect rect(0, 0, width, height);
    // An empty box has its minimum above its maximum; then only the screen rectangle changes and
    // the scale stays as it was.
    if (extent.xmin > extent.xmax || extent.ymin > extent.ymax) {
        map.Set(rect);
        return;
    }
    const double w = std::max(1, width - 2 * margin), h = std::max(1, height - 2 * margin);
    // The tighter axis sets the common scale: a 1000 × 500 extent in a 420 × 220 view with margin
    // 10 gives max(1000/400, 500/200) = 2.5 units per pixel.
    double k = std::max((extent.xmax - extent.xmin) / w, (extent.ymax - extent.ymin) / h);
    // One point, or all vertices on one spot, gives k = 0, which falls back to one unit per pixel.
    if (!(k > 0.0) || !std::isfinite(k)) k = 1.0;
    // Halving each side before adding keeps the centre finite for very large coordinates.
    const double cx = extent.xmin / 2 + extent.xmax / 2, cy = extent.ymin / 2 + extent.ymax / 2;
    map.Set(cx, cy, width / 2, height / 2, k, k, 0.0);
    map.Set(rect);
}

QString RuNumber(double v, int decimals)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(v, 'f', decimals);
}

QString ScaleText(const CoorForPaint& map)
{
    // With a mashtab of 25 metres per screen millimetre, n is 25000 and the text is "1:25 000".
    const double n = map.GetMashtab() * 1000.0;  // metres per screen millimetre -> millimetres
    if (!std::isfinite(n) || n <= 0.0) return QStringLiteral("1:?");
    return QStringLiteral("1:") + RuNumber(std::round(n));
}

ScaleBar ChooseScaleBar(const CoorForPaint& map, double maxMm)
{
    ScaleBar bar;
    const double maxMetres = maxMm * map.GetMashtab();
    if (!std::isfinite(maxMetres) || maxMetres <= 0.0 || !(map.GetKx() > 0.0)) return bar;
    // Example: 30 mm at 25 metres per millimetre allows 750 m; unit is 100, 500 fits, and the bar
    // reads "500 м".
    double unit = std::pow(10.0, std::floor(std::log10(maxMetres)));
    // Guard against log10 rounding at exact powers of ten.
    if (unit > maxMetres) unit /= 10.0;
    // Together with the line above, this corrects a log10 result that lands just off an exact
    // power of ten.
    if (unit * 10.0 <= maxMetres) unit *= 10.0;
    double metres = unit;
    for (double f : {5.0, 2.0})
        if (unit * f <= maxMetres) {
            metres = unit * f;
            break;
        }
    bar.metres = metres;
    // The pixel length follows from the horizontal scale alone, since both axes share it.
    bar.pixels = metres / map.GetKx();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // The unit is chosen by size: 1000 m and more in kilometres, then metres, centimetres from
    // 0.01 m, and millimetres below that.
    if (metres >= 1000.0) bar.label = ru.toString(metres / 1000.0, 'g', 12) + QStringLiteral(" км");
    else if (metres >= 1.0) bar.label = ru.toString(metres, 'g', 12) + QStringLiteral(" м");
    else if (metres >= 0.01) bar.label = ru.toString(metres * 100.0, 'g', 12) + QStringLiteral(" см");
    else bar.label = ru.toString(metres * 1000.0, 'g', 12) + QStringLiteral(" мм");
    return bar;
}

} // namespace zent6
