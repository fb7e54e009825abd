#include "converter/ui/Zent6ToShapeDlg.h"

#include "HelpApp/ContextHelp.h"
#include "components/ledgra/FieldsDlg.h"
#include "components/vexor/KVStoSHP.h"
#include "converter/core/palette.h"
#include "converter/ui/Pictures.h"
#include "converter/ui/preview.h"
#include "platform/chooser.h"
#include "platform/msgbox.h"
#include "platform/uithread.h"
#include "tessel/support/Logger.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <exception>
#include <thread>

using namespace zent6;

namespace {

// Paths travel through the core as native byte strings.
std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString FromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

const char* const kErrorCaption = "Ошибка!";

// Controls that feed a run: disabled while it runs.
const int kRunInputControls[] = {
    IDC_DB_SELECT,   IDC_KVS_LIST, IDC_SHEET_LIST,     IDC_PALETTE_SELECT, IDC_POINT_SELECT, IDC_LINE_SELECT,
    IDC_MODE_ADD,    IDC_MODE_OVERWRITE, IDC_CHANGE_FIELDS, IDC_POINT_CLEAR, IDC_LINE_CLEAR,
};

} // namespace

// ------------------------------------------------------------------ run bridge

// What the run asks of the window, handed over to the UI thread. Boxes go
// through platform::MessageBox, which itself waits for the UI thread.
class CZent6ToShapeDlg::DialogRunUi : public RunUi {
public:
    explicit DialogRunUi(CZent6ToShapeDlg& dlg) : dlg_(dlg) {}

    void Message(const std::string& text, const std::string& caption, bool stopIcon) override
    {
        const QString title = caption.empty() ? platform::AppTitle() : QString::fromStdString(caption);
        platform::MessageBox(QString::fromStdString(text), title,
                             platform::MB_OK | (stopIcon ? platform::MB_ICONSTOP : 0u), &dlg_);
    }

    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        return platform::MessageBox(QString::fromStdString(text), QString::fromStdString(caption), platform::MB_YESNO,
                                    &dlg_) == platform::IDYES;
    }

    // Range and positions are posted: the worker does not wait for the bar.
    // Posted calls keep their order, also with the blocking ones below.
    void ProgressRange(int lower, int upper) override
    {
        lastPos_ = -1;
        QPointer<QProgressBar> bar = dlg_.progress;
        platform::PostToUiThread(bar, [bar, lower, upper] {
            if (bar) bar->setRange(lower, upper);
        });
    }

    void ProgressPos(int pos) override
    {
        if (pos == lastPos_) return;
        lastPos_ = pos;
        QPointer<QProgressBar> bar = dlg_.progress;
        platform::PostToUiThread(bar, [bar, pos] {
            if (bar) bar->setValue(pos);
        });
    }

    void ProgressShow(bool visible) override
    {
        platform::RunOnUiThreadBlocking([this, visible] { dlg_.progress->setVisible(visible); });
    }

    bool CanContinue() override { return dlg_.CanContinue(); }
    platform::ManualResetEvent& CancelEvent() override { return *dlg_.CancelEvent(); }

    void EnableControls(bool enable) override
    {
        platform::RunOnUiThreadBlocking([this, enable] { dlg_.EnableAll(enable); });
    }

    // A file cut short or gone does not stop the run; it goes to the log.
    void Warning(const std::string& text) override { GUIC_LOG.Trace(text.c_str()); }

private:
    CZent6ToShapeDlg& dlg_;
    int lastPos_ = -1;
};

// ------------------------------------------------------------------ the dialog

CZent6ToShapeDlg::CZent6ToShapeDlg(QWidget* parent)
    : CProResize(MainDialogTemplate(), parent, true, true), icon(ProgramIcon())
{
    ZentSetHelpId(this, IDD_ZENT6TOSHAPE_DIALOG);
    DoDataExchange();

    auto onClick = [this](int id, void (CZent6ToShapeDlg::*handler)()) {
        if (auto* b = Control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(IDC_DB_SELECT, &CZent6ToShapeDlg::OnFolderSelect);
    onClick(IDC_PALETTE_SELECT, &CZent6ToShapeDlg::OnPaletteSelect);
    onClick(IDC_POINT_SELECT, &CZent6ToShapeDlg::OnShapeSelect);
    onClick(IDC_LINE_SELECT, &CZent6ToShapeDlg::OnShapeSelect2);
    onClick(IDC_CHANGE_FIELDS, &CZent6ToShapeDlg::OnChangeAtr);
    onClick(IDC_POINT_CLEAR, &CZent6ToShapeDlg::OnDeleteStringFilePoint);
    onClick(IDC_LINE_CLEAR, &CZent6ToShapeDlg::OnDeleteStringFileLine);
    onClick(IDC_MODE_ADD, &CZent6ToShapeDlg::OnRadioAddSelect);
    onClick(IDC_MODE_OVERWRITE, &CZent6ToShapeDlg::OnRadioAddSelect);
    onClick(IDC_EXECUTE, &CZent6ToShapeDlg::OnExecute);
    previewButton = AttachPreviewButton(this, sheetList, executeButton);
    connect(previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    // Only a choice of the user counts as a selection change, not the
    // filling of the list.
    connect(kvsList, &QComboBox::activated, this, [this] { OnCVSSelect(); });
    // Button 2 reaches OnClose through OnCancel (the base connects it).
}

CZent6ToShapeDlg::~CZent6ToShapeDlg()
{
    Terminate();
    // A job that Terminate() had to abandon still uses our members: let it
    // see the cancel request and return before they go.
    NeedCancel();
    while (runningJobs_.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void CZent6ToShapeDlg::DoDataExchange()
{
    dbPath = Control<QLineEdit>(IDC_DB_PATH);
    kvsList = Control<QComboBox>(IDC_KVS_LIST);
    sheetList = Control<QComboBox>(IDC_SHEET_LIST);
    palettePath = Control<QLineEdit>(IDC_PALETTE_PATH);
    shapeButton = Control<QPushButton>(IDC_POINT_SELECT);
    pointPath = Control<QLineEdit>(IDC_POINT_PATH);
    shapeButton2 = Control<QPushButton>(IDC_LINE_SELECT);
    linePath = Control<QLineEdit>(IDC_LINE_PATH);
    fieldsButton = Control<QPushButton>(IDC_CHANGE_FIELDS);
    pointClear = Control<QPushButton>(IDC_POINT_CLEAR);
    lineClear = Control<QPushButton>(IDC_LINE_CLEAR);
    encodingList = Control<QComboBox>(IDC_ENCODING);
    executeButton = Control<QPushButton>(IDC_EXECUTE);
    progress = Control<QProgressBar>(IDC_PROGRESS);
}

void CZent6ToShapeDlg::UpdateData(bool save)
{
    if (save)
        mode = tessel::RadioIndex(this, IDC_MODE_ADD);
    else
        tessel::SetRadioIndex(this, IDC_MODE_ADD, mode);
}

bool CZent6ToShapeDlg::OnInitDialog()
{
    CProResize::OnInitDialog();
    UpdateData(false);

    setWindowIcon(icon);

    for (const ResizeEntry& e : MainDialogResizeEntries())
        AddArea(e.id, e.flags, CR_Coff{}, CR_Coff{});
    Recalculate();

    const QIcon cross = CrossIcon();
    for (QPushButton* b : {pointClear, lineClear}) {
        b->setIcon(cross);
        b->setIconSize(QSize(kCrossSize, kCrossSize));
    }

    palettePath->setText(FromNative(DefaultPalettePath()));
    fieldsButton->setEnabled(false);

    encodingList->addItem(QStringLiteral("DOS"));
    encodingList->addItem(QStringLiteral("Windows"));
    encodingList->model()->sort(0);
    encodingList->setCurrentIndex(encodingList->findText(QStringLiteral("DOS")));

    progress->setRange(0, 1000);
    progress->setValue(0);
    progress->hide();
    return true;
}

void CZent6ToShapeDlg::FillWindowMenu(QMenu& menu)
{
    QAction* preview = menu.addAction(QStringLiteral("Просмотр"));
    connect(preview, &QAction::triggered, this, [this] { OnPreview(); });
    menu.addSeparator();
    QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
    about->setData(IDM_ABOUTBOX);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

void CZent6ToShapeDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    FillWindowMenu(menu);
    menu.exec(event->globalPos());
}

void CZent6ToShapeDlg::OnSysCommand(unsigned id, qintptr)
{
    if ((id & 0xFFF0) != IDM_ABOUTBOX) return;
    if (aboutRunner_) {
        aboutRunner_(this);
        return;
    }
    CAboutDlg about(this);
    about.DoModal();
}

// ------------------------------------------------------------ shapefile names

std::string CZent6ToShapeDlg::GetPathShape() const { return ShapeFolder(Native(pointPath->text())); }
std::string CZent6ToShapeDlg::GetNameShape() const { return ShapeName(Native(pointPath->text())); }
std::string CZent6ToShapeDlg::GetPathShape2() const { return ShapeFolder(Native(linePath->text())); }
std::string CZent6ToShapeDlg::GetNameShape2() const { return ShapeName(Native(linePath->text())); }

void CZent6ToShapeDlg::RefreshShapeNames()
{
    pointFolder = GetPathShape();
    pointName = GetNameShape();
    lineFolder = GetPathShape2();
    lineName = GetNameShape2();
}

// ------------------------------------------------------------------ handlers

void CZent6ToShapeDlg::ShowError(const QString& text, const char* caption)
{
    platform::MessageBox(text, QString::fromUtf8(caption), platform::MB_OK | platform::MB_ICONSTOP, this);
}

void CZent6ToShapeDlg::OnFolderSelect()
{
    UpdateData(true);
    const QString folder = platform::ChooseFolder(this, QStringLiteral("Выбор БД ЗЕНТ 6"), dbPath->text());
    if (folder.isEmpty()) return;
    dbPath->setText(folder);
    UpdateData(true);

    kvsList->clear();
    sheetList->clear();
    catalogue.Clear();
    if (!IsDatabaseFolder(Native(folder))) {
        platform::MessageBox(QString::fromStdString(NotDatabaseText()), QString::fromStdString(CatalogueErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return;
    }
    if (OnShowCVS() == 1)
        OnShowList();
    else
        sheetList->clear();
}

int CZent6ToShapeDlg::OnShowCVS()
{
    const bool loaded = catalogue.LoadKvs(Native(dbPath->text()));
    kvsList->clear();
    if (!loaded) {
        platform::MessageBox(QString::fromStdString(catalogue.errorText()), QString::fromStdString(CatalogueErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return 0;
    }
    for (const std::string& label : catalogue.kvsLabels())
        kvsList->addItem(QString::fromStdString(label));
    kvsList->setCurrentIndex(kvsList->count() > 0 ? 0 : -1);
    return 1;
}

int CZent6ToShapeDlg::OnShowList()
{
    sheetList->clear();
    const bool listed = catalogue.LoadSheets(Native(dbPath->text()));
    if (!listed && catalogue.sheetList().empty()) {
        platform::MessageBox(QString::fromStdString(catalogue.errorText()), QString::fromStdString(CatalogueErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        sheetList->clear();
        return 0;
    }
    FillSheetList();
    return listed ? 1 : 0;
}

void CZent6ToShapeDlg::FillSheetList()
{
    sheetList->clear();
    for (const std::string& label : catalogue.sheetList())
        sheetList->addItem(QString::fromStdString(label));
    sheetList->setCurrentIndex(sheetList->count() > 0 ? 0 : -1);
}

void CZent6ToShapeDlg::OnCVSSelect()
{
    if (kvsList->count() == 0) return;
    catalogue.SelectKvs(kvsList->currentIndex());
    FillSheetList();
}

void CZent6ToShapeDlg::OnPaletteSelect()
{
    // Start in the folder of the palette shown, with the default name.
    QString start = QFileInfo(palettePath->text()).path();
    start = start.isEmpty() ? QString::fromUtf8(kDefaultPaletteName)
                            : start + QLatin1Char('/') + QString::fromUtf8(kDefaultPaletteName);
    const QString path = platform::ChooseOpenFile(this, QStringLiteral("Открыть"), start,
                                                  QStringLiteral("Файлы Палитры (*.pal);;Все файлы (*.*)"));
    if (path.isEmpty()) return;
    palettePath->setText(path);
    if (!HasPaletteExtension(Native(path)))
        platform::MessageBox(QString::fromStdString(NotPaletteText()), QString::fromStdString(PaletteErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
}

void CZent6ToShapeDlg::SetShapeTarget(QLineEdit* field)
{
    UpdateData(true);
    // The file need not exist: a new shapefile can be named. The name is the
    // text without its last four characters, so a name typed without a
    // three-letter extension ("roads", "roads.v2") gets ".shp"; otherwise
    // "roads.v2" would write "road.shp".
    // No initial name; the chooser opens in the folder of the current target.
    const QString start = field->text().isEmpty() ? QString() : QFileInfo(field->text()).path();
    QString path = platform::ChooseSaveFile(this, QStringLiteral("Открыть"), start,
                                            QStringLiteral("Shape файлы (*.shp);;Все файлы (*.*)"), false);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().size() != 3) path += QStringLiteral(".shp");
    field->setText(path);
    fieldsButton->setEnabled(true);

    const std::string folder = ShapeFolder(Native(path));
    const std::string title = Native(QFileInfo(path).completeBaseName());
    const kvsObjType type = KVStoSHP::GetTypeSHP(folder, title);
    auto* add = Control<QRadioButton>(IDC_MODE_ADD);
    if (static_cast<int>(type) == 5) {  // polygons can only be overwritten
        mode = 1;
        add->setEnabled(false);
    } else {
        add->setEnabled(true);
    }
    UpdateData(false);
}

void CZent6ToShapeDlg::OnShapeSelect() { SetShapeTarget(pointPath); }
void CZent6ToShapeDlg::OnShapeSelect2() { SetShapeTarget(linePath); }

void CZent6ToShapeDlg::OnDeleteStringFilePoint() { pointPath->clear(); }
void CZent6ToShapeDlg::OnDeleteStringFileLine() { linePath->clear(); }
void CZent6ToShapeDlg::OnRadioAddSelect() { UpdateData(true); }

namespace {
// Help number of the field dialog (page "Zent6ToShape_02000.HTML").
constexpr unsigned kFieldsDialogHelpId = 2000;
} // namespace

int CZent6ToShapeDlg::RunFieldsDialog(FieldSet& set, const QString& title)
{
    set.BeginEdit();
    int result;
    if (fieldsDialogRunner_) {
        result = fieldsDialogRunner_(set.Sources(), &set.chosen(), title, this);
    } else {
        CFieldsDlg dlg(2, set.Sources(), &set.chosen(), this);
        // F1 in the field dialog opens its own help page.
        ZentSetHelpId(&dlg, kFieldsDialogHelpId);
        dlg.SetTitle(title, 1);
        result = dlg.DoModal();
    }
    set.EndEdit(result);
    return result;
}

void CZent6ToShapeDlg::OnChangeAtr()
{
    UpdateData(true);
    RefreshShapeNames();
    pointFields.Prepare(pointFolder, pointName, mode, fieldTable);
    lineFields.Prepare(lineFolder, lineName, mode, fieldTable);
    if (!pointFolder.empty()) RunFieldsDialog(pointFields, QString::fromStdString(pointFields.DialogTitle()));
    if (!lineFolder.empty()) RunFieldsDialog(lineFields, QString::fromStdString(lineFields.DialogTitle()));
}

void CZent6ToShapeDlg::EnableAll(bool enable)
{
    for (int id : kRunInputControls)
        if (QWidget* w = Control(id)) w->setEnabled(enable);
    executeButton->setText(enable ? QStringLiteral("Расчёт") : QStringLiteral("Остановить"));
}

int CZent6ToShapeDlg::ValidateAll()
{
    RefreshShapeNames();
    const QString db = dbPath->text();
    if (db.isEmpty()) {
        ShowError(QStringLiteral("Не выбрана БД ЗЕНТ 6"), kErrorCaption);
        return 0;
    }
    if (!IsDatabaseFolder(Native(db))) {
        ShowError(QStringLiteral("Выбранная БД не является БД ЗЕНТ 6"), kErrorCaption);
        return 0;
    }
    if (kvsList->count() == 0) {
        ShowError(QStringLiteral("Отсутствуют КВС"), kErrorCaption);
        return 0;
    }
    if (sheetList->count() <= 1) {
        ShowError(QStringLiteral("Отсутствуют листы"), kErrorCaption);
        return 0;
    }
    if (!HasPaletteExtension(Native(palettePath->text()))) {
        platform::MessageBox(QString::fromStdString(NotPaletteText()), QString::fromStdString(PaletteErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return 0;
    }
    const QString points = pointPath->text();
    const QString lines = linePath->text();
    if (points.isEmpty() && lines.isEmpty()) {
        ShowError(QStringLiteral("Не выбран ни один Shape "), kErrorCaption);
        return 0;
    }
    // Two texts that differ only in the extension name the same shapefile:
    // the point pass would overwrite the lines.
    if (points == lines || (pointFolder == lineFolder && pointName == lineName)) {
        ShowError(QStringLiteral("Выбран один и тот же Shape в качестве точечного и линейного"), kErrorCaption);
        return 0;
    }
    const std::string fields = CheckFieldSets(pointFields, Native(points), lineFields, Native(lines));
    if (!fields.empty()) {
        platform::MessageBox(QString::fromStdString(fields), QString::fromStdString(FieldCheckCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return 0;
    }
    return 1;
}

void CZent6ToShapeDlg::OnExecute()
{
    UpdateData(true);
    if (InProcess()) {
        OnCancelButton(this);
        return;
    }
    if (ValidateAll() == 1) Execute();
}

void CZent6ToShapeDlg::OnPreview()
{
    // The same checks as before a run, as far as the objects are concerned.
    const QString db = dbPath->text();
    if (db.isEmpty()) {
        ShowError(QStringLiteral("Не выбрана БД ЗЕНТ 6"), kErrorCaption);
        return;
    }
    if (!IsDatabaseFolder(Native(db))) {
        ShowError(QStringLiteral("Выбранная БД не является БД ЗЕНТ 6"), kErrorCaption);
        return;
    }
    if (kvsList->count() == 0) {
        ShowError(QStringLiteral("Отсутствуют КВС"), kErrorCaption);
        return;
    }
    if (sheetList->count() <= 1) {
        ShowError(QStringLiteral("Отсутствуют листы"), kErrorCaption);
        return;
    }
    const int k = kvsList->currentIndex();
    PreviewRequest request;
    request.title = kvsList->currentText() + QStringLiteral(" — ") + sheetList->currentText();
    for (const SheetEntry& sheet : catalogue.SheetsForRun(k, sheetList->currentIndex()))
        request.files.push_back(catalogue.ObjectFilePath(k, sheet.index));
    request.palettePath = Native(palettePath->text());
    auto* window = new CPreviewWindow(request, this);
    window->show();
}

void CZent6ToShapeDlg::OnClose()
{
    if (CanCloseWindow(this)) {
        Terminate();
        EndDialog(IDCANCEL);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QGuiApplication::restoreOverrideCursor();
}

// ------------------------------------------------------------------ the run

RunInputs CZent6ToShapeDlg::TakeRunInputs()
{
    RunInputs in;
    in.encoding = encodingList->currentIndex();
    in.pointPath = Native(pointPath->text());
    in.linePath = Native(linePath->text());
    in.mode = tessel::RadioIndex(this, IDC_MODE_ADD);
    const int k = kvsList->currentIndex();
    const int p = sheetList->currentIndex();
    if (k >= 0 && k < static_cast<int>(kvsNumbers().size())) in.kvsNumber = kvsNumbers()[static_cast<size_t>(k)];
    in.allSheets = p == 0;
    in.sheets = catalogue.SheetsForRun(k, p);
    in.palettePath = Native(palettePath->text());
    in.dbFolder = Native(dbPath->text());
    return in;
}

void CZent6ToShapeDlg::ProcessExecute()
{
    ++runningJobs_;
    DialogRunUi ui(*this);
    RunInputs inputs;
    // Disabling the controls and reading them is one step on the UI thread,
    // so nothing can change in between.
    platform::RunOnUiThreadBlocking([&] {
        EnableAll(false);
        inputs = TakeRunInputs();
    });
    // Nothing may leave the worker thread as an exception (it would end the
    // program): the run's files are whole whatever happened, so a report
    // and a usable window are what is left to do.
    try {
        lastSummary = run.Execute(inputs, pointFields, lineFields, ui);
    } catch (const std::exception& e) {
        ui.Message(std::string(std::string("Внутренняя ошибка: ") + e.what() +
                                        "\nФайлы Shape остались прежними."),
                   std::string("Ошибка"), true);
        lastSummary.end = RunSummary::End::Failed;
        ui.EnableControls(true);
        ui.ProgressShow(false);
    } catch (...) {
        ui.Message(std::string("Внутренняя ошибка.\nФайлы Shape остались прежними."),
                   std::string("Ошибка"), true);
        lastSummary.end = RunSummary::End::Failed;
        ui.EnableControls(true);
        ui.ProgressShow(false);
    }
    --runningJobs_;
}

// ------------------------------------------------------------------ About box

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    tessel::BuildDialog(this, AboutDialogTemplate());
    ZentSetHelpId(this, IDD_ABOUTBOX);
    if (auto* picture = tessel::FindControl<QLabel>(this, IDC_ABOUT_ICON)) {
        picture->setPixmap(ProgramPicture(32));
        picture->setAlignment(Qt::AlignCenter);
    }
    if (auto* ok = tessel::FindControl<QPushButton>(this, IDC_ABOUT_OK)) {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}
