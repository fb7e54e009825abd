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
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// The module's own resources are current while its dialogs are built.
constexpr platform::ResourceModule kMoxLibResources = "MoxLib";

// Template 4000: the browser, its controls made in OnInitDialog. Template
// 4001: the borderless sample preview.
const tessel::DialogTemplate kBrowserTemplate{CMoxDlg::IDD, "МОКС", 186, 94, "MS Sans Serif", 8,
                                              tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, {}};
const tessel::DialogTemplate kPreviewTemplate{CMoxDlg::IDD_PREVIEW, "", 186, 95, "MS Sans Serif", 8, 0, {}};
const tessel::DialogTemplateRegistrar kBrowserRegistered(kBrowserTemplate);
const tessel::DialogTemplateRegistrar kPreviewRegistered(kPreviewTemplate);

const char* const kProfileSection = "МОКС";
const char* const kProfileFolder = "Папка библиотек";

} // namespace

CMoxDlg::CMoxDlg()
{
    GUICResourceSwitcher resources(kMoxLibResources);
    // Icon 4012 belongs to the hosts' resources; the module has none of its
    // own, so the window shows its host's icon.
}

CMoxDlg::~CMoxDlg()
{
    delete tree_;
    tree_ = nullptr;
}

bool CMoxDlg::Create(QWidget* host)
{
    GUICResourceSwitcher resources(kMoxLibResources);
    host_ = host;
    setParent(host, Qt::Dialog);
    setModal(false);
    tessel::BuildDialog(this, kBrowserTemplate);
    if (!OnInitDialog()) return false;
    show();
    return true;
}

void CMoxDlg::SetWindowMessage(QObject* host) { host_ = host; }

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

    delete tree_;
    tree_ = new CTreeGLY(this);
    tessel::SetControlId(tree_, IDC_TREE);
    tree_->setGeometry(10, 10, 190, 390);
    tree_->show();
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
    move(100, 100);
    resize(300, 600);
    open_ = true;
    __GetKeyvaObj()->SetZentFont(this, 1);
    Layout();
    return true;
}

void CMoxDlg::Layout()
{
    const int w = width(), h = height();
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
    if (e->type() == MoxDataEvent::EventType()) {
        OnMessageMoxData(static_cast<MoxDataEvent*>(e));
        return true;
    }
    return QDialog::event(e);
}

int CMoxDlg::OnMessageMoxData(MoxDataEvent* e)
{
    const MOX_MESSAGE_DATA* record = e->Record();
    if (host_) QCoreApplication::postEvent(host_, new MoxDataEvent(0, record));
    if (record) emit moxData(*record);
    return 0;
}

void CMoxDlg::OnSelectGly()
{
    GUICResourceSwitcher resources(kMoxLibResources);
    const QString start = platform::ProfileGetString(kProfileSection, kProfileFolder);
    const QString path = platform::ChooseOpenFile(nullptr, tr("Открыть"), start, QStringLiteral("Glylib Files (*.gly)"));
    if (path.isEmpty()) return;
    platform::ProfileWriteString(kProfileSection, kProfileFolder, QFileInfo(path).absolutePath());
    OpenLibrary(QFileInfo(path).absoluteFilePath());
}

void CMoxDlg::OpenLibrary(const QString& path)
{
    if (path_) path_->setText(path);
    if (!tree_) return;
    tree_->OpenLibrary(path);
    emit libraryOpened(path);
}

void CMoxDlg::OnClose()
{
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
    e->accept();
}
