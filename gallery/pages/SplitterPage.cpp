// Gallery page: GUICSplitter — a resizable dialog with a vertical bar between
// a list of sheets and their objects and a horizontal bar above a log. Drag
// the bars or move them with the arrow keys; resize the dialog; close and
// open it again: the bars come back where they were.
#include "gallery/GalleryPage.h"
#include "tessel/layout/Splitter.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Control ids are attached with tessel::SetControlId, and AddArea, Control() and SubclassDlgItem
// all find the widgets again by these numbers, so each id must stay unique within the dialog.
enum : int { IDC_FRAME = 2101, IDC_SHEETS = 2102, IDC_OBJECTS = 2103, IDC_VBAR = 2104, IDC_HBAR = 2105, IDC_LOG = 2106 };
// Both bars are built with this one event type, and event() matches on it, so event() tells the
// two bars apart only through the event's Bar().
constexpr unsigned kBarMoved = 1024 + 300;

class SplitterDialog : public CProResize {
public:
    explicit SplitterDialog(QWidget* parent) : CProResize(true, true, parent)
    {
        setWindowTitle(QString::fromUtf8("Листы и объекты"));
        // The dialog deletes itself when closed, so the page's QPointer goes null and a later
        // click builds a new dialog.
        setAttribute(Qt::WA_DeleteOnClose);
        resize(560, 380);
        auto add = [this](QWidget* w, int id, QRect r) {
            tessel::SetControlId(w, id);
            w->setGeometry(r);
            return w;
        };
        // The frame covers the lists and the vertical bar: the sheets run from x 8 to 188, the bar
        // from 188 to 194 and the objects from 194 to 552, which is 8 + 544, where the frame ends.
        // SetBounds later uses the frame as the vertical bar's limits.
        add(new QWidget(this), IDC_FRAME, QRect(8, 8, 544, 250));
        auto* sheets = static_cast<QListWidget*>(add(new QListWidget(this), IDC_SHEETS, QRect(8, 8, 180, 250)));
        auto* objects = static_cast<QListWidget*>(add(new QListWidget(this), IDC_OBJECTS, QRect(194, 8, 358, 250)));
        add(new QWidget(this), IDC_VBAR, QRect(188, 8, 6, 250));
        // The log starts at y 266, which is the horizontal bar's top of 258 plus its height of 8.
        auto* log = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit(this), IDC_LOG, QRect(8, 266, 544, 106)));
        for (int i = 1; i <= 24; ++i) sheets->addItem(QString::fromUtf8("Лист N-39-%1").arg(i));
        const char* kinds[] = {"Река", "Дорога", "Колодец", "Граница", "Горизонталь"};
        // i % 5 cycles through the kinds, so i = 6 gives the second kind with the number 7.
        for (int i = 0; i < 200; ++i)
            objects->addItem(QString::fromUtf8("%1 № %2").arg(QString::fromUtf8(kinds[i % 5])).arg(i + 1));
        log->setReadOnly(true);
        log_ = log;

        vbar_ = new GUICSplitter(GUICSplitter::Vertical, false, kBarMoved, true);
        // The vertical bar takes over the placeholder widget with id IDC_VBAR, but the horizontal
        // bar creates its own widget just under the frame's bottom, at 8 + 250 = 258.
        vbar_->SubclassDlgItem(IDC_VBAR, this);
        hbar_ = new GUICSplitter(GUICSplitter::Horizontal, true, kBarMoved, true);
        hbar_->Create(this, IDC_HBAR, QRect(8, 258, 544, 8));
    }

protected:
    // The order matters: the areas and Recalculate come first, then the bounds and the saved bar
    // positions, and FitPanes runs last because it reads where the bars ended up.
    bool OnInitDialog() override
    {
        CProResize::OnInitDialog();
        AddArea(IDC_FRAME, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
        // The sheets list only grows downward, so any extra width goes to the objects list; the
        // log moves down and widens but keeps its height.
        AddArea(IDC_SHEETS, CR_SIZE_Y | CR_GROW_DOWN);
        AddArea(IDC_OBJECTS, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
        AddArea(IDC_LOG, CR_MOVE_Y | CR_SIZE_X | CR_GROW_RIGHT);
        Recalculate();
        vbar_->SetBounds(IDC_FRAME);
        vbar_->LoadPosition(true);
        hbar_->LoadPosition(true);
        FitPanes();
        return true;
    }
    bool event(QEvent* e) override
    {
        // FitPanes runs before the log line is written, and returning true keeps CProResize::event
        // from also handling the event.
        if (e->type() == static_cast<QEvent::Type>(kBarMoved)) {
            FitPanes();
            auto* m = static_cast<GUICSplitterMoveEvent*>(e);
            log_->appendPlainText(QString::fromUtf8("%1 разделитель: %2, %3")
                                      .arg(m->Bar() == vbar_ ? QString::fromUtf8("Вертикальный")
                                                             : QString::fromUtf8("Горизонтальный"))
                                      .arg(m->Bar()->x()).arg(m->Bar()->y()));
            return true;
        }
        return CProResize::event(e);
    }

private:
    // The panes follow the bars: the lists share the frame left and right of
    // the vertical bar, the frame ends at the horizontal bar, the log below.
    void FitPanes()
    {
        QWidget* frame = Control(IDC_FRAME);
        const int top = frame->y();
        const int bottom = hbar_->y();
        // The frame's height is cut so that it ends at the horizontal bar's top edge.
        frame->setGeometry(frame->x(), top, frame->width(), bottom - top);
        // This zero shift is applied after the frame's height changes and before the lists read
        // the vertical bar's geometry.
        vbar_->MoveByShift(QPoint(0, 0), false);
        // At the start the bar is at x 188 and the frame at x 8, so the sheets get 180 px and the
        // objects get 8 + 544 − 188 − 6 = 358 px.
        Control(IDC_SHEETS)->setGeometry(frame->x(), top, vbar_->x() - frame->x(), bottom - top);
        Control(IDC_OBJECTS)->setGeometry(vbar_->x() + vbar_->width(), top,
                                          frame->x() + frame->width() - vbar_->x() - vbar_->width(), bottom - top);
        const int logTop = hbar_->y() + hbar_->height();
        // In a 560 × 380 dialog the log top is 266, so its height is 380 − 266 − 8 = 106; std::max
        // keeps at least 20 px when the bar is near the bottom.
        Control(IDC_LOG)->setGeometry(8, logTop, width() - 16, std::max(20, height() - logTop - 8));
    }

    GUICSplitter* vbar_;
    GUICSplitter* hbar_;
    QPlainTextEdit* log_;
};

class SplitterPage : public QWidget {
public:
    explicit SplitterPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* open = new QPushButton(QString::fromUtf8("Открыть диалог «Листы и объекты»…"), this);
        auto* hint = new QLabel(QString::fromUtf8(
            "Перетащите разделители мышью или выделите их и нажимайте стрелки. "
            "Положение разделителей запоминается в разделе «Разделители элементов диалогов»."), this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        layout->addWidget(open, 0, Qt::AlignLeft);
        layout->addStretch(1);
        connect(open, &QPushButton::clicked, this, [this] {
            // dialog_ is non-null only while the dialog is alive, so a second click raises the
            // open dialog instead of making another.
            if (dialog_) {
                dialog_->raise();
                return;
            }
            dialog_ = new SplitterDialog(window());
            dialog_->show();
        });
    }
    // If the dialog is already closed, data() is null and the delete does nothing.
    ~SplitterPage() override { delete dialog_.data(); }

private:
    QPointer<SplitterDialog> dialog_;
};

// showPage finds this page by its first string, "GUICSplitter"; the factory builds a fresh page
// each time it is called.
GalleryPageRegistration s_page({
    QStringLiteral("GUICSplitter"), QString::fromUtf8("Разделитель панелей"),
    QString::fromUtf8("Диалог с изменяемым размером: вертикальный разделитель между списком листов и объектов, "
                      "горизонтальный — над журналом. Разделители держатся в своих границах и сохраняют сдвиг при "
                      "изменении размера окна."),
    [](QWidget* parent) { return new SplitterPage(parent); }});

} // namespace
