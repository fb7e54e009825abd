/*
 * Shows the objects of a request in a window of their own. A loader thread fills a PreviewData
 * while a 30 ms timer moves the progress bar; when it is done, the data go to CPreviewCanvas. The
 * canvas keeps a live mapping (map_) and draws pictures on a worker thread, one job at a time: a
 * newer request cancels the running job, and the canvas poll timer starts the next one once the
 * old job has stopped. Until a new picture arrives, the last finished picture is placed under the
 * current mapping. The window's geometry is kept in the profile, and AttachPreviewButton places a
 * «Просмотр» button under a dialog's sheet list.
 */
#include "converter/ui/preview.h"

#include "HelpApp/ContextHelp.h"

#include "platform/profile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace zent6 {

namespace {

// World units per pixel are kept within these bounds (a millimetre to a
// thousand kilometres per pixel for maps in metres).
constexpr double kMinUnitsPerPixel = 1e-3;
constexpr double kMaxUnitsPerPixel = 1e6;
// One wheel step (120 eighths of a degree) zooms by this factor.
constexpr double kWheelFactor = 1.25;
// How often the canvas timer checks whether the drawing thread has finished.
constexpr int kPollMs = 10;

// The window's geometry is stored under this section and key as Base64 text.
const char* const kProfileSection = "Просмотр карты";
const char* const kProfileKey = "Размещение";

// Guards the load hook, which can be set from any thread and is copied each time loading starts;
// the function-local static is built on first use.
std::mutex& HookMutex()
{
    static std::mutex m;
    return m;
}
// When set, a copy of this hook becomes the onProgress of every new load control.
std::function<void(PreviewLoadControl&)>& LoadHook()
{
    static std::function<void(PreviewLoadControl&)> hook;
    return hook;
}


} // namespace

// ------------------------------------------------------------------ canvas

// One picture being drawn on its own thread.
struct CPreviewCanvas::Job {
    // The worker sets done last, so complete, image and map are read only after done is seen and
    // the thread has been joined.
    std::thread thread;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    // Stays false when the drawing was cancelled or ran out of memory; the canvas then keeps its
    // previous picture.
    bool complete = false;
    QImage image;
    // The mapping of this job's image in device pixels, which can differ from the canvas mapping
    // on a scaled screen.
    CoorForPaint map;
};

CPreviewCanvas::CPreviewCanvas(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking lets cursorMoved report coordinates with no button pressed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent always fills the whole rectangle first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(120, 90);
    // Only a placeholder until data arrive: scale 1 and no rotation.
    map_.Set(0.0, 0.0, 0, 0, 1.0, 1.0, 0.0);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { PollDrawing(); });
}

// The thread holds a raw pointer to the job, so the job must be cancelled and joined before job_
// is destroyed.
CPreviewCanvas::~CPreviewCanvas()
{
    if (job_) {
        job_->cancel.store(true);
        job_->thread.join();
    }
}

// New data are fitted at once only when the widget already has a size; otherwise resizeEvent fits
// them, because fitted_ is false.
void CPreviewCanvas::SetData(std::shared_ptr<const PreviewData> data)
{
    data_ = std::move(data);
    fitted_ = false;
    if (width() > 0 && height() > 0) ShowAll();
}

// wholeView_ makes later resizes fit the extent again instead of keeping the scale.
void CPreviewCanvas::ShowAll()
{
    if (!data_) return;
    FitExtent(map_, data_->extent, width(), height());
    fitted_ = true;
    wholeView_ = true;
    ViewMoved();
}

void CPreviewCanvas::ZoomAt(const QPoint& pos, double factor)
{
    // The negated test also rejects NaN along with zero and negative factors.
    if (!(factor > 0.0)) return;
    XY p;
    map_.FromScreen(pos, p);
    const double k = std::clamp(map_.GetKx() / factor, kMinUnitsPerPixel, kMaxUnitsPerPixel);
    map_.Set(p.x, p.y, pos.x(), pos.y(), k, k, 0.0);
    map_.Set(rect());
    wholeView_ = false;
    ViewMoved();
}

// The world anchor stays, and only its screen position moves by delta, so the content follows the
// mouse at an unchanged scale.
void CPreviewCanvas::PanBy(const QPoint& delta)
{
    map_.Set(map_.GetX0(), map_.GetY0(), map_.GetSx0() + delta.x(), map_.GetSy0() + delta.y(), map_.GetKx(),
             map_.GetKy(), 0.0);
    map_.Set(rect());
    wholeView_ = false;
    ViewMoved();
}

// Repaints at once by placing the old picture again. While dragging, drawing waits for the mouse
// release.
void CPreviewCanvas::ViewMoved()
{
    update();
    emit viewChanged();
    if (!dragging_) RequestDrawing();
}

// At most one job runs. drawWanted_ lets PollDrawing start a fresh job after the cancelled one has
// finished.
void CPreviewCanvas::RequestDrawing()
{
    if (!data_) return;
    drawWanted_ = true;
    if (job_) job_->cancel.store(true);  // out of date: the next one starts when it has stopped
    else StartDrawing();
}

void CPreviewCanvas::StartDrawing()
{
    // drawWanted_ is cleared first, so a request made with no data or no size is dropped; the next
    // resize or view change asks again.
    drawWanted_ = false;
    if (!data_ || width() <= 0 || height() <= 0) return;
    job_ = std::make_unique<Job>();
    // On a scaled screen the picture has the screen's own pixels: its
    // mapping has as many more pixels per world unit.
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    job_->map = map_;
    job_->map.Set(map_.GetX0(), map_.GetY0(), static_cast<int>(std::lround(map_.GetSx0() * ratio)),
                  static_cast<int>(std::lround(map_.GetSy0() * ratio)), map_.GetKx() / ratio, map_.GetKy() / ratio, 0.0);
    job_->map.Set(QRect(QPoint(0, 0), pixels));
    job_->image = QImage(pixels, QImage::Format_RGB32);
    // Point markers are scaled too, so they keep the same apparent size.
    const int marker = static_cast<int>(std::lround(kPointMarkerSize * ratio));
    Job* job = job_.get();
    // Capturing data_ by value keeps these data alive even if SetData replaces them during the
    // drawing.
    job->thread = std::thread([job, data = data_, marker] {
        try {
            job->complete = RenderPreview(*data, job->map, job->image, &job->cancel, marker);
        } catch (const std::exception&) {
            job->complete = false;  // no memory for this picture: the last one stays
        }
        job->done.store(true);
    });
    poll_.start();
}

// Joins a finished job and takes its picture only when it completed, then starts a pending
// request; the timer stops once nothing runs.
void CPreviewCanvas::PollDrawing()
{
    if (job_ && job_->done.load()) {
        job_->thread.join();
        if (job_->complete) {
            picture_ = std::move(job_->image);
            pictureMap_ = job_->map;
            update();
        }
        job_.reset();
    }
    if (!job_ && drawWanted_) StartDrawing();
    if (!job_) poll_.stop();
}

void CPreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(kPreviewBackground));
    if (!picture_.isNull()) {
        // The picture where it belongs in the current mapping: moved while
        // dragging, scaled while a zoomed one is being drawn.
        XY a, b;
        // The old picture's corners go to world coordinates through pictureMap_ and back to screen
        // coordinates through map_. Y is subtracted because screen y grows downward. Example:
        // after a 30-pixel pan at the same scale, the target rectangle is shifted by 30 pixels.
        pictureMap_.FromScreen(0, 0, a);
        pictureMap_.FromScreen(picture_.width(), picture_.height(), b);
        double ax, ay, bx, by;
        ax = map_.GetSx0() + (a.x - map_.GetX0()) / map_.GetKx();
        ay = map_.GetSy0() - (a.y - map_.GetY0()) / map_.GetKy();
        bx = map_.GetSx0() + (b.x - map_.GetX0()) / map_.GetKx();
        by = map_.GetSy0() - (b.y - map_.GetY0()) / map_.GetKy();
        const QRectF target(QPointF(ax, ay), QPointF(bx, by));
        const QRectF visible = target.intersected(QRectF(rect()));
        if (!visible.isEmpty()) {
            // Only the part of the picture that is seen (a deep zoom would
            // otherwise scale a huge image).
            const double sx = picture_.width() / target.width(), sy = picture_.height() / target.height();
            const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                                visible.width() * sx, visible.height() * sy);
            p.drawImage(visible, picture_, source);
        }
    }

    // Before the data arrive there is no scale bar, only the reading message.
    if (!data_) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Чтение объектов…"));
        return;
    }
    // Scale bar, lower left, on a white band.
    const ScaleBar bar = ChooseScaleBar(map_);
    // A bar shorter than one pixel is not drawn.
    if (bar.pixels >= 1.0) {
        const int len = static_cast<int>(std::lround(bar.pixels));
        const QFontMetrics fm(font());
        const int x = 12, y = height() - 12;
        // The band is as wide as the longer of the bar and its label, plus margins, and is drawn
        // semi-transparent over the map.
        const QRect band(x - 6, y - fm.height() - 10, std::max(len, fm.horizontalAdvance(bar.label)) + 12,
                         fm.height() + 16);
        p.fillRect(band, QColor(255, 255, 255, 210));
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(x, y, x + len, y);
        p.drawLine(x, y - 4, x, y);
        p.drawLine(x + len, y - 4, x + len, y);
        p.drawText(QPoint(x, y - 6), bar.label);
    }
    if (data_->lines.empty() && data_->points.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Нет объектов для показа"));
    }
}

void CPreviewCanvas::resizeEvent(QResizeEvent*)
{
    // Until the user moves the view, it keeps showing everything.
    if (data_ && (!fitted_ || wholeView_)) {
        ShowAll();
        return;
    }
    // After the user has moved the view, a resize keeps the anchor and the scale and only changes
    // the visible area.
    map_.Set(rect());
    RequestDrawing();
}

void CPreviewCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    dragStart_ = event->position().toPoint();
    // The mapping at the press is kept so that each move pans by the total offset from it instead
    // of adding up steps.
    dragMap_ = map_;
    setCursor(Qt::ClosedHandCursor);
}

void CPreviewCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (dragging_) {
        // Restoring dragMap_ before PanBy avoids drift. ViewMoved does not start a drawing because
        // dragging_ is set.
        map_ = dragMap_;
        PanBy(pos - dragStart_);
    }
    XY w;
    map_.FromScreen(pos, w);
    emit cursorMoved(w.x, w.y, true);
}

void CPreviewCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    // Starts the drawing that was held back during the drag.
    RequestDrawing();
}

void CPreviewCanvas::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120; finer wheels give fractional steps. Example: −240 zooms by 1.25^−2 =
    // 0.64. A purely horizontal scroll gives 0 and is left unaccepted.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) return;
    ZoomAt(event->position().toPoint(), std::pow(kWheelFactor, steps));
    XY w;
    // ZoomAt keeps the world point under the cursor, so this reports the same position after the
    // zoom.
    map_.FromScreen(event->position().toPoint(), w);
    emit cursorMoved(w.x, w.y, true);
    event->accept();
}

void CPreviewCanvas::keyPressEvent(QKeyEvent* event)
{
    const QPoint centre(width() / 2, height() / 2);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAt(centre, 2.0); break;
    case Qt::Key_Minus: ZoomAt(centre, 0.5); break;
    // Left shifts the content right, which shows what lies to the west; each arrow moves a quarter
    // of the widget.
    case Qt::Key_Left: PanBy(QPoint(width() / 4, 0)); break;
    case Qt::Key_Right: PanBy(QPoint(-width() / 4, 0)); break;
    case Qt::Key_Up: PanBy(QPoint(0, height() / 4)); break;
    case Qt::Key_Down: PanBy(QPoint(0, -height() / 4)); break;
    case Qt::Key_Home: ShowAll(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// valid = false clears the coordinate text in the status line.
void CPreviewCanvas::leaveEvent(QEvent*) { emit cursorMoved(0.0, 0.0, false); }

// ------------------------------------------------------------------ window

void CPreviewWindow::SetLoadHookForTesting(std::function<void(PreviewLoadControl&)> hook)
{
    // Taken under the same mutex that StartLoading uses to copy the hook.
    std::lock_guard<std::mutex> lock(HookMutex());
    LoadHook() = std::move(hook);
}

CPreviewWindow::CPreviewWindow(const PreviewRequest& request, QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Closing deletes the window; its destructor joins the loader.
    setAttribute(Qt::WA_DeleteOnClose);
    // F1 opens the page about this window, not the main window's.
    ZentSetHelpId(this, kPreviewHelpId);
    // Set before ShowTitle, which reads it.
    request_ = request;
    ShowTitle();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    showAll_ = new QPushButton(QStringLiteral("Показать всё"), this);
    showAll_->setToolTip(QStringLiteral("Показать все объекты целиком (Home)"));
    // Stays disabled until PollLoading hands the data to the canvas.
    showAll_->setEnabled(false);
    summary_ = new QLabel(this);
    top->addWidget(showAll_);
    top->addWidget(summary_, 1);
    layout->addLayout(top);

    canvas_ = new CPreviewCanvas(this);
    canvas_->setToolTip(QStringLiteral("Колесо мыши — масштаб, перетаскивание — сдвиг, "
                                       "+ и − — масштаб, стрелки — сдвиг, Home — показать всё, Esc — закрыть"));
    layout->addWidget(canvas_, 1);

    warnings_ = new QLabel(this);
    warnings_->setWordWrap(true);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    warnings_->setStyleSheet(QStringLiteral("QLabel { color: #9a3b00; }"));
    warnings_->hide();
    layout->addWidget(warnings_);

    auto* bottom = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 1000);
    progress_->setFormat(QStringLiteral("Чтение объектов: %p%"));
    status_ = new QLabel(this);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stop_ = new QPushButton(QStringLiteral("Остановить"), this);
    stop_->setToolTip(QStringLiteral("Закончить чтение и показать прочитанные объекты"));
    bottom->addWidget(progress_, 1);
    bottom->addWidget(stop_);
    bottom->addWidget(status_, 1);
    layout->addLayout(bottom);

    connect(showAll_, &QPushButton::clicked, canvas_, &CPreviewCanvas::ShowAll);
    // Only asks the loader to stop. PollLoading then shows whatever was read and says so when the
    // data report that reading was cancelled.
    connect(stop_, &QPushButton::clicked, this, [this] {
        control_->cancel.store(true);
        stop_->setEnabled(false);
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(canvas_, &CPreviewCanvas::viewChanged, this, [this] { UpdateStatus(); });
    connect(canvas_, &CPreviewCanvas::cursorMoved, this, [this](double x, double y, bool valid) {
        // Shows the world position with two decimals; leaving the canvas clears it.
        cursorText_ = valid ? QStringLiteral("X: %1  Y: %2").arg(RuNumber(x, 2), RuNumber(y, 2)) : QString();
        UpdateStatus();
    });

    // The default size, replaced by the saved geometry when the profile has some.
    resize(900, 650);
    const QByteArray placement = QByteArray::fromBase64(
        platform::ProfileGetString(QString::fromUtf8(kProfileSection), QString::fromUtf8(kProfileKey)).toLatin1());
    if (!placement.isEmpty()) restoreGeometry(placement);

    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, [this] { PollLoading(); });
    // Called last because it uses the controls created above.
    StartLoading();
}

void CPreviewWindow::ShowTitle()
{
    // Two previews of one sheet in the two axis orders are told apart.
    const QString order = request_.swapXY ? QStringLiteral("в БД сначала север (N)")
                                          : QStringLiteral("в БД сначала восток (E)");
    setWindowTitle((request_.title.isEmpty() ? QStringLiteral("Просмотр")
                                             : QStringLiteral("Просмотр — ") + request_.title) +
                   QStringLiteral(" (") + order + QStringLiteral(")"));
}

// An unchanged order does nothing. Otherwise the running load is cancelled and joined on the UI
// thread before a new one starts.
void CPreviewWindow::SetSwapXY(bool swap)
{
    if (swap == request_.swapXY) return;
    request_.swapXY = swap;
    ShowTitle();
    // The objects are read again in the new order and shown whole.
    control_->cancel.store(true);
    if (loader_.joinable()) loader_.join();
    poll_.stop();
    StartLoading();
}

void CPreviewWindow::StartLoading()
{
    progress_->setValue(0);
    progress_->show();
    stop_->setEnabled(true);
    stop_->show();
    showAll_->setEnabled(false);
    warnings_->hide();
    summary_->setText(QStringLiteral("Чтение объектов…"));
    // A fresh control for each load, so a cancel flag set for the previous load does not stop this
    // one; the thread keeps its own shared pointer to it.
    control_ = std::make_shared<PreviewLoadControl>();
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        control_->onProgress = LoadHook();
    }
    // The request is copied, so a later SetSwapXY cannot change a load that is already running.
    loader_ = std::thread([control = control_, request = request_, this] {
        // The window waits for this thread before it goes, so `this` lives.
        // Nothing may leave the thread as an exception (it would end the
        // program); memory running out is handled inside LoadPreview.
        std::shared_ptr<PreviewData> data;
        try {
            data = std::make_shared<PreviewData>(LoadPreview(request, *control));
        } catch (const std::exception& e) {
            data = std::make_shared<PreviewData>();
            data->warnings.push_back(QStringLiteral("Внутренняя ошибка при чтении объектов: ") +
                                     QString::fromLocal8Bit(e.what()));
        }
        // loaded_ is written before done is stored; PollLoading reads it only after it sees done
        // and has joined the thread.
        loaded_ = std::move(data);
        control->done.store(true);
    });
    poll_.start();
}

// control_ always exists because the constructor starts a load.
CPreviewWindow::~CPreviewWindow()
{
    control_->cancel.store(true);
    if (loader_.joinable()) loader_.join();
}

// Cancels without joining, so closing does not block; the join happens in the destructor that
// WA_DeleteOnClose brings on.
void CPreviewWindow::closeEvent(QCloseEvent* event)
{
    control_->cancel.store(true);
    SavePlacement();
    QWidget::closeEvent(event);
}

void CPreviewWindow::SavePlacement()
{
    platform::ProfileWriteString(QString::fromUtf8(kProfileSection), QString::fromUtf8(kProfileKey),
                                 QString::fromLatin1(saveGeometry().toBase64()));
}

// While the load runs, this shows its progress (range 0–1000) and the object count. Once it is
// done, it joins the thread, writes the summary and warnings and hands the data to the canvas.
void CPreviewWindow::PollLoading()
{
    if (!control_->done.load()) {
        progress_->setValue(control_->progress.load());
        summary_->setText(QStringLiteral("Чтение объектов… прочитано %1").arg(RuNumber(control_->objects.load())));
        return;
    }
    poll_.stop();
    loader_.join();
    progress_->hide();
    stop_->hide();
    const PreviewData& d = *loaded_;
    // For example, "Линий: 12, точек: 3; файлов объектов: 2", followed by the skipped count and a
    // cancel note when they apply.
    QString text = QStringLiteral("Линий: %1, точек: %2").arg(RuNumber(d.lines.size()), RuNumber(d.points.size()));
    text += QStringLiteral("; файлов объектов: %1").arg(d.filesRead);
    if (d.skipped > 0) text += QStringLiteral("; не показано объектов: %1").arg(RuNumber(d.skipped));
    if (d.cancelled) text += QStringLiteral("; чтение остановлено — показаны прочитанные объекты");
    summary_->setText(text);
    if (!d.warnings.isEmpty()) {
        warnings_->setText(QStringLiteral("Предупреждения:\n") + d.warnings.join(QLatin1Char('\n')));
        warnings_->show();
    }
    showAll_->setEnabled(true);
    canvas_->SetData(loaded_);
    UpdateStatus();
}

// The scale is added only once the canvas has data.
void CPreviewWindow::UpdateStatus()
{
    QString text = cursorText_;
    if (canvas_->data()) {
        if (!text.isEmpty()) text += QStringLiteral("    ");
        text += QStringLiteral("Масштаб ") + ScaleText(canvas_->map());
    }
    status_->setText(text);
}

QString CPreviewWindow::statusText() const { return status_->text(); }
QString CPreviewWindow::summaryText() const { return summary_->text(); }
QString CPreviewWindow::warningText() const { return warnings_->text(); }

} // namespace zent6

// ------------------------------------------------------------------ button

namespace zent6 {

namespace {

// Keeps the button under the sheet list.
class ButtonPlacer : public QObject {
public:
    // Parented to the button, so the filter is deleted with it. It moves the button whenever the
    // list or the size model moves or resizes.
    ButtonPlacer(QPushButton* button, QWidget* list, QWidget* sizeLike)
        : QObject(button), button_(button), list_(list), sizeLike_(sizeLike)
    {
        list->installEventFilter(this);
        if (sizeLike) sizeLike->installEventFilter(this);
        Place();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) Place();
        // Returning false lets the events still reach the watched widgets.
        return false;
    }

private:
    // Aligns the button's right edge with the list's right edge and puts it below the list, after
    // a gap of a third of the list's height (at least 4). Example: a list at x 10–209, y 40–63 and
    // an 80×25 model give a gap of 8 and a button at (130, 72), 80×25. With no model, the button
    // is a third of the list's width (66 here) and as tall as the list.
    void Place()
    {
        const QRect list = list_->geometry();
        const QSize size = sizeLike_ ? sizeLike_->size() : QSize(list.width() / 3, list.height());
        const int gap = std::max(4, list.height() / 3);
        button_->setGeometry(list.right() + 1 - size.width(), list.bottom() + 1 + gap, size.width(), size.height());
    }

    QPushButton* button_;
    QPointer<QWidget> list_, sizeLike_;
};

} // namespace

// Creates the button on the dialog, puts it right after the sheet list in the tab order and shows
// it, since a child added to a visible dialog is not shown on its own. The caller connects the
// returned button.
QPushButton* AttachPreviewButton(QWidget* dialog, QWidget* sheetList, QWidget* sizeLike)
{
    auto* button = new QPushButton(QStringLiteral("Просмотр"), dialog);
    button->setObjectName(QStringLiteral("previewButton"));
    button->setToolTip(QStringLiteral("Показать объекты выбранного КВС и листа"));
    new ButtonPlacer(button, sheetList, sizeLike);
    QWidget::setTabOrder(sheetList, button);
    button->show();
    return button;
}

} // namespace zent6
