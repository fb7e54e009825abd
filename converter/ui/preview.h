#pragma once
// «Просмотр»: a window that shows the objects of the chosen КВС entry and
// sheet (or all sheets) before they are converted.
//
// The window reads the object files on a thread of its own (the reader of
// the run; a progress bar shows how far it is; closing the window stops it)
// and then shows everything. The map is drawn on another thread into an
// image kept as the picture: dragging and zooming move and scale that
// picture at once, and a fresh one replaces it when ready. The mapping is a
// CoorForPaint with the same world units per pixel on both axes.
#include "basalt/coorforpaint.h"
#include "converter/ui/previewdata.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zent6 {

// The map: wheel zoom about the cursor, drag to pan, keys + - arrows Home.
class CPreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewCanvas(QWidget* parent = nullptr);
    ~CPreviewCanvas() override;

    void SetData(std::shared_ptr<const PreviewData> data);
    const PreviewData* data() const { return data_.get(); }

    // «Показать всё»: the extent of all objects fills the view.
    void ShowAll();
    // Zoom by `factor` (> 1: closer) keeping the world point under `pos`.
    void ZoomAt(const QPoint& pos, double factor);
    // Moves the picture by `delta` pixels.
    void PanBy(const QPoint& delta);

    const CoorForPaint& map() const { return map_; }
    // The picture last drawn and the mapping it was drawn with (in the
    // picture's pixels: the screen's, on a scaled screen).
    const QImage& picture() const { return picture_; }
    const CoorForPaint& pictureMap() const { return pictureMap_; }
    // A picture is being drawn or waits to be drawn.
    bool drawing() const { return job_ != nullptr || drawWanted_; }

signals:
    void viewChanged();
    // The world point under the cursor; valid = false when it left the map.
    void cursorMoved(double x, double y, bool valid);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Job;
    void RequestDrawing();
    void StartDrawing();
    void PollDrawing();
    void ViewMoved();

    std::shared_ptr<const PreviewData> data_;
    CoorForPaint map_;
    bool fitted_ = false;     // the view was fitted once
    bool wholeView_ = false;  // and has not been moved since
    QImage picture_;
    CoorForPaint pictureMap_;
    std::unique_ptr<Job> job_;
    bool drawWanted_ = false;
    QTimer poll_;
    bool dragging_ = false;
    QPoint dragStart_;
    CoorForPaint dragMap_;
};

// The help page of the preview window ("Zent6ToShape_00103.HTML").
inline constexpr unsigned kPreviewHelpId = 103;

class CPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window (deleted when closed) that starts reading at once.
    explicit CPreviewWindow(const PreviewRequest& request, QWidget* parent = nullptr);
    ~CPreviewWindow() override;

    CPreviewCanvas* canvas() const { return canvas_; }
    bool loading() const { return loader_.joinable(); }
    QPushButton* showAllButton() const { return showAll_; }
    QProgressBar* progressBar() const { return progress_; }
    // «Остановить»: ends the reading; what was read is shown.
    QPushButton* stopButton() const { return stop_; }
    QString statusText() const;
    QString summaryText() const;
    QString warningText() const;
    // The axis order of the objects (the first stored coordinate north):
    // a change reads them again and shows them whole. The title names it.
    void SetSwapXY(bool swap);
    bool swapXY() const { return request_.swapXY; }

    // Tests: called on the reading thread as PreviewLoadControl::onProgress
    // of every window opened afterwards (empty: none).
    static void SetLoadHookForTesting(std::function<void(PreviewLoadControl&)> hook);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartLoading();
    void ShowTitle();
    void PollLoading();
    void UpdateStatus();
    void SavePlacement();

    CPreviewCanvas* canvas_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* warnings_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* status_ = nullptr;
    QString cursorText_;

    PreviewRequest request_;
    std::shared_ptr<PreviewLoadControl> control_;
    std::shared_ptr<PreviewData> loaded_;  // written by the loader before control_->done
    std::thread loader_;
    QTimer poll_;
};

} // namespace zent6

namespace zent6 {

// The «Просмотр» button of the main window: created in code (the window's
// template stays as it is) right under the sheet list, flush with its right
// end and as large as `sizeLike`; it follows the list when the window is
// resized. Placed after the list in the focus chain.
QPushButton* AttachPreviewButton(QWidget* dialog, QWidget* sheetList, QWidget* sizeLike);

} // namespace zent6
