// Gallery page: CAppBar, a desktop toolbar of a map program. The bar docks
// on an edge of the monitor, floats, hides at its edge; with the model shell
// (any window system) or, on X11, with the real desktop's edge reservation.
#include "gallery/GalleryPage.h"
#include "platform/appbarshell.h"
#include "platform/monitors.h"
#include "platform/profile.h"
#include "tessel/controls/AppBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Control ids of the bar's four buttons; kBarControls creates them under these ids and kButtonIds
// finds them again by the same ids.
enum : int { IDC_OPEN = 1401, IDC_SAVE = 1402, IDC_LAYERS = 1403, IDC_CONVERT = 1404 };

// The four push buttons of the bar; OnInitDialog records the geometry each gets here, and
// LayOutButtons puts it back whenever the bar is wider than high.
const tessel::ControlTemplate kBarControls[] = {
    {IDC_OPEN, tessel::CtlKind::PushButton, "Открыть", 3, 3, 40, 14},
    {IDC_SAVE, tessel::CtlKind::PushButton, "Сохранить", 46, 3, 44, 14},
    {IDC_LAYERS, tessel::CtlKind::PushButton, "Слои", 93, 3, 34, 14},
    {IDC_CONVERT, tessel::CtlKind::PushButton, "В шейп-файлы", 130, 3, 56, 14},
};
const tessel::DialogTemplate kBarTemplate{1400, "Панель ЗЕНТ", 190, 20, "MS Shell Dlg", 8,
                                          tessel::DLG_RESIZABLE, kBarControls};

// The bar's buttons follow its shape: a row as the template has them while
// the bar is wider than high (docked on the top or bottom edge, floating),
// a column of buttons of the bar's width when it is higher than wide
// (docked on the left or right edge), so no caption is cut.
class GalleryBar : public CAppBar {
public:
    // The bar is built from kBarTemplate, so it starts with the template's buttons in their row.
    GalleryBar() : CAppBar(kBarTemplate)
    {
        // Docking on the left/right and top/bottom edges and floating are all allowed: the five
        // states the page's dock buttons ask for.
        flags = tessel::ABF_ALLOWLEFTRIGHT | tessel::ABF_ALLOWTOPBOTTOM | tessel::ABF_ALLOWFLOAT;
        sizeInc = tessel::Size{10, 10};
    }

    // The order of the buttons in row_, and so from top to bottom in the column.
    static constexpr int kButtonIds[] = {IDC_OPEN, IDC_SAVE, IDC_LAYERS, IDC_CONVERT};

    // The window width a column of buttons needs: the widest button as it
    // asks to be, with the template's margin on both sides and the frame.
    int ColumnWidth() const
    {
        // Before OnInitDialog has collected the buttons this is 0, so the std::max in CreateBar
        // leaves the side widths as they were.
        if (row_.empty()) return 0;
        int widest = 0;
        for (const Placed& p : row_) widest = std::max(widest, p.button->sizeHint().width());
        // For example, a widest button hint of 80, a first button 6 from the left edge and a frame
        // 8 wider than the client area give 80 + 12 + 8 = 100.
        return widest + 2 * row_.front().inRow.left() + (frameGeometry().width() - width());
    }

protected:
    bool OnInitDialog() override
    {
        // The base class runs first, so the template's controls exist when FindControl looks for
        // them; its result is passed on after the layout.
        const bool ok = CAppBar::OnInitDialog();
        for (int id : kButtonIds)
            if (QWidget* b = tessel::FindControl(this, id)) row_.push_back({b, b->geometry()});
        LayOutButtons();
        return ok;
    }

    void resizeEvent(QResizeEvent* e) override
    {
        // The base class handles the resize first; the buttons are then placed for the new shape
        // on every resize.
        CAppBar::resizeEvent(e);
        LayOutButtons();
    }

private:
    void LayOutButtons()
    {
        if (row_.empty()) return;
        // A square bar counts as a row, so the template's layout is used.
        if (width() >= height()) {
            for (const Placed& p : row_) p.button->setGeometry(p.inRow);
            return;
        }
        // The template's margin to the bar's edge serves as the margin and
        // the gap of the column too.
        const int margin = row_.front().inRow.left();
        // With a margin of 6, a gap of 6 and buttons 28 high, the column puts their tops at 6, 40,
        // 74 and 108.
        const int gap = row_.front().inRow.top();
        // At least 1, so a bar narrower than both margins never gives a button a negative width.
        const int w = std::max(1, width() - 2 * margin);
        int y = gap;
        for (const Placed& p : row_) {
            const int h = p.inRow.height();
            p.button->setGeometry(margin, y, w, h);
            y += h + gap;
        }
    }

    struct Placed {
        QWidget* button;
        // The position from the template's row; it is recorded once and never changed, so the row
        // can be restored after the column.
        QRect inRow;
    };
    std::vector<Placed> row_;
};

// Where the page keeps the bar's state between runs: the 48-byte record in
// hexadecimal, as a host remembers it.
const char* const kProfileSection = "Панель рабочего стола";
// ReadRemembered and Remember use the same section and key, so a state written on closing is read
// at the next creation.
const char* const kProfileKey = "Галерея";

// False leaves *s untouched; a missing or empty entry decodes to no bytes, fails the length test
// and gives false, so CreateBar falls back to its defaults.
bool ReadRemembered(CAppBar::APPBARSTATE* s)
{
    const QByteArray hex = platform::ProfileGetString(QString::fromUtf8(kProfileSection),
                                                      QString::fromUtf8(kProfileKey))
                               .toLatin1();
    const QByteArray raw = QByteArray::fromHex(hex);
    // The record must be exactly the struct's size before its bytes are copied into r.
    if (raw.size() != static_cast<int>(sizeof(CAppBar::APPBARSTATE))) return false;
    CAppBar::APPBARSTATE r;
    std::memcpy(static_cast<void*>(&r), raw.constData(), sizeof r);
    // The record's own size field must match, and any state above APPBAR_BOTTOM other than
    // APPBAR_FLOAT is refused.
    if (r.size != sizeof r || (r.state > tessel::APPBAR_BOTTOM && r.state != tessel::APPBAR_FLOAT)) return false;
    // Each docked dimension must lie between 8 and 2000; one value outside refuses the whole
    // record.
    for (int d : r.dockedDims)
        if (d < 8 || d > 2000) return false;
    *s = r;
    return true;
}

void Remember(const CAppBar::APPBARSTATE& s)
{
    // The struct's bytes as they are in memory, written as hexadecimal text, the form
    // ReadRemembered decodes.
    const QByteArray raw(reinterpret_cast<const char*>(&s), sizeof s);
    platform::ProfileWriteString(QString::fromUtf8(kProfileSection), QString::fromUtf8(kProfileKey),
                                 QString::fromLatin1(raw.toHex()));
}

const char* StateName(unsigned s)
{
    switch (s) {
    case tessel::APPBAR_LEFT: return "у левого края";
    case tessel::APPBAR_TOP: return "у верхнего края";
    case tessel::APPBAR_RIGHT: return "у правого края";
    case tessel::APPBAR_BOTTOM: return "у нижнего края";
    case tessel::APPBAR_FLOAT: return "плавает";
    // Any value outside the five known states.
    default: return "не зарегистрирована";
    }
}

// The page's controls: the shell choice, a create/close button, five dock buttons, two state check
// boxes, two check boxes that act on the model shell, and a status line.
class AppBarPage : public QWidget {
public:
    explicit AppBarPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        layout->addLayout(grid);
        shellChoice_ = new QComboBox(this);
        shellChoice_->setObjectName(QStringLiteral("shell"));
        shellChoice_->addItem(QString::fromUtf8("Модель оболочки (в программе)"));
        // The X11 choice exists only under the xcb platform; index 0 is always the model.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            shellChoice_->addItem(QString::fromUtf8("X11: панель — окно-док рабочего стола (EWMH)"));
        grid->addWidget(new QLabel(QString::fromUtf8("Оболочка:"), this), 0, 0);
        grid->addWidget(shellChoice_, 0, 1, 1, 4);

        create_ = new QPushButton(QString::fromUtf8("Создать панель"), this);
        create_->setObjectName(QStringLiteral("create"));
        grid->addWidget(create_, 1, 0);
        const struct {
            const char* name;
            const char* caption;
            unsigned state;
        } docks[] = {{"left", "Слева", tessel::APPBAR_LEFT},    {"top", "Сверху", tessel::APPBAR_TOP},
                     {"right", "Справа", tessel::APPBAR_RIGHT}, {"bottom", "Снизу", tessel::APPBAR_BOTTOM},
                     {"float", "Плавает", tessel::APPBAR_FLOAT}};
        int col = 1;
        for (const auto& d : docks) {
            auto* b = new QPushButton(QString::fromUtf8(d.caption), this);
            b->setObjectName(QString::fromLatin1(d.name));
            const unsigned state = d.state;
            // Each dock button sets its state only when a bar exists, but refreshes the status in
            // either case.
            connect(b, &QPushButton::clicked, this, [this, state] {
                if (bar_) bar_->SetState(state);
                Refresh();
            });
            // The first four (left, top, right, bottom) fill row 1, columns 1–4; the fifth, float,
            // goes to row 2, column 1, beside the check boxes.
            grid->addWidget(b, col <= 4 ? 1 : 2, col <= 4 ? col : 1);
            ++col;
        }
        autohide_ = new QCheckBox(QString::fromUtf8("Скрываться у края"), this);
        onTop_ = new QCheckBox(QString::fromUtf8("Поверх всех окон"), this);
        grid->addWidget(autohide_, 2, 2, 1, 2);
        grid->addWidget(onTop_, 2, 4);
        taskbarHides_ = new QCheckBox(QString::fromUtf8("Модель: панель задач скрывается"), this);
        fullScreen_ = new QCheckBox(QString::fromUtf8("Модель: открыто полноэкранное приложение"), this);
        grid->addWidget(taskbarHides_, 3, 0, 1, 3);
        grid->addWidget(fullScreen_, 4, 0, 1, 3);
        status_ = new QLabel(this);
        status_->setObjectName(QStringLiteral("status"));
        status_->setWordWrap(true);
        layout->addWidget(status_);
        layout->addStretch(1);

        // One button both creates the bar and closes it, depending on whether one exists.
        connect(create_, &QPushButton::clicked, this, [this] { bar_ ? DestroyBar() : CreateBar(); });
        // Only the two flags are changed; the rest of the bar's state, its edge and sizes among
        // them, is read back and kept.
        auto apply = [this] {
            if (!bar_) return;
            CAppBar::APPBARSTATE s;
            bar_->GetState(&s);
            s.autohide = autohide_->isChecked();
            s.alwaysOnTop = onTop_->isChecked();
            bar_->SetState(s);
            Refresh();
        };
        connect(autohide_, &QCheckBox::toggled, this, apply);
        connect(onTop_, &QCheckBox::toggled, this, apply);
        // These act on model_ whether or not a bar exists; Refresh disables them unless the model
        // is chosen.
        connect(taskbarHides_, &QCheckBox::toggled, this, [this](bool on) {
            model_.SetTaskbarState(on ? unsigned(platform::ABS_AUTOHIDE) : 0u);
        });
        connect(fullScreen_, &QCheckBox::toggled, this, [this](bool on) { model_.SetFullScreenApp(on); });
        // The bar changes by itself too (drags, the shell's notifications).
        auto* tick = new QTimer(this);
        connect(tick, &QTimer::timeout, this, [this] { Refresh(); });
        // Polled every 500 ms, since the bar can change without any of the page's controls being
        // used.
        tick->start(500);
        Refresh();
    }

    ~AppBarPage() override
    {
        // Closing the page saves the bar's state and restores the previous shell, as the close
        // button does.
        DestroyBar();
    }

private:
    void CreateBar()
    {
        const bool useModel = shellChoice_->currentIndex() == 0;
        // The shell that was current is kept so DestroyBar can put it back; installed_ marks that
        // this page changed it.
        previousShell_ = platform::SetAppBarShell(useModel ? &model_ : nullptr);
        installed_ = true;
        bar_ = std::make_unique<GalleryBar>();
        CAppBar::APPBARSTATE s;
        // With no usable remembered state: docked at the top, 200 wide on the sides, 40 high on
        // the top and bottom, and the check boxes' current flags.
        if (!ReadRemembered(&s)) {
            bar_->GetState(&s);
            s.state = tessel::APPBAR_TOP;
            s.dockedDims[tessel::APPBAR_LEFT] = s.dockedDims[tessel::APPBAR_RIGHT] = 200;
            s.dockedDims[tessel::APPBAR_TOP] = s.dockedDims[tessel::APPBAR_BOTTOM] = 40;
            s.floatRect = tessel::Rect{200, 200, 600, 240};
            s.autohide = autohide_->isChecked();
            s.alwaysOnTop = onTop_->isChecked();
        }
        // The blockers stop the toggled signals, so syncing the boxes to s does not run apply,
        // which would read and set the bar's state before s is given to it.
        const QSignalBlocker b1(autohide_), b2(onTop_);
        autohide_->setChecked(s.autohide);
        onTop_->setChecked(s.alwaysOnTop);
        // The state is set before Create, so the bar is created at its remembered or default
        // place.
        bar_->SetState(s);
        bar_->Create();
        // Docked on a side, the bar is never narrower than its buttons.
        bar_->GetState(&s);
        for (unsigned edge : {tessel::APPBAR_LEFT, tessel::APPBAR_RIGHT})
            s.dockedDims[edge] = std::max(s.dockedDims[edge], bar_->ColumnWidth());
        bar_->SetState(s);
        bar_->SetState();
        Refresh();
    }

    void DestroyBar()
    {
        // The state is saved before the bar is destroyed, so the next CreateBar puts it where it
        // was; with no bar nothing is written.
        if (bar_) {
            CAppBar::APPBARSTATE s;
            bar_->GetState(&s);
            Remember(s);
        }
        bar_.reset();
        // Restored only when CreateBar installed a shell, so a second call, such as the
        // destructor's after the close button, does not set it again.
        if (installed_) platform::SetAppBarShell(previousShell_);
        installed_ = false;
        Refresh();
    }

    void Refresh()
    {
        create_->setText(bar_ ? QString::fromUtf8("Закрыть панель") : QString::fromUtf8("Создать панель"));
        // The shell cannot be switched while a bar exists, since the bar was created with the
        // shell chosen then.
        shellChoice_->setEnabled(!bar_);
        const bool model = shellChoice_->currentIndex() == 0;
        taskbarHides_->setEnabled(model);
        fullScreen_->setEnabled(model);
        if (!bar_) {
            status_->setText(QString::fromUtf8("Панели нет. «Создать панель» ставит её туда, где она была в прошлый "
                                               "раз (в первый раз — к верхнему краю); панель перетаскивают за "
                                               "свободное место, с Ctrl она остаётся плавающей."));
            return;
        }
        const tessel::Rect r = bar_->WindowRect();
        // The shell as the list above names it, not by its inner name.
        const QString shell = QLatin1String(platform::CurrentAppBarShell().Name()) == QLatin1String("x11")
                                  ? QString::fromUtf8("окно-док рабочего стола X11")
                                  : QString::fromUtf8("модель оболочки в программе");
        QString text = QString::fromUtf8("Панель %1, окно %2,%3 — %4×%5; оболочка: %6.")
                           .arg(QString::fromUtf8(StateName(bar_->GetState())))
                           .arg(r.left).arg(r.top).arg(r.Width()).arg(r.Height())
                           .arg(shell);
        // The model's work area is shown only for the model shell, where it reflects the space the
        // docked bar reserves.
        if (model) {
            const platform::ScreenRect wa = model_.WorkArea(platform::MonitorFromWindow(bar_.get()));
            text += QString::fromUtf8(" Рабочая область монитора: %1,%2 — %3×%4.")
                        .arg(wa.left).arg(wa.top).arg(wa.Width()).arg(wa.Height());
        }
        status_->setText(text);
    }

    // The in-program shell; DestroyBar in the destructor resets bar_ and reinstalls previousShell_
    // before this member is destroyed.
    platform::ModelAppBarShell model_;
    platform::AppBarShell* previousShell_ = nullptr;
    // True between CreateBar and DestroyBar; it keeps DestroyBar from reinstalling a shell this
    // page never replaced.
    bool installed_ = false;
    std::unique_ptr<GalleryBar> bar_;
    // The widgets are children of the page, and Qt deletes them with it.
    QComboBox* shellChoice_;
    QPushButton* create_;
    QCheckBox* autohide_;
    QCheckBox* onTop_;
    QCheckBox* taskbarHides_;
    QCheckBox* fullScreen_;
    QLabel* status_;
};

// Registered during static initialization; the window builds the page only when it is first shown.
GalleryPageRegistration s_page({
    QStringLiteral("CAppBar"), QString::fromUtf8("Панель рабочего стола"),
    QString::fromUtf8("Панель инструментов, закреплённая у края монитора: её можно перетащить к другому краю, "
                      "оставить плавающей, прятать у края (выезжает при наведении мыши). Закреплённая панель "
                      "лежит поверх других окон и не отнимает места у рабочей области. Модель оболочки ведёт "
                      "края в программе; на X11 панель — окно-док рабочего стола."),
    [](QWidget* parent) { return new AppBarPage(parent); }});

} // namespace
