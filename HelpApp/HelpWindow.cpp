#include "HelpApp/HelpWindow.h"

#include "HelpApp/ContextHelp.h"
#include "HelpApp/HelpApp.h"

#include <QShortcut>
#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>
#include <QPainter>
#include <QPixmap>

namespace {

// A printer with a sheet coming out, drawn here: the style has no printer
// picture, and a floppy disk says «save», not «print».
QIcon PrinterIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const double u = size / 16.0;
        p.scale(u, u);
        p.setPen(QPen(QColor(60, 60, 60), 1.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));          // the sheet going in
        p.setBrush(QColor(120, 120, 125));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);  // the body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 9.5, 7, 5));          // the printed sheet
        p.setPen(QPen(QColor(90, 90, 90), 0.8));
        p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
        p.drawLine(QPointF(6, 13), QPointF(10, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 200, 90));
        p.drawEllipse(QPointF(12.5, 7.5), 0.8, 0.8);  // the lamp
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

namespace {
QPointer<ZENTHelpWindow> g_window;

QString Title() { return QStringLiteral("ЗЕНТ 10 - Справка"); }
} // namespace

ZENTHelpWindow::ZENTHelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("ZENTHelpWindow"));
    setWindowTitle(Title());
    setMinimumSize(400, 200);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);

    back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Назад"));
    forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Вперёд"));
    homeAction_ = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Домой"));
    print_ = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print"), PrinterIcon()), QStringLiteral("Печать"));
    back_->setEnabled(false);
    forward_->setEnabled(false);
    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(homeAction_, &QAction::triggered, this, &ZENTHelpWindow::GoHome);
    connect(print_, &QAction::triggered, this, &ZENTHelpWindow::Print);
    // Esc closes the help window, as it closes the program's other windows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    saveTimer_.setInterval(kSaveTimerMs);
    connect(&saveTimer_, &QTimer::timeout, this, &ZENTHelpWindow::SavePlacement);

    g_window = this;
}

ZENTHelpWindow::~ZENTHelpWindow()
{
    saveTimer_.stop();
    if (g_window == this) g_window = nullptr;
}

ZENTHelpWindow* ZENTHelpWindow::Existing() { return g_window.data(); }

namespace {

// Moves the help window to a new owner (or none) as a window of its own,
// keeping its place, size and visibility.
void MoveHelpWindow(ZENTHelpWindow* w, QWidget* owner)
{
    const bool visible = w->isVisible();
    const QRect geometry = w->geometry();
    w->setParent(owner, Qt::Window);
    w->setGeometry(geometry);
    if (visible) w->show();
}

// Lives inside a window the help window is lent to (a modal dialog) and is
// destroyed before the help window would be: it hands the help window back
// to the application's main window, or lets it stand alone, so that the one
// viewer outlives every dialog it was opened from.
class HelpWindowLoan : public QObject {
public:
    explicit HelpWindowLoan(QWidget* owner) : QObject(owner), owner_(owner) {}
    ~HelpWindowLoan() override
    {
        ZENTHelpWindow* w = g_window.data();
        if (!w || w->parentWidget() != owner_) return;
        QWidget* main = ZentHelpApp::Instance() ? ZentHelpApp::Instance()->MainWindow() : nullptr;
        if (main == owner_) main = nullptr;
        MoveHelpWindow(w, main);
    }

private:
    QWidget* owner_;
};

} // namespace

ZENTHelpWindow* ZENTHelpWindow::Obtain(QWidget* owner)
{
    ZENTHelpWindow* w = g_window.data();
    if (w && w->parentWidget() == owner) return w;
    // A modal dialog blocks every window that is not its own; the help
    // window goes under the window that is modal now. The loan is made
    // first, so that the dialog destroys it before the help window.
    QWidget* main = ZentHelpApp::Instance() ? ZentHelpApp::Instance()->MainWindow() : nullptr;
    if (owner && owner != main) new HelpWindowLoan(owner);
    if (!w) return new ZENTHelpWindow(owner);
    MoveHelpWindow(w, owner);
    return w;
}

void ZENTHelpWindow::SetHomePage(const QString& pageFile, const QString& anchor)
{
    home_ = QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath());
    if (!anchor.isEmpty()) home_.setFragment(anchor);
    GoHome();
}

void ZENTHelpWindow::GoHome()
{
    if (home_.isEmpty()) return;
    if (QFileInfo::exists(home_.toLocalFile())) {
        browser_->setSource(home_, QTextDocument::HtmlResource);
    } else {
        // A missing page leaves a readable note instead of an empty window.
        browser_->setHtml(QStringLiteral("<html><body><h3>Страница справки не найдена</h3><p>%1</p></body></html>")
                              .arg(home_.toLocalFile().toHtmlEscaped()));
    }
}

void ZENTHelpWindow::PlaceAndShow()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize workArea = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const QSize full = screen ? screen->geometry().size() : QSize(1024, 768);
    const QRect r = ZentHelpPlacement(ZentHelpReadPlacement(), workArea, full);
    if (isMaximized() || isMinimized()) showNormal();
    move(r.topLeft());
    resize(r.size());
    show();
    // Above the other windows and with the focus: the person asked for it,
    // and Esc then closes the help, not the window it was asked from.
    raise();
    activateWindow();
    setWindowTitle(Title());
    saveTimer_.start();
}

void ZENTHelpWindow::SavePlacement()
{
    if (!ZentHelpApp::Instance()) return;
    const QRect r = (isMaximized() || isMinimized()) ? normalGeometry() : QRect(pos(), size());
    if (!r.isValid()) return;
    ZentHelpWritePlacement(r);
}

void ZENTHelpWindow::PrintTo(QPrinter* printer)
{
    if (printer) browser_->print(printer);
}

void ZENTHelpWindow::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать справки"));
    if (dialog.exec() == QDialog::Accepted) PrintTo(&printer);
}

void ZENTHelpWindow::hideEvent(QHideEvent* event)
{
    // The last position counts too, not only the one of the last 5 seconds.
    if (saveTimer_.isActive()) SavePlacement();
    saveTimer_.stop();
    QWidget::hideEvent(event);
}
