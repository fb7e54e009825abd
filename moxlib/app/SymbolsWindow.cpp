/*
 * Builds the main window of the tool: the pick list on the left and, on the right, a larger sample
 * with its caption and a copy button, plus a File menu. The window creates the browser CMoxDlg and
 * connects to its hover and library signals. Start restores the geometry, shows the window, raises
 * the browser and opens a library. Picks arrive as WM_MOX_DATA events; event() passes them to
 * OnPick, which adds a row and redraws the sample through ShowSample. library_ changes only
 * through the browser's libraryOpened signal, which also stores the path in the profile and
 * refreshes the status bar.
 */
#include "moxlib/app/SymbolsWindow.h"

#include "moxlib/CGLYCore.h"
#include "moxlib/CMoxDlg.h"
#include "moxlib/CTreeGLY.h"
#include "moxlib/GLYEngine.h"
#include "moxlib/MoxIcons.h"
#include "moxlib/app/SymbolSheet.h"
#include "moxlib/app/SymbolsTool.h"
#include "platform/chooser.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace moxlib {
namespace {
// The profile section and its keys: the last library's path and the window geometry, saved as
// base64 text.
const char* const kSection = "zent-symbols";
const char* const kLastLibrary = "Библиотека";
const char* const kGeometry = "Окно";
} // namespace

SymbolsWindow::SymbolsWindow()
{
    setWindowTitle(tr("МОКС — библиотеки условных знаков"));
    setWindowIcon(MoxLibIcon());

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);

    // Columns: time of the pick, KindText of its kind, the code (right-aligned in OnPick) and the
    // record's text, with the last column taking the spare width.
    picks_ = new QTreeWidget(central);
    picks_->setObjectName(QStringLiteral("picks"));
    picks_->setColumnCount(4);
    picks_->setHeaderLabels({tr("Время"), tr("Вид"), tr("B_CODE"), tr("Текст")});
    picks_->setRootIsDecorated(false);
    picks_->setAlternatingRowColors(true);
    picks_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    picks_->header()->setStretchLastSection(true);
    layout->addWidget(picks_, 1);

    auto* side = new QVBoxLayout;
    caption_ = new QLabel(tr("Наведите мышь на знак в окне «МОКС» или выберите его из меню правой кнопки."), central);
    caption_->setWordWrap(true);
    // The caption has the sample's fixed width, so long wrapped captions cannot widen the side
    // column.
    caption_->setFixedWidth(kSampleWidth);
    picture_ = new QLabel(central);
    picture_->setFixedSize(kSampleWidth, kSampleHeight);
    picture_->setFrameShape(QFrame::StyledPanel);
    auto* copy = new QPushButton(tr("Копировать образец"), central);
    connect(copy, &QPushButton::clicked, this, [this] {
        // sample_ is null whenever ShowSample found no sign, so the button then leaves the
        // clipboard alone.
        if (!sample_.isNull()) QGuiApplication::clipboard()->setImage(sample_);
    });
    side->addWidget(picture_);
    side->addWidget(caption_);
    side->addWidget(copy);
    side->addStretch(1);
    layout->addLayout(side);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu(tr("&Файл"));
    QAction* open = file->addAction(tr("&Открыть библиотеку…"), this, &SymbolsWindow::ChooseLibrary);
    open->setShortcut(QKeySequence::Open);
    QAction* browser = file->addAction(tr("Окно «&МОКС»"), this, &SymbolsWindow::ShowBrowser);
    browser->setShortcut(QKeySequence(tr("Ctrl+M")));
    // Clearing the list leaves the current sample and caption as they are.
    file->addAction(tr("О&чистить список"), this, [this] { picks_->clear(); });
    file->addSeparator();
    file->addAction(tr("Экспорт в &QGIS…"), this, &SymbolsWindow::ExportToQgis);
    file->addSeparator();
    QAction* quit = file->addAction(tr("В&ыход"), this, &QWidget::close);
    quit->setShortcut(QKeySequence::Quit);

    // The browser has no Qt parent; this window owns it and deletes it in the destructor. Its
    // window is made later, by Create in ShowBrowser.
    browser_ = new CMoxDlg;
    connect(browser_, &CMoxDlg::signHovered, this,
            [this](int code) { ShowSample(code, tr("Знак %1 — под указателем").arg(code)); });
    // This is the only place library_ is set: calling OpenLibrary does not change it until the
    // browser reports the opened path.
    connect(browser_, &CMoxDlg::libraryOpened, this, [this](const QString& path) {
        library_ = path;
        platform::ProfileWriteString(kSection, kLastLibrary, path);
        UpdateStatus();
    });

    // The default question: any int, starting at 0. Returning false on cancel makes OnPick drop
    // the pick; tests replace this function to answer without a dialog.
    askCode = [this](int& code) {
        bool ok = false;
        code = QInputDialog::getInt(this, tr("Знак по B_CODE"), tr("B_CODE знака:"), 0, INT32_MIN, INT32_MAX, 1, &ok);
        return ok;
    };
    UpdateStatus();
}

SymbolsWindow::~SymbolsWindow()
{
    delete browser_;
}

QString SymbolsWindow::SampleLibrary()
{
    // The sample library ships in "symbols" beside the program.
    const QDir dir(QString::fromStdString(platform::ProgramFolder()) + QStringLiteral("symbols"));
    // Sorted by name, so the alphabetically first *.gly is taken; empty when the folder is missing
    // or holds none.
    const QStringList found = dir.entryList({QStringLiteral("*.gly")}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

QString SymbolsWindow::KindText(int kind)
{
    switch (kind) {
    case MOX_PICK_CODE: return QStringLiteral("0 · B_CODE");
    case MOX_PICK_TEXT: return tr("1 · Текст");
    case MOX_PICK_ALL: return tr("2 · Все данные");
    case MOX_PICK_BY_CODE: return tr("3 · Знак по B_CODE");
    // Kinds without a label show only their number.
    default: return QString::number(kind);
    }
}

void SymbolsWindow::Start(const QString& library)
{
    // The geometry saved by closeEvent; empty or unreadable data falls back to the default size
    // and position.
    const QByteArray geometry = QByteArray::fromBase64(platform::ProfileGetString(kSection, kGeometry).toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // The first time in the middle of the screen, placed before it is
        // shown, so that the browser opening over it knows where it is.
        resize(760, 420);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    ShowBrowser();
    QString path = library;
    // Fallback order: the given path, then the one in the profile, then the sample library. Any
    // path that is not an existing file falls through, so a mistyped argument also opens the
    // sample library.
    if (path.isEmpty()) path = platform::ProfileGetString(kSection, kLastLibrary);
    if (path.isEmpty() || !QFileInfo(path).isFile()) path = SampleLibrary();
    if (!path.isEmpty()) OpenLibrary(path);
}

void SymbolsWindow::ShowBrowser()
{
    if (!browser_->IsOpen()) {
        // The browser places itself as in any host: centred on this window
        // the first time, then where the user left it, always on a screen
        // with room for its title bar.
        browser_->Create(this);
        // A browser reopened after being closed loads the current library again.
        if (!library_.isEmpty()) browser_->OpenLibrary(library_);
    }
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
}

void SymbolsWindow::ChooseLibrary()
{
    // The file chooser starts in the current library's folder, or its own default when none is
    // open.
    const QString start = library_.isEmpty() ? QString() : QFileInfo(library_).absolutePath();
    const QString path = platform::ChooseOpenFile(this, tr("Открыть библиотеку знаков"), start,
                                                  tr("Библиотеки знаков (*.gly)"));
    if (!path.isEmpty()) OpenLibrary(path);
}

void SymbolsWindow::ExportToQgis()
{
    if (library_.isEmpty()) {
        platform::MessageBox(tr("Сначала откройте библиотеку знаков."), tr("Экспорт в QGIS"),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
        return;
    }
    const QFileInfo lib(library_);
    // Suggests an XML file beside the library with the same base name, e.g. /maps/топо.gly gives
    // /maps/топо.xml.
    const QString start = lib.dir().filePath(lib.completeBaseName() + QStringLiteral(".xml"));
    const QString xml = platform::ChooseSaveFile(this, tr("Экспорт в QGIS"), start,
                                                 tr("Библиотека стилей QGIS (*.xml)"), true);
    if (xml.isEmpty()) return;
    QString report, error;
    if (!ExportQgis(library_, xml, report, error)) {
        platform::MessageBox(tr("Библиотека стилей QGIS не записана:\n%1").arg(error), tr("Экспорт в QGIS"),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return;
    }
    platform::MessageBox(report + tr("\n\nВ QGIS: Параметры → Диспетчер стилей → Импорт/экспорт → Импорт."),
                         tr("Экспорт в QGIS"), platform::MB_OK | platform::MB_ICONINFORMATION, this);
}

void SymbolsWindow::OpenLibrary(const QString& path)
{
    ShowBrowser();
    // The absolute path is given to the browser, so a relative command-line path is resolved
    // against the current folder once.
    browser_->OpenLibrary(QFileInfo(path).absoluteFilePath());
}

void SymbolsWindow::UpdateStatus()
{
    statusBar()->showMessage(library_.isEmpty() ? tr("Библиотека не открыта")
                                                : tr("Библиотека: %1").arg(QDir::toNativeSeparators(library_)));
}

bool SymbolsWindow::event(QEvent* e)
{
    // The pick event is consumed even when it carries no record.
    if (e->type() == WM_MOX_DATA) {
        if (const MOX_MESSAGE_DATA* record = static_cast<MoxDataEvent*>(e)->Record()) OnPick(*record);
        return true;
    }
    return QMainWindow::event(e);
}

void SymbolsWindow::OnPick(const MOX_MESSAGE_DATA& record)
{
    int code = record.code;
    // «Знак по B_CODE» names no sign: the code is asked for first, and a
    // cancelled question picks nothing.
    if (record.kind == MOX_PICK_BY_CODE && (!askCode || !askCode(code))) return;
    // Parented to the list, the row is appended at the end, and scrollToItem keeps the newest pick
    // visible.
    auto* row = new QTreeWidgetItem(picks_);
    row->setText(0, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    row->setText(1, KindText(record.kind));
    row->setText(2, QString::number(code));
    row->setText(3, record.text);
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    picks_->scrollToItem(row);
    ShowSample(code, tr("Знак %1 — выбран").arg(code));
}

void SymbolsWindow::ShowSample(int code, const QString& caption)
{
    // The library is read afresh from the engine's current file on each call; an empty symbol type
    // means the code is not in it.
    CGLYCore core(EngineFileName());
    if (core.GetSymbolType(code).empty()) {
        caption_->setText(tr("Знака с B_CODE %1 нет в библиотеке").arg(code));
        sample_ = QImage();
        picture_->clear();
        return;
    }
    // Always the fixed sample size, whatever the browser shows.
    sample_ = RenderSign(code, QSize(kSampleWidth, kSampleHeight));
    picture_->setPixmap(QPixmap::fromImage(sample_));
    caption_->setText(caption);
}

void SymbolsWindow::closeEvent(QCloseEvent* e)
{
    // The geometry is written before the browser is closed; the browser closes together with this
    // window.
    platform::ProfileWriteString(kSection, kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    if (browser_->IsOpen()) browser_->close();
    e->accept();
}

} // namespace moxlib
