/*
 * Builds a resizable property sheet from a tab control and the standard buttons, and the pages
 * that go on it. Build makes the tab control and every non-wizard button; AddPage moves pages into
 * the tab control and initialises each GUICPropertyPage. On the first non-spontaneous show,
 * EnsureInitialized sizes the sheet around its largest page (PlaceInitially), centres it and runs
 * OnInitDialog. OnInitDialog derives the profile key from the pages, activates the engine, spaces
 * the buttons evenly and registers them with the tab control. From then on every size change, move
 * or tab switch fits the active page to the tab control again, and OK or Apply asks each
 * initialised page to apply first.
 */
#include "tessel/layout/PropertySheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using tessel::Rect;

namespace tessel {

// Example: tab left 7, right 407, w 75, n 3 gives free 175 and step 75 + min(87, 5) = 80, so lefts
// are 333, 253, 173. With one button step stays 0 and only its left edge is given.
SheetButtonRow LayOutSheetButtons(const Rect& t, int w, int n)
{
    SheetButtonRow row;
    // A non-positive width or count gives an empty row with step 0.
    if (w <= 0 || n <= 0) return row;
    if (n >= 2) {
        const int free = t.right - n * w - t.left;
        if (free > 0)
            row.step = w + std::min(free / (n - 1), 5);
        else
            row.step = (t.right - t.left - w) / (n - 1);  // they overlap
    }
    for (int i = 0; i < n; ++i) row.lefts.push_back(t.right - w + 1 - i * row.step);
    return row;
}

std::uint32_t SheetProfileKey(const std::vector<std::uint32_t>& pageKeys)
{
    std::uint32_t key = 0;
    // Multiplication wraps modulo 2^32. Example: page keys 0x0F0F0001 then 0x0F0F0002 give
    // 0x0F0F0001, then 0x0F0F0002 ^ 0x1E1E0002 = 0x11110000, and finally 0x51110000. No pages, or
    // keys that cancel to 0, give 0xF0F0.
    for (std::uint32_t k : pageKeys) key = k ^ (key * 2u);
    return key != 0 ? (key | 0x40000000u) : 0xF0F0u;
}

} // namespace tessel

namespace {

// The standard buttons in the order the button row is laid out (the first
// one rightmost).
struct SheetButton {
    int id;
    const char* caption;    // as the system gives it
    const char* keywords;   // translated when the caption is one of these
    const char* russian;
    bool hasGlyph;
    tessel::ButtonGlyph glyph;
};
// Build and OnInitDialog both walk this table, so buttons_ and the laid-out row follow this order:
// Cancel rightmost, then OK, Apply and Help further left.
const SheetButton kSheetButtons[] = {
    {GUICPropertySheet::ID_WIZBACK, "< &Назад", "back", "&Назад", false, tessel::ButtonGlyph::Ok},
    {GUICPropertySheet::ID_WIZNEXT, "&Далее >", "next", "&Далее", false, tessel::ButtonGlyph::Ok},
    {GUICPropertySheet::ID_WIZFINISH, "Готово", "", "", false, tessel::ButtonGlyph::Ok},
    {GUICPropertySheet::IDCANCEL, "Отмена", "cancel", "&Отмена", true, tessel::ButtonGlyph::Cancel},
    {GUICPropertySheet::IDOK, "ОК", "ok\tок", "&Ввод", true, tessel::ButtonGlyph::Ok},
    {GUICPropertySheet::ID_APPLY_NOW, "&Применить", "", "", false, tessel::ButtonGlyph::Ok},
    {GUICPropertySheet::IDHELP, "Справка", "help", "&Справка", true, tessel::ButtonGlyph::Help},
};

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;


// Maps Insert to 0, Delete to 1 and F2 ... F10 to 2 ... 10, relying on Qt's consecutive codes for
// the function keys. For example, F5 gives 2 + 3 = 5. Any other key gives -1.
int KeyIndex(int key)
{
    switch (key) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_Delete: return 1;
    default: break;
    }
    if (key >= Qt::Key_F2 && key <= Qt::Key_F10) return 2 + (key - Qt::Key_F2);
    return -1;
}

} // namespace

// Key presses anywhere on a page reach its handlers before the control that
// has the focus sees them.
class GUICPageKeyFilter : public QObject {
public:
    // Installed on the whole application, so it sees a key press before the focused control does.
    // Parenting it to the page ties its lifetime to the page.
    explicit GUICPageKeyFilter(GUICPropertyPage* page) : QObject(page), page_(page)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        // Only presses aimed at the page itself or at one of its descendants are considered.
        if (w != page_ && !page_->isAncestorOf(w)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Any Ctrl, Alt or Shift modifier lets the key through to the control, so combinations
        // such as Shift+Delete are never taken by the page handlers.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
        // Returning true consumes the press, so the control never receives it.
        return page_->PreTranslateKey(key->key());
    }

private:
    GUICPropertyPage* page_;
};

// ------------------------------------------------------------------ the page

GUICPropertyPage::GUICPropertyPage() : QWidget(nullptr, Qt::Widget)
{
    Init(nullptr, QString());
}

GUICPropertyPage::GUICPropertyPage(int templateId, const QString& caption) : QWidget(nullptr, Qt::Widget)
{
    templateId_ = templateId;
    Init(tessel::FindDialogTemplate(templateId), caption);
}

GUICPropertyPage::GUICPropertyPage(const tessel::DialogTemplate& tmpl, const QString& caption)
    : QWidget(nullptr, Qt::Widget)
{
    Init(&tmpl, caption);
}

GUICPropertyPage::~GUICPropertyPage() = default;

// A page without a template still gets its key filter; only the template path builds controls and
// lifts the size limits.
void GUICPropertyPage::Init(const tessel::DialogTemplate* tmpl, const QString& caption)
{
    if (tmpl) {
        templateId_ = tmpl->id;
        tessel::BuildDialog(this, *tmpl);
        // The sheet gives the page its size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (!caption.isEmpty()) setWindowTitle(caption);
    // Every construction path goes through here, so each page has exactly one key filter.
    keyFilter_ = new GUICPageKeyFilter(this);
}

std::uint32_t GUICPropertyPage::GetRKey() const
{
    // Example: template 120 gives 0x0F0F0078; a page built without a template gives 0x0F0F0000.
    return static_cast<std::uint32_t>(templateId_) | 0x0F0F0000u;
}

void GUICPropertyPage::EnsureInitialized()
{
    if (initialized_) return;
    // The flag is set before OnInitDialog runs, so a nested call returns at once.
    initialized_ = true;
    OnInitDialog();
}

bool GUICPropertyPage::OnInitDialog()
{
    ActivateResize(this);
    // The sheet keeps the page as large as its tab control shows it.
    GetMin() = tessel::Size{0, 0};
    return true;
}

// Uses the page's geometry in its parent's coordinates, with right = x + width and bottom = y +
// height.
Rect GUICPropertyPage::GetRect() const
{
    const QRect g = geometry();
    return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Both are empty because the sheet sizes and places its pages, so the page's own engine takes no
// part in sizing drags or moves.
void GUICPropertyPage::DoSizing(unsigned, Rect*) {}
void GUICPropertyPage::DoMove(int, int) {}

void GUICPropertyPage::SetModified(bool changed)
{
    // A page that has not yet been added to a sheet has no Apply button to change.
    if (!sheet_) return;
    if (QPushButton* apply = sheet_->GetButton(GUICPropertySheet::ID_APPLY_NOW)) apply->setEnabled(changed);
}

bool GUICPropertyPage::PreTranslateKey(int key)
{
    int handled = 0;
    switch (KeyIndex(key)) {
    case 0: handled = PressKeyInsert(); break;
    case 1: handled = PressKeyDelete(); break;
    case 2: handled = PressKeyF2(); break;
    case 3: handled = PressKeyF3(); break;
    case 4: handled = PressKeyF4(); break;
    case 5: handled = PressKeyF5(); break;
    case 6: handled = PressKeyF6(); break;
    case 7: handled = PressKeyF7(); break;
    case 8: handled = PressKeyF8(); break;
    case 9: handled = PressKeyF9(); break;
    case 10: handled = PressKeyF10(); break;
    // Keys without a handler slot return false, so the filter passes them on.
    default: return false;
    }
    return handled != 0;
}

// ----------------------------------------------------------------- the sheet

GUICPropertySheet::GUICPropertySheet(bool translate, bool bitmaps)
    : QDialog(nullptr), translate_(translate), bitmaps_(bitmaps)
{
    Build(QString());
}

GUICPropertySheet::GUICPropertySheet(const QString& caption, QWidget* parent, unsigned selectPage,
                                     bool translate, bool bitmaps)
    : QDialog(parent), translate_(translate), bitmaps_(bitmaps), selectPage_(selectPage)
{
    Build(caption);
}

GUICPropertySheet::~GUICPropertySheet() = default;

void GUICPropertySheet::Build(const QString& caption)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    tabs_ = new QTabWidget(this);
    tessel::SetControlId(tabs_, ID_TABCTRL);
    for (const SheetButton& b : kSheetButtons) {
        const bool wizard = b.id == ID_WIZBACK || b.id == ID_WIZNEXT || b.id == ID_WIZFINISH;
        // Wizard buttons are never created, so GetButton returns null for their identifiers.
        if (wizard) continue;  // a sheet, not a wizard
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        tessel::SetControlId(button, b.id);
        button->resize(kButtonWidth, kButtonHeight);
        buttons_.push_back(button);
        // Making OK the default button lets Enter end in accept().
        if (b.id == IDOK) {
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, [this] { accept(); });
        } else if (b.id == IDCANCEL) {
            connect(button, &QPushButton::clicked, this, [this] { reject(); });
        } else if (b.id == ID_APPLY_NOW) {
            // Apply stays disabled until a page calls SetModified. A successful apply disables it
            // again and emits applied(); when a page refuses, it stays enabled.
            button->setEnabled(false);
            connect(button, &QPushButton::clicked, this, [this, button] {
                if (ApplyPages()) {
                    button->setEnabled(false);
                    emit applied();
                }
            });
        } else if (b.id == IDHELP) {
            // Hidden until PlaceInitially either shows it or deletes it, depending on
            // SetHelpButton.
            button->hide();
            connect(button, &QPushButton::clicked, this, [this] { OnHelp(); });
        }
    }
}

QPushButton* GUICPropertySheet::GetButton(int id) const
{
    return tessel::FindControl<QPushButton>(this, id);
}

void GUICPropertySheet::SetHelpButton(bool show)
{
    // Read only in PlaceInitially, so calling this after initialisation changes nothing.
    help_ = show;
}

void GUICPropertySheet::AddPage(QWidget* page, const QString& caption)
{
    if (!page) return;
    page->setParent(tabs_, Qt::Widget);
    QString text = caption.isEmpty() ? page->windowTitle() : caption;
    if (auto* p = dynamic_cast<GUICPropertyPage*>(page)) {
        p->sheet_ = this;
        // The page is initialised here, before the sheet's size is known, so its areas record the
        // page's design layout.
        p->EnsureInitialized();
    }
    tabs_->addTab(page, text);
}

int GUICPropertySheet::GetPageCount() const
{
    return tabs_->count();
}

QWidget* GUICPropertySheet::GetPage(int index) const
{
    return tabs_->widget(index);
}

QWidget* GUICPropertySheet::GetActivePage() const
{
    return tabs_->currentWidget();
}

int GUICPropertySheet::GetActiveIndex() const
{
    return tabs_->currentIndex();
}

bool GUICPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= tabs_->count()) return false;
    tabs_->setCurrentIndex(index);
    // Refits at once; the currentChanged connection made during initialisation does the same after
    // later switches.
    ResizeActivePage(size());
    return true;
}

void GUICPropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring from the taskbar, skip this path; EnsureInitialized
    // also runs only once.
    if (!event->spontaneous()) EnsureInitialized();
}

void GUICPropertySheet::EnsureInitialized()
{
    if (initialized_) return;
    initialized_ = true;
    PlaceInitially();
    // Centring is skipped if the sheet was already shown, is not top-level, or was moved
    // explicitly. Example: a 420x300 sheet with no parent lands at (511, 383) - (210, 150) = (301,
    // 233).
    if (!isVisible() && isWindow() && !testAttribute(Qt::WA_Moved)) {
        // Centred over the parent, as showing would do.
        const QWidget* p = parentWidget();
        const QRect area = p ? p->window()->geometry() : QRect(QPoint(0, 0), QSize(1024, 768));
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Runs after placement, so ActivateResize records the final design layout.
    OnInitDialog();
}

// The sheet's design: the tab control holds the largest page, the buttons
// sit in a row under it.
void GUICPropertySheet::PlaceInitially()
{
    if (QPushButton* helpButton = GetButton(IDHELP)) {
        if (help_)
            helpButton->show();
        else {
            // The identifier is cleared first so GetButton(IDHELP) no longer finds the button
            // while deletion is pending, and dropping it from buttons_ keeps it out of the row.
            tessel::SetControlId(helpButton, 0);
            helpButton->deleteLater();
            buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), helpButton), buttons_.end());
        }
    }
    // The tab area is at least 200x100, however small the pages are.
    int pageW = 200, pageH = 100;
    for (int i = 0; i < tabs_->count(); ++i) {
        pageW = std::max(pageW, tabs_->widget(i)->width());
        pageH = std::max(pageH, tabs_->widget(i)->height());
    }
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs_);
    const int barH = tabs_->tabBar()->sizeHint().height();
    // The tab control is also wide enough for the button row. Example: three buttons and a
    // 180-wide page with a 2-pixel frame give max(184, 240) = 240, and the sheet becomes 254 wide.
    const int tabW = std::max(pageW + 2 * frame, int(buttons_.size()) * (kButtonWidth + 5));
    const int tabH = pageH + barH + 2 * frame;
    tabs_->setGeometry(kMargin, kMargin, tabW, tabH);
    const int y = kMargin + tabH + kMargin;
    int x = kMargin + tabW - kButtonWidth;
    for (QPushButton* b : buttons_) {
        b->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x -= kButtonWidth + 5;
    }
    resize(kMargin + tabW + kMargin, y + kButtonHeight + kMargin);
}

bool GUICPropertySheet::OnInitDialog()
{
    // The profile key from the pages.
    std::vector<std::uint32_t> keys;
    // Only GUICPropertyPage tabs contribute to the key, and pages added after initialisation never
    // change it.
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto* p = dynamic_cast<GUICPropertyPage*>(tabs_->widget(i))) keys.push_back(p->GetRKey());
    key_ = tessel::SheetProfileKey(keys);

    // key_ is computed first, so GetRKey() already returns the sheet's key when the engine is
    // activated.
    ActivateResize(this);

    // Captions and pictures of the standard buttons.
    std::vector<QPushButton*> row;
    int widest = 0;
    for (const SheetButton& b : kSheetButtons) {
        QPushButton* button = GetButton(b.id);
        if (!button) continue;
        // Finish and Apply have no keywords and keep their captions.
        if (b.keywords[0] != '\0') {
            const QString caption = tessel::TranslateCaption(button->text(), QString::fromUtf8(b.keywords),
                                                             QString::fromUtf8(b.russian), translate_);
            if (caption != button->text()) button->setText(caption);
        }
        if (bitmaps_ && b.hasGlyph) {
            button->setIcon(tessel::ButtonGlyphIcon(b.glyph));
            button->setIconSize(QSize(12, 13));
        }
        // A long caption («Применить») widens its button to the width it asks
        // for, plus the pixel the button row takes off every button, with a
        // picture or without one.
        if (QString(button->text()).remove(QLatin1Char('&')).size() > 7)
            button->resize(std::max(button->width(), button->sizeHint().width() + 1), button->height());
        row.push_back(button);
        widest = std::max(widest, button->width());
    }

    // The button row under the right end of the tab control.
    const QRect t = tabs_->geometry();
    const Rect tab{t.x(), t.y(), t.x() + t.width(), t.y() + t.height()};
    // Every button takes width widest - 1, so the first one ends at the tab control's right edge.
    // When the tab control is so narrow that step comes out 0, the buttons only take the common
    // width and keep their places.
    if (widest > 0 && row.size() >= 2) {
        const tessel::SheetButtonRow lay = tessel::LayOutSheetButtons(tab, widest, int(row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) {
            QPushButton* b = row[i];
            if (lay.step == 0)
                b->resize(widest - 1, b->height());
            else
                b->setGeometry(lay.lefts[i], b->y(), widest - 1, b->height());
        }
    }
    // Buttons follow the lower right corner while the tab control stretches; Recalculate runs
    // once, after all areas are registered.
    for (QPushButton* b : row) AddArea(tessel::ControlId(b), CR_MOVE_X | CR_MOVE_Y);

    AddArea(ID_TABCTRL, CR_GROW_DOWN | CR_GROW_RIGHT | CR_SIZE_X | CR_SIZE_Y);
    Recalculate();
    // An out-of-range selectPage leaves the first tab active.
    if (selectPage_ < unsigned(tabs_->count())) tabs_->setCurrentIndex(int(selectPage_));
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { ResizeActivePage(size()); });
    // Queued for when control returns to the event loop, where the sheet is laid out again at its
    // size at that time.
    QTimer::singleShot(0, this, [this] { DoSize(tessel::SIZE_RESTORED, width(), height()); });
    ResizeActivePage(size());
    return true;
}

void GUICPropertySheet::PreSizeOrMove()
{
    // The sheet keeps its sizing border: nothing here fixes its size.
}

void GUICPropertySheet::DoSize(unsigned type, int cx, int cy)
{
    // Minimised sizes are ignored, so the layout is never squeezed down to the minimised window.
    if (type != tessel::SIZE_RESTORED && type != tessel::SIZE_MAXIMIZED) return;
    CProResizeBase::DoSize(type, cx, cy);
    ResizeActivePage(QSize(cx, cy));
}

void GUICPropertySheet::DoMove(int x, int y)
{
    CProResizeBase::DoMove(x, y);
    ResizeActivePage(size());
}

// The size argument is unused; the page is fitted to its parent's rectangle. Tabs that are not
// GUICPropertyPage are left to the tab control.
void GUICPropertySheet::ResizeActivePage(const QSize&)
{
    auto* page = dynamic_cast<GUICPropertyPage*>(tabs_->currentWidget());
    if (!page || !page->parentWidget()) return;
    // The page fills the tab control's display area.
    const QRect area = page->parentWidget()->rect();
    // The geometry is set only when it differs, which avoids extra resize events.
    if (page->geometry() != area) page->setGeometry(area);
}

// Pages that were never initialised are skipped. The first page that refuses becomes the current
// tab, and the pages after it are not asked.
bool GUICPropertySheet::ApplyPages()
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto* p = dynamic_cast<GUICPropertyPage*>(tabs_->widget(i)))
            if (p->IsInitialized() && !p->OnApply()) {
                tabs_->setCurrentIndex(i);
                return false;
            }
    return true;
}

void GUICPropertySheet::accept()
{
    // A refusing page keeps the sheet open, and its placement is not flushed.
    if (!ApplyPages()) return;
    FlushPlacement();
    done(IDOK);
}

void GUICPropertySheet::reject()
{
    // Cancel closes without asking any page to apply.
    FlushPlacement();
    done(IDCANCEL);
}

void GUICPropertySheet::OnHelp()
{
    // The process's context help, as every resizable dialog has it.
    CProResize::ShowHelp(this);
}

void GUICPropertySheet::keyPressEvent(QKeyEvent* event)
{
    // Only a plain F1 opens help; F1 with modifiers goes to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
