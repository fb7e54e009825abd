/*
 * Runs the modeless symbol browser. Create builds the window from the registered template 4000 and
 * calls OnInitDialog, which creates the tree, browse button and path field, places the window and
 * lays them out. Choosing a file or calling OpenLibrary sends the path to the tree. MoxDataEvents
 * that reach the dialog are passed on to the host object and emitted as moxData. The window
 * rectangle is read from the profile by Place and written back on close; because OnClose deletes
 * the controls, a later Create builds them afresh.
 */
#include "moxlib/CMoxDlg.h"

#include "keyva/ZentKeyva.h"
#include "moxlib/CTreeGLY.h"
#include "platform/chooser.h"
#include "platform/profile.h"
#include "tessel/layout/DialogTemplate.h"
#include "tessel/support/Locks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// The module's own resources are current while its dialogs are built.
constexpr platform::ResourceModule kMoxLibResources = "MoxLib";

// Template 4000: the browser, its controls made in OnInitDialog. Template
// 4001: the borderless sample preview.
const tessel::DialogTemplate kBrowserTemplate{CMoxDlg::IDD, "МОКС", 186, 94, "MS Sans Serif", 8,
                                              tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, {}};
// The preview template has no title and no style flags.
const tessel::DialogTemplate kPreviewTemplate{CMoxDlg::IDD_PREVIEW, "", 186, 95, "MS Sans Serif", 8, 0, {}};
// Registrars built at static initialisation, so both templates are registered before any Create
// calls BuildDialog.
const tessel::DialogTemplateRegistrar kBrowserRegistered(kBrowserTemplate);
const tessel::DialogTemplateRegistrar kPreviewRegistered(kPreviewTemplate);

// Profile section and keys: the last folder chosen in the file chooser, and the window rectangle
// as "x y w h".
const char* const kProfileSection = "МОКС";
const char* const kProfileFolder = "Папка библиотек";
const char* const kProfilePlacement = "Окно";

// The screen's free area around a point (the primary screen's where no
// screen holds it).
QRect AvailableAround(const QPoint& p)
{
    // With no screen at all the free area is an empty QRect, which MoxPlacement takes as no limit.
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// Example: free area (0,0,1920,1080) and titleBar 30 give room (0,30,1920,1050). A remembered
// (1800,10,400,600) keeps its size, its left is clamped to at most 1920 − 400 = 1520, and its top
// is raised to 30.
QRect MoxPlacement(const QRect& host, const QRect& remembered, const QSize& size, const QRect& available,
                   int titleBar)
{
    QRect r;
    if (remembered.isValid()) {
        r = remembered;
    } else {
        r = QRect(QPoint(0, 0), size);
        r.moveCenter(host.isValid() ? host.center() : available.center());
    }
    if (!available.isValid()) return r;
    // Room for the title bar above the window's top.
    const QRect room = available.adjusted(0, titleBar, 0, 0);
    // Shrinking to the room first keeps the upper bounds of the clamps below from falling under
    // their lower bounds, which std::clamp requires.
    r.setWidth(std::min(r.width(), room.width()));
    r.setHeight(std::min(r.height(), room.height()));
    r.moveLeft(std::clamp(r.left(), room.left(), room.left() + room.width() - r.width()));
    r.moveTop(std::clamp(r.top(), room.top(), room.top() + room.height() - r.height()));
    return r;
}

CMoxDlg::CMoxDlg()
{
    GUICResourceSwitcher resources(kMoxLibResources);
    // Icon 4012 belongs to the hosts' resources; the module has none of its
    // own, so the window shows its host's icon.
}

// Placement is saved here only while the window is still open; OnClose has already saved it and
// cleared open_ otherwise.
CMoxDlg::~CMoxDlg()
{
    if (open_) RememberPlacement();
    delete tree_;
    tree_ = nullptr;
}

bool CMoxDlg::Create(QWidget* host)
{
    GUICResourceSwitcher resources(kMoxLibResources);
    host_ = host;
    // Parenting with Qt::Dialog keeps the browser a separate top-level window over the host rather
    // than a child widget inside it.
    setParent(host, Qt::Dialog);
    setModal(false);
    tessel::BuildDialog(this, kBrowserTemplate);
    // If initialisation fails, the window is never shown.
    if (!OnInitDialog()) return false;
    show();
    return true;
}

void CMoxDlg::SetWindowMessage(QObject* host) { host_ = host; }

// These heights set the height of the path field and the browse button in Layout.
void CMoxDlg::InitView()
{
    pathHeight_ = 22;
    buttonHeight_ = 22;
}

bool CMoxDlg::OnInitDialog()
{
    GUICResourceSwitcher resources(kMoxLibResources);
    if (!icon_.isNull()) setWindowIcon(icon_);
    InitView();

    // Each control is deleted before it is made again, so calling initialisation again after
    // OnClose or a second Create leaves no duplicates; deleting a null pointer does nothing.
    delete tree_;
    tree_ = new CTreeGLY(this);
    tessel::SetControlId(tree_, IDC_TREE);
    // Provisional geometry only; Layout at the end fits every control to the window's actual size.
    tree_->setGeometry(10, 10, 190, 390);
    tree_->show();
    // Only the sign's code is passed on; the samplePainted signal's first argument is dropped.
    connect(tree_, &CTreeGLY::samplePainted, this, [this](int, int code) { emit signHovered(code); });

    delete browse_;
    browse_ = new QPushButton(QStringLiteral("..."), this);
    tessel::SetControlId(browse_, IDC_BROWSE);
    browse_->setGeometry(250, 10, 40, 22);
    browse_->setAutoDefault(false);
    browse_->setToolTip(tr("Открыть библиотеку знаков"));
    browse_->show();
    connect(browse_, &QPushButton::clicked, this, &CMoxDlg::OnSelectGly);

    delete path_;
    path_ = new QLineEdit(this);
    tessel::SetControlId(path_, IDC_PATH);
    path_->setGeometry(5, 10, 225, 22);
    path_->show();

    setWindowTitle(tr("МОКС"));
    open_ = true;
    // Runs before Place, which takes the window width from this widget's font metrics.
    __GetKeyvaObj()->SetZentFont(this, 1);
    Place();
    Layout();
    return true;
}

void CMoxDlg::Place()
{
    // Wide enough for the catalogue's long names (some sixty characters
    // three levels down), 600 pixels high; centred on the host the first
    // time, then where the user left it; always on a screen with room for
    // the title bar.
    const QSize size(std::max(300, fontMetrics().averageCharWidth() * 64 + 120), 600);
    QRect remembered;
    const QStringList numbers =
        platform::ProfileGetString(kProfileSection, kProfilePlacement).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The profile value counts only as exactly four integers with a positive width and height,
    // e.g. "100 50 568 600"; anything else falls back to centring on the host.
    if (numbers.size() == 4) {
        int v[4];
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) v[i] = numbers[i].toInt(&ok);
        if (ok && v[2] > 0 && v[3] > 0) remembered = QRect(v[0], v[1], v[2], v[3]);
    }
    QRect hostRect;
    if (QWidget* host = parentWidget()) hostRect = host->window()->frameGeometry();
    // The point that chooses the screen is the remembered centre, else the host's centre, else
    // (0,0).
    const QPoint anchor = remembered.isValid() ? remembered.center()
                          : hostRect.isValid() ? hostRect.center()
                                               : QPoint();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    setGeometry(MoxPlacement(hostRect, remembered, size, AvailableAround(anchor), titleBar));
}

void CMoxDlg::RememberPlacement()
{
    // A hidden or minimized window is not saved, so the last good rectangle stays in the profile.
    if (!isVisible() || isMinimized()) return;
    const QRect g = geometry();
    platform::ProfileWriteString(kProfileSection, kProfilePlacement,
                                 QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void CMoxDlg::Layout()
{
    const int w = width(), h = height();
    // Example for a window 568 wide: the tree spans 560 pixels from x = 4, the button sits at x =
    // 518, and the path field is 513 wide.
    if (tree_) tree_->setGeometry(4, 40, w - 8, h - 45);
    if (browse_) browse_->setGeometry(w - 50, 10, 48, buttonHeight_);
    if (path_) path_->setGeometry(5, 10, w - 55, pathHeight_);
}

void CMoxDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    Layout();
}

void CMoxDlg::paintEvent(QPaintEvent* e)
{
    // While minimized with an icon, draws it 32×32 centred; the +1 rounds odd leftovers toward the
    // right and bottom.
    if (isMinimized() && !icon_.isNull()) {
        QPainter p(this);
        const QSize size(32, 32);
        p.drawPixmap((width() - size.width() + 1) / 2, (height() - size.height() + 1) / 2, icon_.pixmap(size));
        return;
    }
    QDialog::paintEvent(e);
}

bool CMoxDlg::event(QEvent* e)
{
    // The data event is handled here and true is returned, so QDialog never sees it.
    if (e->type() == MoxDataEvent::EventType()) {
        OnMessageMoxData(static_cast<MoxDataEvent*>(e));
        return true;
    }
    return QDialog::event(e);
}

int CMoxDlg::OnMessageMoxData(MoxDataEvent* e)
{
    const MOX_MESSAGE_DATA* record = e->Record();
    // host_ is a QPointer, so once the host object is destroyed nothing is posted. A null record
    // still gets an event to the host but no signal.
    if (host_) QCoreApplication::postEvent(host_, new MoxDataEvent(0, record));
    if (record) emit moxData(*record);
    return 0;
}

void CMoxDlg::OnSelectGly()
{
    GUICResourceSwitcher resources(kMoxLibResources);
    const QString start = platform::ProfileGetString(kProfileSection, kProfileFolder);
    // An empty path means the chooser was cancelled; the remembered folder is then left as it was.
    const QString path = platform::ChooseOpenFile(nullptr, tr("Открыть"), start, QStringLiteral("Glylib Files (*.gly)"));
    if (path.isEmpty()) return;
    platform::ProfileWriteString(kProfileSection, kProfileFolder, QFileInfo(path).absolutePath());
    OpenLibrary(QFileInfo(path).absoluteFilePath());
}

void CMoxDlg::OpenLibrary(const QString& path)
{
    // The path field shows the path even when there is no tree; libraryOpened is emitted only
    // after a tree has been asked to open it.
    if (path_) path_->setText(path);
    if (!tree_) return;
    tree_->OpenLibrary(path);
    emit libraryOpened(path);
}

void CMoxDlg::OnClose()
{
    // Saved before hide, because RememberPlacement skips a window that is no longer visible;
    // clearing open_ keeps the destructor from saving again.
    RememberPlacement();
    delete tree_;
    tree_ = nullptr;
    open_ = false;
    delete browse_;
    browse_ = nullptr;
    delete path_;
    path_ = nullptr;
    hide();
}

void CMoxDlg::closeEvent(QCloseEvent* e)
{
    OnClose();
    // Accepting lets the window close after OnClose has torn the controls down.
    e->accept();
}
