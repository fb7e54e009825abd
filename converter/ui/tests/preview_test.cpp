// The map preview: reading (off the UI thread, cancelled with the window,
// damaged files), drawing into an image in the palette's colours, the
// mapping under zoom, drag and «Показать всё», the scale, and the way in from
// the main window.
#include "ui_fixture.h"

#include "basalt/display.h"
#include "converter/core/dbwriter.h"
#include "converter/core/palette.h"
#include "converter/ui/preview.h"
#include "converter/ui/previewdata.h"
#include "HelpApp/ContextHelp.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QWheelEvent>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

using namespace zent6;
using namespace zent6_ui_test;

namespace {

struct TestObject {
    std::vector<double> xs, ys;
    std::uint16_t colour = 0;
};

void WriteObjectFile(const std::string& path, const std::vector<TestObject>& objects)
{
    ObjectFileWriter w;
    ASSERT_TRUE(w.open(path));
    for (const TestObject& o : objects) {
        ObjectRecord r;
        r.pointCount = static_cast<std::int16_t>(o.xs.size());
        r.colour = o.colour;
        ASSERT_TRUE(w.add(r, o.xs, o.ys));
    }
    ASSERT_TRUE(w.close());
}

// The colour the palette gives an entry, from its 6-bit intensities.
QRgb PaletteRgb(int index)
{
    Palette p;
    p.SetBytes(DefaultPaletteBytes());
    const PaletteColour& c = p.Colour(static_cast<std::uint16_t>(index));
    return qRgb(c.red, c.green, c.blue);
}

// Deletes what waits for deletion (windows closed with WA_DeleteOnClose).
bool Gone(const QPointer<CPreviewWindow>& w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

QRgb PixelAt(const QImage& image, const CoorForPaint& map, double x, double y)
{
    int sx = 0, sy = 0;
    map.ToScreen(x, y, sx, sy);
    if (sx < 0 || sy < 0 || sx >= image.width() || sy >= image.height()) return 0;
    return image.pixel(sx, sy) | 0xFF000000u;
}

// A screen whose pixels are 0.25 mm wide (1920 px on 480 mm), no EDID.
class DisplayFixture {
public:
    DisplayFixture()
    {
        facts_.widthPx = 1920;
        facts_.heightPx = 1080;
        facts_.physicalWidthMm = 480;
        facts_.physicalHeightMm = 270;
        SetDisplayDrmRootForTesting(QString::fromStdString(noDrm_.folder()));
        SetDisplayScreenForTesting(&facts_);
    }
    ~DisplayFixture()
    {
        SetDisplayScreenForTesting(nullptr);
        SetDisplayDrmRootForTesting(QString());
    }

private:
    zent_test::TempDir noDrm_;
    DisplayScreenFacts facts_;
};

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProfilePathForTesting(Q(home.file("profile.ini")));
        home.write("Zent6.pal", DefaultPaletteBytes());
        palette = home.file("Zent6.pal");
    }
    void TearDown() override
    {
        CPreviewWindow::SetLoadHookForTesting({});
        platform::SetProfilePathForTesting(QString());
    }

    PreviewData Load(const std::vector<std::string>& files)
    {
        PreviewRequest request;
        request.files = files;
        request.palettePath = palette;
        PreviewLoadControl control;
        return LoadPreview(request, control);
    }

    // Opens a window on the files and waits until it has read them and drawn
    // its first picture.
    CPreviewWindow* Open(const std::vector<std::string>& files)
    {
        PreviewRequest request;
        request.title = QStringLiteral("1 - Гидрография — Все листы");
        request.files = files;
        request.palettePath = palette;
        auto* w = new CPreviewWindow(request);
        w->resize(800, 600);
        w->show();
        EXPECT_TRUE(WaitUntil([w] { return !w->loading() && !w->canvas()->drawing(); }));
        return w;
    }

    DisplayFixture display;
    zent_test::TempDir home;
    zent_test::TempDir data;
    std::string palette;
};

// Three objects apart from each other, in three palette colours.
const int kRed = 4, kGreen = 2, kBlue = 1;
std::vector<TestObject> ThreeObjects()
{
    return {
        {{1000, 1050, 1100}, {1000, 1000, 1000}, kRed},  // horizontal line
        {{1200, 1200}, {900, 1100}, kGreen},             // vertical line
        {{1050}, {1080}, static_cast<std::uint16_t>(0x0300 | kBlue)},  // point; the high byte is no colour
    };
}

} // namespace

TEST_F(PreviewTest, ObjectsAppearInTheirPaletteColoursWhereTheyAre)
{
    ASSERT_NE(PaletteRgb(kRed), PaletteRgb(kGreen));
    ASSERT_NE(PaletteRgb(kRed), PaletteRgb(kBlue));
    for (int c : {kRed, kGreen, kBlue}) ASSERT_NE(PaletteRgb(c), kPreviewBackground) << c;

    WriteObjectFile(data.file("r42l1.0"), ThreeObjects());
    const PreviewData d = Load({data.file("r42l1.0")});
    ASSERT_EQ(d.lines.size(), 2u);
    ASSERT_EQ(d.points.size(), 1u);
    EXPECT_TRUE(d.warnings.isEmpty()) << d.warnings.join('\n').toStdString();
    EXPECT_EQ(d.extent.xmin, 1000);
    EXPECT_EQ(d.extent.xmax, 1200);
    EXPECT_EQ(d.extent.ymin, 900);
    EXPECT_EQ(d.extent.ymax, 1100);

    QImage image(400, 300, QImage::Format_RGB32);
    CoorForPaint map;
    FitExtent(map, d.extent, image.width(), image.height());
    ASSERT_TRUE(RenderPreview(d, map, image));

    // Along the lines, at their vertices and between them.
    for (double x : {1000.0, 1025.0, 1050.0, 1099.0})
        EXPECT_EQ(PixelAt(image, map, x, 1000), PaletteRgb(kRed)) << x;
    for (double y : {900.0, 950.0, 1000.0, 1100.0})
        EXPECT_EQ(PixelAt(image, map, 1200, y), PaletteRgb(kGreen)) << y;
    // The point's marker: kPointMarkerSize pixels square around it.
    int px = 0, py = 0;
    map.ToScreen(1050, 1080, px, py);
    const int half = kPointMarkerSize / 2;
    for (int dx = -half; dx <= half; ++dx)
        for (int dy = -half; dy <= half; ++dy)
            EXPECT_EQ(image.pixel(px + dx, py + dy) | 0xFF000000u, PaletteRgb(kBlue)) << dx << "," << dy;
    EXPECT_EQ(image.pixel(px + half + 1, py), kPreviewBackground);
    // Nothing where there is no object.
    EXPECT_EQ(PixelAt(image, map, 1150, 1000), kPreviewBackground);
    EXPECT_EQ(PixelAt(image, map, 1100, 1050), kPreviewBackground);
}

TEST_F(PreviewTest, TheSampleDatabaseShowsEveryObject)
{
    SampleOptions options;
    options.sheets = 3;
    std::string error;
    ASSERT_TRUE(WriteSampleDatabase(data.folder(), options, nullptr, &error)) << error;
    const int k = 0;  // entry 1, present on every sheet
    std::vector<std::string> files;
    std::vector<SampleObject> objects;
    for (int s = 0; s < options.sheets; ++s) {
        files.push_back(ObjectFilePath(data.folder(), SampleKvsEntries()[k].number, s));
        SampleObject o;
        for (SampleObjects gen(options, k, s); gen.next(o);) objects.push_back(o);
    }
    const PreviewData d = Load(files);
    ASSERT_EQ(d.objectsRead, static_cast<std::int64_t>(objects.size()));
    std::size_t points = 0, lines = 0, empty = 0;
    for (const SampleObject& o : objects) (o.xs.empty() ? empty : o.xs.size() == 1 ? points : lines)++;
    EXPECT_EQ(d.points.size(), points);
    EXPECT_EQ(d.lines.size(), lines);
    EXPECT_EQ(d.skipped, static_cast<std::int64_t>(empty));  // lines without vertices have nothing to show
    EXPECT_EQ(d.filesRead, options.sheets);

    QImage image(1000, 800, QImage::Format_RGB32);
    CoorForPaint map;
    FitExtent(map, d.extent, image.width(), image.height());
    ASSERT_TRUE(RenderPreview(d, map, image));

    // Markers are drawn last in file order: each point's pixel shows the
    // colour of the last marker that covers it.
    std::map<std::pair<int, int>, QRgb> markers;
    const int half = kPointMarkerSize / 2;
    for (const SampleObject& o : objects) {
        if (o.xs.size() != 1) continue;
        int sx = 0, sy = 0;
        map.ToScreen(o.xs[0], o.ys[0], sx, sy);
        for (int dx = -half; dx <= half; ++dx)
            for (int dy = -half; dy <= half; ++dy) markers[{sx + dx, sy + dy}] = PaletteRgb(PaletteIndex(o.record));
    }
    int checkedPoints = 0, checkedLines = 0;
    for (const SampleObject& o : objects) {
        if (o.xs.empty()) continue;
        int sx = 0, sy = 0;
        map.ToScreen(o.xs[0], o.ys[0], sx, sy);
        ASSERT_TRUE(image.rect().contains(sx, sy));
        const QRgb pixel = image.pixel(sx, sy) | 0xFF000000u;
        if (o.xs.size() == 1) {
            EXPECT_EQ(pixel, markers.at({sx, sy}));
            ++checkedPoints;
        } else if (!markers.count({sx, sy})) {
            // Where no marker lies, a line starts here: its pixel is drawn
            // (by it, or by a line drawn later over the same pixel).
            if (PaletteRgb(PaletteIndex(o.record)) != kPreviewBackground) {
                EXPECT_NE(pixel, kPreviewBackground);
            }
            ++checkedLines;
        }
    }
    EXPECT_EQ(checkedPoints, static_cast<int>(points));
    EXPECT_GT(checkedLines, static_cast<int>(lines) / 2);
}

TEST_F(PreviewTest, LinesAreClippedNotBentAtADeepZoom)
{
    // A line 200 km long seen at 1 cm per pixel around its middle, and one
    // that enters the view diagonally from far away.
    WriteObjectFile(data.file("r42l1.0"), {
                                              {{-1e5, 1e5}, {0, 0}, kRed},
                                              {{-5e4, 5e4}, {-5e4 + 0.5, 5e4 + 0.5}, kGreen},
                                          });
    const PreviewData d = Load({data.file("r42l1.0")});
    QImage image(400, 300, QImage::Format_RGB32);
    CoorForPaint map;
    map.Set(0.0, 0.0, 200, 150, 0.01, 0.01, 0.0);
    map.Set(image.rect());
    ASSERT_TRUE(RenderPreview(d, map, image));
    int red = 0;
    for (int x = 0; x < image.width(); ++x) red += (image.pixel(x, 150) | 0xFF000000u) == PaletteRgb(kRed);
    EXPECT_GE(red, image.width() - 1);  // the green diagonal crosses it once
    // The diagonal y = x + 0.5 passes 50 pixels above the centre at x = 0.
    EXPECT_EQ(image.pixel(200, 100) | 0xFF000000u, PaletteRgb(kGreen));
    EXPECT_EQ(image.pixel(250, 50) | 0xFF000000u, PaletteRgb(kGreen));
    EXPECT_EQ(image.pixel(250, 100), kPreviewBackground);
}

TEST_F(PreviewTest, ObjectsSmallerThanAPixelKeepTheirPixelAndFarOnesAreSkipped)
{
    std::vector<TestObject> objects;
    for (int i = 0; i < 5000; ++i)  // more than one cancel step
        objects.push_back({{i * 100.0, i * 100.0 + 0.2, i * 100.0 + 0.1}, {0, 0.3, 0.1}, kRed});
    WriteObjectFile(data.file("r42l1.0"), objects);
    const PreviewData d = Load({data.file("r42l1.0")});
    ASSERT_EQ(d.lines.size(), 5000u);
    QImage image(200, 100, QImage::Format_RGB32);
    CoorForPaint map;
    map.Set(0.0, 0.0, 10, 50, 10.0, 10.0, 0.0);  // 10 units per pixel: every line fits in one
    map.Set(image.rect());
    ASSERT_TRUE(RenderPreview(d, map, image));
    for (int i = 0; i < 19; ++i) EXPECT_EQ(PixelAt(image, map, i * 100.0, 0), PaletteRgb(kRed)) << i;
    EXPECT_EQ(image.pixel(15, 50), kPreviewBackground);

    std::atomic<bool> cancel{true};
    EXPECT_FALSE(RenderPreview(d, map, image, &cancel));
}

TEST_F(PreviewTest, ShowAllFitsTheExtent)
{
    struct Case {
        Box extent;
        int width, height;
    } cases[] = {
        {Box(XY(6000000, 7400000), XY(6048000, 7425000)), 800, 600},  // wide
        {Box(XY(0, 0), XY(10, 1000)), 800, 600},                      // tall
        {Box(XY(-5, -5), XY(5, 5)), 300, 900},
    };
    for (const Case& c : cases) {
        CoorForPaint map;
        FitExtent(map, c.extent, c.width, c.height, 10);
        int l, t, r, b;
        map.ToScreen(c.extent.xmin, c.extent.ymax, l, t);
        map.ToScreen(c.extent.xmax, c.extent.ymin, r, b);
        EXPECT_GE(l, 9);
        EXPECT_GE(t, 9);
        EXPECT_LE(r, c.width - 9);
        EXPECT_LE(b, c.height - 9);
        // One side fills the view up to the margins.
        EXPECT_TRUE(r - l >= c.width - 22 || b - t >= c.height - 22) << r - l << " " << b - t;
        EXPECT_DOUBLE_EQ(map.GetKx(), map.GetKy());
    }
    // One point: shown in the middle at one unit per pixel.
    CoorForPaint map;
    FitExtent(map, Box(XY(7, 8), XY(7, 8)), 400, 300);
    int sx, sy;
    map.ToScreen(7, 8, sx, sy);
    EXPECT_EQ(sx, 200);
    EXPECT_EQ(sy, 150);
    EXPECT_EQ(map.GetKx(), 1.0);
}

TEST_F(PreviewTest, ScaleTextAndScaleBarAreTrueOnTheScreen)
{
    const QString nbsp(QChar(0x00A0));
    struct Case {
        double unitsPerPixel;
        QString scale;
        double barMetres;
        QString barLabel;
    } cases[] = {
        // 0.25 mm per pixel: 10 m per pixel = 40 m per screen mm.
        {10.0, "1:40" + nbsp + "000", 1000, "1 км"},
        {1.0, "1:4" + nbsp + "000", 100, "100 м"},
        {0.025, "1:100", 2, "2 м"},
        {62.5, "1:250" + nbsp + "000", 5000, "5 км"},
        {0.001, "1:4", 0.1, "10 см"},
    };
    for (const Case& c : cases) {
        CoorForPaint map;
        ASSERT_DOUBLE_EQ(map.GetDisplayKx(), 0.25);
        map.Set(0.0, 0.0, 0, 0, c.unitsPerPixel, c.unitsPerPixel, 0.0);
        EXPECT_EQ(ScaleText(map), c.scale) << c.unitsPerPixel;
        const ScaleBar bar = ChooseScaleBar(map, 30.0);
        EXPECT_NEAR(bar.metres, c.barMetres, 1e-9) << c.unitsPerPixel;
        EXPECT_EQ(bar.label, c.barLabel) << c.unitsPerPixel;
        // The bar is as long on the screen as its length at the scale.
        EXPECT_NEAR(bar.pixels * map.GetDisplayKx() * map.GetMashtab(), bar.metres, 1e-9);
        EXPECT_LE(bar.pixels * 0.25, 30.0 + 1e-9);
    }
}

TEST_F(PreviewTest, DamagedFilesAreReportedAndTheirFirstObjectsShown)
{
    WriteObjectFile(data.file("r42l1.0"), ThreeObjects());
    // The second file ends inside the coordinates of its third object.
    WriteObjectFile(data.file("r42l1.1"), ThreeObjects());
    std::string bytes = data.read("r42l1.1");
    bytes.resize(bytes.size() - 5);
    data.write("r42l1.1", bytes);
    // A coordinate that is no number.
    WriteObjectFile(data.file("r42l1.2"), {{{1, std::nan("")}, {1, 2}, kRed}, {{5}, {5}, kRed}});

    CPreviewWindow* w = Open({data.file("r42l1.0"), data.file("r42l1.1"), data.file("r42l1.2"),
                              data.file("r42l1.3")});  // the last one does not exist
    QPointer<CPreviewWindow> guard(w);
    const PreviewData* d = w->canvas()->data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lines.size(), 4u);
    EXPECT_EQ(d->points.size(), 2u);
    EXPECT_EQ(d->skipped, 1);
    EXPECT_EQ(d->filesRead, 3);
    EXPECT_EQ(d->filesMissing, 1);
    const QString warnings = w->warningText();
    EXPECT_TRUE(warnings.contains(Q(data.file("r42l1.1")))) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains(Q(data.file("r42l1.2")))) << warnings.toStdString();
    EXPECT_FALSE(warnings.contains(QStringLiteral("r42l1.3"))) << warnings.toStdString();
    EXPECT_FALSE(w->canvas()->picture().isNull());
    w->close();
    EXPECT_TRUE(WaitUntil([&] { return Gone(guard); }));
}

TEST_F(PreviewTest, AMissingPaletteFallsBackToTheDefaultColoursWithAWarning)
{
    WriteObjectFile(data.file("r42l1.0"), ThreeObjects());
    palette = data.file("nothing.pal");
    const PreviewData d = Load({data.file("r42l1.0")});
    ASSERT_EQ(d.warnings.size(), 1);
    EXPECT_TRUE(d.warnings[0].contains(QStringLiteral("nothing.pal")));
    EXPECT_EQ(d.colours[kRed], PaletteRgb(kRed));
}

TEST_F(PreviewTest, RunningOutOfMemoryKeepsWhatWasReadWithAWarning)
{
    std::vector<TestObject> objects(3000, TestObject{{1, 2, 3, 4}, {1, 2, 3, 4}, kRed});
    WriteObjectFile(data.file("r42l1.0"), objects);
    SetPreviewMemoryLimitForTesting(64 * 1024);
    const PreviewData d = Load({data.file("r42l1.0"), data.file("r42l1.0")});
    SetPreviewMemoryLimitForTesting(0);
    EXPECT_GT(d.lines.size(), 100u);
    EXPECT_LT(d.lines.size(), 3000u);
    ASSERT_EQ(d.warnings.size(), 1);
    EXPECT_TRUE(d.warnings[0].contains(QStringLiteral("Не хватает памяти"))) << d.warnings[0].toStdString();
    EXPECT_TRUE(d.warnings[0].contains(QString::number(d.lines.size())));
    // Every line kept is whole.
    for (const PreviewLine& line : d.lines) ASSERT_LE(line.first + line.count - 1, d.offsets.size());
    QImage image(100, 100, QImage::Format_RGB32);
    CoorForPaint map;
    FitExtent(map, d.extent, 100, 100);
    EXPECT_TRUE(RenderPreview(d, map, image));
}

TEST_F(PreviewTest, ReadingRunsOffTheUiThreadAndStopsWhenTheWindowCloses)
{
    std::vector<TestObject> objects(20000, TestObject{{1, 2, 3}, {1, 2, 3}, kRed});
    WriteObjectFile(data.file("r42l1.0"), objects);

    std::mutex m;
    std::thread::id loaderThread;
    int calls = 0, callsAtCancel = -1;
    CPreviewWindow::SetLoadHookForTesting([&](PreviewLoadControl& control) {
        {
            std::lock_guard<std::mutex> lock(m);
            loaderThread = std::this_thread::get_id();
            ++calls;
        }
        // Hold the reader at its first step until the window asks it to stop.
        QElapsedTimer t;
        t.start();
        while (!control.cancel.load() && t.elapsed() < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::mutex> lock(m);
        if (callsAtCancel < 0 && control.cancel.load()) callsAtCancel = calls;
    });
    PreviewRequest request;
    request.files = {data.file("r42l1.0")};
    request.palettePath = palette;
    QPointer<CPreviewWindow> w = new CPreviewWindow(request);
    w->show();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return calls > 0;
    }));
    EXPECT_TRUE(w->loading());
    EXPECT_TRUE(w->progressBar()->isVisible());
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_NE(loaderThread, std::this_thread::get_id());
    }
    QElapsedTimer t;
    t.start();
    w->close();
    ASSERT_TRUE(WaitUntil([&] { return Gone(w); }, 10000));
    EXPECT_LT(t.elapsed(), 5000);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(callsAtCancel, 1);
    EXPECT_EQ(calls, 1);  // no further step was read
}

TEST_F(PreviewTest, StopEndsTheReadingAndShowsWhatWasRead)
{
    std::vector<TestObject> objects(20000, TestObject{{1, 2, 3}, {1, 2, 3}, kRed});
    WriteObjectFile(data.file("r42l1.0"), objects);
    std::atomic<int> calls{0};
    CPreviewWindow::SetLoadHookForTesting([&](PreviewLoadControl& control) {
        // Hold the reader after its first few thousand objects until it is stopped.
        if (++calls < 2) return;
        QElapsedTimer t;
        t.start();
        while (!control.cancel.load() && t.elapsed() < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    PreviewRequest request;
    request.files = {data.file("r42l1.0")};
    request.palettePath = palette;
    QPointer<CPreviewWindow> w = new CPreviewWindow(request);
    w->show();
    ASSERT_TRUE(WaitUntil([&] { return calls.load() >= 2; }));
    EXPECT_TRUE(w->stopButton()->isVisible());
    w->stopButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !w->loading(); }));
    ASSERT_NE(w->canvas()->data(), nullptr);
    EXPECT_TRUE(w->canvas()->data()->cancelled);
    EXPECT_GT(w->canvas()->data()->lines.size(), 0u);
    EXPECT_LT(w->canvas()->data()->lines.size(), objects.size());
    EXPECT_TRUE(w->summaryText().contains(QStringLiteral("чтение остановлено"))) << w->summaryText().toStdString();
    EXPECT_FALSE(w->stopButton()->isVisible());
    EXPECT_TRUE(w->showAllButton()->isEnabled());
    w->close();
    EXPECT_TRUE(WaitUntil([&] { return Gone(w); }));
}

TEST_F(PreviewTest, WheelZoomKeepsThePointUnderTheCursorAndDragMovesTheMap)
{
    WriteObjectFile(data.file("r42l1.0"), ThreeObjects());
    CPreviewWindow* w = Open({data.file("r42l1.0")});
    QPointer<CPreviewWindow> guard(w);
    CPreviewCanvas* canvas = w->canvas();
    ASSERT_NE(canvas->data(), nullptr);
    {
        CoorForPaint whole;
        FitExtent(whole, canvas->data()->extent, canvas->width(), canvas->height());
        EXPECT_DOUBLE_EQ(canvas->map().GetKx(), whole.GetKx());
    }

    // Zoom in two wheel steps at (100, 80), out one step at (300, 200).
    for (auto [pos, delta] : {std::pair{QPoint(100, 80), 240}, std::pair{QPoint(300, 200), -120}}) {
        XY before;
        canvas->map().FromScreen(pos, before);
        const double k = canvas->map().GetKx();
        QWheelEvent wheel(QPointF(pos), QPointF(canvas->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
        int sx, sy;
        canvas->map().ToScreen(before, sx, sy);
        EXPECT_EQ(QPoint(sx, sy), pos);
        EXPECT_NEAR(canvas->map().GetKx(), k / std::pow(1.25, delta / 120.0), 1e-12 * k);
    }
    EXPECT_TRUE(w->statusText().contains(QStringLiteral("Масштаб ") + ScaleText(canvas->map())));
    EXPECT_TRUE(w->statusText().contains(QStringLiteral("X: ")));

    // Drag from (200, 150) to (260, 110): the world point moves with the mouse.
    XY grabbed;
    canvas->map().FromScreen(200, 150, grabbed);
    auto mouse = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(canvas->mapToGlobal(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    };
    ASSERT_TRUE(WaitUntil([&] { return !canvas->drawing(); }));
    mouse(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {230, 130}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {260, 110}, Qt::LeftButton);
    EXPECT_FALSE(canvas->drawing());  // the old picture is moved while dragging
    mouse(QEvent::MouseButtonRelease, {260, 110}, Qt::NoButton);
    int sx, sy;
    canvas->map().ToScreen(grabbed, sx, sy);
    EXPECT_EQ(QPoint(sx, sy), QPoint(260, 110));
    ASSERT_TRUE(WaitUntil([&] { return !canvas->drawing(); }));
    // The picture is drawn for the view now shown (in the screen's pixels).
    EXPECT_EQ(canvas->pictureMap().GetSx0(), std::lround(canvas->map().GetSx0() * canvas->devicePixelRatioF()));
    EXPECT_DOUBLE_EQ(canvas->pictureMap().GetKx() * canvas->devicePixelRatioF(), canvas->map().GetKx());

    // The status line: the world point under the cursor and the scale.
    mouse(QEvent::MouseMove, {123, 45}, Qt::NoButton);
    XY under;
    canvas->map().FromScreen(123, 45, under);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(w->statusText(), QStringLiteral("X: %1  Y: %2    Масштаб %3")
                                   .arg(ru.toString(under.x, 'f', 2), ru.toString(under.y, 'f', 2),
                                        ScaleText(canvas->map())));

    // Keys: + zooms in twice about the middle, Home shows everything.
    {
        const double k = canvas->map().GetKx();
        QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
        QApplication::sendEvent(canvas, &plus);
        EXPECT_DOUBLE_EQ(canvas->map().GetKx(), k / 2);
    }

    // «Показать всё» goes back to the whole extent.
    w->showAllButton()->click();
    CoorForPaint fitted;
    FitExtent(fitted, canvas->data()->extent, canvas->width(), canvas->height());
    EXPECT_DOUBLE_EQ(canvas->map().GetKx(), fitted.GetKx());
    XY a, b;
    fitted.FromScreen(0, 0, a);
    canvas->map().FromScreen(0, 0, b);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    ASSERT_TRUE(WaitUntil([&] { return !canvas->drawing(); }));
    // The fresh picture holds the red line where the mapping puts it.
    EXPECT_EQ(PixelAt(canvas->picture(), canvas->pictureMap(), 1050, 1000), PaletteRgb(kRed));
    // Esc closes the window (its shortcut; the offscreen platform has no
    // active window to send keys to).
    QShortcut* escape = nullptr;
    for (QShortcut* s : w->findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_Escape)) escape = s;
    ASSERT_NE(escape, nullptr);
    emit escape->activated();
    EXPECT_TRUE(WaitUntil([&] { return Gone(guard); }));
}

// ------------------------------------------------------------- main window

TEST_F(DialogTest, PreviewFromTheMenuAndTheButtonShowsTheChosenEntry)
{
    DisplayFixture display;
    // Without a database the preview explains itself.
    {
        platform::ScriptedMessageBoxes boxes;
        QMenu menu;
        dlg->FillWindowMenu(menu);
        QAction* preview = nullptr;
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("Просмотр")) preview = a;
        ASSERT_NE(preview, nullptr);
        preview->trigger();
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, QStringLiteral("Не выбрана БД ЗЕНТ 6"));
        EXPECT_EQ(dlg->findChildren<CPreviewWindow*>().size(), 0);
    }

    // The button sits under the sheet list, clear of every other control,
    // and follows the list when the window grows.
    auto* button = dlg->findChild<QPushButton*>(QStringLiteral("previewButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Просмотр"));
    auto checkPlace = [&] {
        const QRect list = Item(IDC_SHEET_LIST)->geometry();
        EXPECT_EQ(button->geometry().right(), list.right());
        EXPECT_GT(button->geometry().top(), list.bottom());
        for (const tessel::ControlTemplate& c : MainDialogTemplate().controls)
            if (c.id != IDC_DB_FRAME && c.id != IDC_MODE_FRAME && Item(c.id)->isVisible()) {
                EXPECT_FALSE(button->geometry().intersects(Item(c.id)->geometry())) << c.id;
            }
    };
    checkPlace();
    dlg->resize(dlg->width() + 120, dlg->height() + 50);
    QCoreApplication::processEvents();
    checkPlace();

    SampleOptions options;
    options.sheets = 3;
    const std::string db = SampleDatabase(options);
    home.write("Zent6.pal", DefaultPaletteBytes());
    ChooseDatabase(db);
    ASSERT_GT(Item<QComboBox>(IDC_SHEET_LIST)->count(), 1);
    Item<QComboBox>(IDC_SHEET_LIST)->setCurrentIndex(2);  // the second sheet
    button->click();
    const auto windows = dlg->findChildren<CPreviewWindow*>();
    ASSERT_EQ(windows.size(), 1);
    CPreviewWindow* w = windows.front();
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Просмотр — ") + Item<QComboBox>(IDC_KVS_LIST)->currentText() +
                                    QStringLiteral(" — ") + Item<QComboBox>(IDC_SHEET_LIST)->currentText() +
                                    QStringLiteral(" (в БД сначала восток (E))"));
    ASSERT_TRUE(WaitUntil([w] { return !w->loading(); }));
    EXPECT_EQ(w->canvas()->data()->objectsRead, options.objectsPerFile);  // one sheet's file
    EXPECT_TRUE(w->warningText().isEmpty()) << w->warningText().toStdString();
    EXPECT_TRUE(w->summaryText().contains(QStringLiteral("Линий:")));
    // Closing the main window closes its previews.
    QPointer<CPreviewWindow> guard(w);
    dlg.reset();
    EXPECT_TRUE(guard.isNull());
}

// An open preview follows a change of the axis order, and its title names
// the order it shows.
TEST_F(DialogTest, AnOpenPreviewFollowsTheAxisOrder)
{
    home.write("Zent6.pal", DefaultPaletteBytes());
    ChooseDatabase(SampleDatabase());
    dlg->OnPreview();
    const auto windows = dlg->findChildren<CPreviewWindow*>();
    ASSERT_EQ(windows.size(), 1);
    CPreviewWindow* w = windows.front();
    ASSERT_TRUE(WaitUntil([w] { return !w->loading(); }));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("(в БД сначала восток (E))"))) << w->windowTitle().toStdString();
    const Box before = w->canvas()->data()->extent;
    const std::size_t lines = w->canvas()->data()->lines.size();
    ASSERT_GT(lines, 0u);

    // Chosen in the window's row: the preview reads the objects again in
    // the new order; every extent has its axes swapped.
    auto* axes = Item<QComboBox>(IDC_AXES);
    axes->setCurrentIndex(1);
    emit axes->activated(1);
    EXPECT_TRUE(w->swapXY());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("(в БД сначала север (N))"))) << w->windowTitle().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return !w->loading() && w->canvas()->data()->extent.xmin == before.ymin; }));
    const Box after = w->canvas()->data()->extent;
    EXPECT_EQ(after.xmin, before.ymin);
    EXPECT_EQ(after.xmax, before.ymax);
    EXPECT_EQ(after.ymin, before.xmin);
    EXPECT_EQ(after.ymax, before.xmax);
    EXPECT_EQ(w->canvas()->data()->lines.size(), lines);

    // Back from the menu: the same preview turns back.
    dlg->SetSwapXY(false);
    EXPECT_FALSE(w->swapXY());
    ASSERT_TRUE(WaitUntil([&] { return !w->loading() && w->canvas()->data()->extent.xmin == before.xmin; }));
}

// F1 in the preview opens the preview's own help page: the walk from a
// widget of the window finds its number before the main window's.
TEST_F(PreviewTest, HelpFromThePreviewIsThePreviewsPage)
{
    QWidget host;
    ZentSetHelpId(&host, 102);
    PreviewRequest request;
    request.palettePath = palette;
    auto* w = new CPreviewWindow(request, &host);
    QWidget* window = nullptr;
    int topic = 0;
    QString trace;
    ASSERT_TRUE(ZentHelpProbe(w->canvas(), window, topic, trace)) << trace.toStdString();
    EXPECT_EQ(topic, static_cast<int>(kPreviewHelpId));
    EXPECT_EQ(window, w);
    delete w;
}
