#include "converter/ui/Zent6ToShapeDlg.h"

#include "HelpApp/ContextHelp.h"
#include "components/ledgra/FieldsDlg.h"
#include "components/vexor/KVStoSHP.h"
#include "converter/core/palette.h"
#include "converter/core/sheetframes.h"
#include "converter/ui/Pictures.h"
#include "converter/ui/SrsDlg.h"
#include "converter/core/srs.h"
#include "converter/ui/preview.h"
#include "platform/chooser.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/uithread.h"
#include "tessel/support/Logger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QActionGroup>
#include <QMenu>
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

// The kinds of choosers, each opening in the folder last used for it.
const char kChooseDatabase[] = "Database";
const char kChoosePalette[] = "Palette";
const char kChooseShape[] = "Shape";

// Controls that feed a run: disabled while it runs.
const int kRunInputControls[] = {
    IDC_DB_SELECT,   IDC_KVS_LIST, IDC_SHEET_LIST,     IDC_PALETTE_SELECT, IDC_POINT_SELECT, IDC_LINE_SELECT,
    IDC_MODE_ADD,    IDC_MODE_OVERWRITE, IDC_CHANGE_FIELDS, IDC_POINT_CLEAR, IDC_LINE_CLEAR,
    // The encoding too: the run took it at its start, and a list that can
    // still be changed would say something the files do not hold.
    IDC_ENCODING,
    // So are the choices for the GIS.
    IDC_SRS_CHANGE, IDC_AXES, IDC_STYLE, IDC_SUGGEST_APPLY, IDC_FRAMES,
};

// The axis orders as the database stores them; index 1 swaps on writing.
const char* const kAxisOrders[] = {"первая координата — восток (E)", "первая координата — север (N)"};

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
    bool AskYesNoDefaultNo(const std::string& text, const std::string& caption) override
    {
        return platform::MessageBox(QString::fromStdString(text), QString::fromStdString(caption),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                                    &dlg_) == platform::IDYES;
    }

    // Range, position, visibility and text only change the state the
    // window's progress timer shows: the worker never waits for the bar, and
    // a run of 300,000 objects does not repaint the window 300,000 times.
    void ProgressRange(int lower, int upper) override
    {
        std::lock_guard lock(dlg_.progressMutex_);
        dlg_.progressState_.lower = lower;
        dlg_.progressState_.upper = upper;
        dlg_.progressState_.dirty = true;
    }

    void ProgressPos(int pos) override
    {
        std::lock_guard lock(dlg_.progressMutex_);
        if (dlg_.progressState_.pos == pos) return;
        dlg_.progressState_.pos = pos;
        dlg_.progressState_.dirty = true;
    }

    void ProgressShow(bool visible) override
    {
        std::lock_guard lock(dlg_.progressMutex_);
        dlg_.progressState_.visible = visible;
        dlg_.progressState_.dirty = true;
    }

    void ProgressText(const std::string& text) override
    {
        std::lock_guard lock(dlg_.progressMutex_);
        dlg_.progressState_.text = QString::fromStdString(text);
        if (dlg_.progressState_.texts.size() < 10000) dlg_.progressState_.texts.push_back(dlg_.progressState_.text);
        dlg_.progressState_.dirty = true;
    }

    bool CanContinue() override { return dlg_.CanContinue(); }
    platform::ManualResetEvent& CancelEvent() override { return *dlg_.CancelEvent(); }

    void EnableControls(bool enable) override
    {
        platform::RunOnUiThreadBlocking([this, enable] { dlg_.EnableAll(enable); });
    }

    // A file cut short or gone does not stop the run; it goes to the log,
    // and after the run one message gives their count and the first of them.
    void Warning(const std::string& text) override { GUIC_LOG.Trace(text.c_str()); }

private:
    CZent6ToShapeDlg& dlg_;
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
    onClick(IDC_SRS_CHANGE, &CZent6ToShapeDlg::OnChooseSrs);
    connect(axesList, &QComboBox::activated, this, [this](int index) { SetSwapXY(index == 1); });
    connect(styleCheck, &QAbstractButton::clicked, this, [this](bool on) { SetWriteStyle(on); });
    onClick(IDC_SUGGEST_APPLY, &CZent6ToShapeDlg::OnApplySuggestion);
    connect(framesCheck, &QAbstractButton::clicked, this, [this](bool on) { SetWriteFrames(on); });
    QPushButton* previewButton = AttachPreviewButton(this, sheetList, executeButton);
    connect(previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
    // Tab goes through the window as a person reads it: the database, the
    // left column (КВС entry, sheet, preview), the palette, each target with
    // its buttons, the fields, the mode and the encoding, then the buttons.
    std::vector<QWidget*> order;
    for (int id : {IDC_DB_PATH, IDC_DB_SELECT, IDC_KVS_LIST, IDC_SHEET_LIST})
        if (QWidget* w = Control(id)) order.push_back(w);
    order.push_back(previewButton);
    for (int id : {IDC_PALETTE_SELECT, IDC_PALETTE_PATH, IDC_SRS_NAME, IDC_SRS_CHANGE, IDC_AXES, IDC_STYLE,
                   IDC_SUGGEST_TEXT, IDC_SUGGEST_APPLY, IDC_FRAMES, IDC_POINT_PATH, IDC_POINT_SELECT, IDC_POINT_CLEAR,
                   IDC_LINE_PATH, IDC_LINE_SELECT, IDC_LINE_CLEAR, IDC_CHANGE_FIELDS, IDC_MODE_ADD, IDC_MODE_OVERWRITE,
                   IDC_ENCODING, IDC_EXECUTE, IDC_CLOSE})
        if (QWidget* w = Control(id)) order.push_back(w);
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // The path fields show what the "•••" buttons chose and take no typing:
    // they look so (the window's own colour behind the text), and keep the
    // focus for copying.
    for (QLineEdit* field : {dbPath, palettePath, pointPath, linePath, srsName, suggestText}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        field->setPalette(palette);
        field->setToolTip(QStringLiteral("Выбирается кнопкой «•••» рядом"));
    }
    // Only a choice of the user counts as a selection change, not the
    // filling of the list.
    connect(kvsList, &QComboBox::activated, this, [this] { OnCVSSelect(); });
    // The summary of the last run stays until the next change of an input.
    for (QComboBox* list : {kvsList, sheetList, encodingList})
        connect(list, &QComboBox::activated, this, [this] { HideRunEnd(); });
    for (QLineEdit* field : {dbPath, palettePath, pointPath, linePath})
        connect(field, &QLineEdit::textChanged, this, [this] { HideRunEnd(); });
    for (int id : {IDC_MODE_ADD, IDC_MODE_OVERWRITE})
        if (auto* b = Control<QAbstractButton>(id)) connect(b, &QAbstractButton::clicked, this, [this] { HideRunEnd(); });
    // Context help opens the page of the window at the section about the
    // control asked about.
    struct Section {
        std::vector<int> ids;
        const char* anchor;
    };
    const Section sections[] = {
        {{IDC_DB_FRAME, IDC_DB_LABEL, IDC_DB_PATH, IDC_DB_SELECT, IDC_KVS_LABEL, IDC_KVS_LIST, IDC_SHEET_LABEL,
          IDC_SHEET_LIST},
         "database"},
        {{IDC_PALETTE_SELECT, IDC_PALETTE_LABEL, IDC_PALETTE_PATH}, "palette"},
        {{IDC_GIS_FRAME, IDC_SRS_LABEL, IDC_SRS_NAME, IDC_SRS_CHANGE, IDC_AXES_LABEL, IDC_AXES, IDC_STYLE,
          IDC_SUGGEST_LABEL, IDC_SUGGEST_TEXT, IDC_SUGGEST_APPLY, IDC_FRAMES},
         "gis"},
        {{IDC_POINT_LABEL, IDC_POINT_PATH, IDC_POINT_SELECT, IDC_POINT_CLEAR, IDC_LINE_LABEL, IDC_LINE_PATH,
          IDC_LINE_SELECT, IDC_LINE_CLEAR},
         "targets"},
        {{IDC_CHANGE_FIELDS}, "fields"},
        {{IDC_MODE_FRAME, IDC_MODE_ADD, IDC_MODE_OVERWRITE}, "mode"},
        {{IDC_ENCODING_LABEL, IDC_ENCODING}, "encoding"},
        {{IDC_EXECUTE, IDC_PROGRESS, IDC_CLOSE}, "run"},
    };
    for (const auto& [ids, anchor] : sections)
        for (int id : ids)
            if (QWidget* w = Control(id)) ZentSetHelpAnchor(w, QString::fromLatin1(anchor));
    ZentSetHelpAnchor(previewButton, QStringLiteral("preview"));
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ApplyProgress(); });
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
    srsName = Control<QLineEdit>(IDC_SRS_NAME);
    axesList = Control<QComboBox>(IDC_AXES);
    styleCheck = Control<QCheckBox>(IDC_STYLE);
    suggestText = Control<QLineEdit>(IDC_SUGGEST_TEXT);
    suggestApply = Control<QPushButton>(IDC_SUGGEST_APPLY);
    framesCheck = Control<QCheckBox>(IDC_FRAMES);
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
        AddArea(e.id, e.flags, e.move, e.size);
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
    progress->setTextVisible(true);
    progress->hide();

    for (const char* order : kAxisOrders) axesList->addItem(QString::fromUtf8(order));
    LoadGisOptions();
    ShowGisOptions();
    RestoreInputs();
    // The window starts at its first field, as the tab order does; not on
    // a button that Enter would press.
    dbPath->setFocus(Qt::OtherFocusReason);
    return true;
}

void CZent6ToShapeDlg::FillWindowMenu(QMenu& menu)
{
    QAction* preview = menu.addAction(QStringLiteral("Просмотр"));
    preview->setObjectName(QStringLiteral("previewAction"));
    connect(preview, &QAction::triggered, this, [this] { OnPreview(); });
    menu.addSeparator();
    // The choices for the GIS that opens the shapefiles; each item says the
    // current state, so the menu itself shows what the next run writes.
    QAction* srs = menu.addAction(QStringLiteral("Система координат: ") + zent6_ui::SrsDisplayName(srsDefinition_) +
                                  QStringLiteral("…"));
    srs->setObjectName(QStringLiteral("srsAction"));
    connect(srs, &QAction::triggered, this, [this] { OnChooseSrs(); });
    QMenu* axes = menu.addMenu(QStringLiteral("Порядок осей в БД: ") + QString::fromUtf8(kAxisOrders[swapXY_ ? 1 : 0]));
    axes->setObjectName(QStringLiteral("axesMenu"));
    auto* axisGroup = new QActionGroup(axes);
    for (const bool swap : {false, true}) {
        QAction* a = axes->addAction(QString::fromUtf8(kAxisOrders[swap ? 1 : 0]));
        a->setObjectName(swap ? QStringLiteral("axesSwapAction") : QStringLiteral("axesAsStoredAction"));
        a->setCheckable(true);
        a->setChecked(swapXY_ == swap);
        axisGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, swap] { SetSwapXY(swap); });
    }
    QAction* style = menu.addAction(QStringLiteral("Стиль для QGIS (.qml) рядом с Shape файлами"));
    style->setObjectName(QStringLiteral("styleAction"));
    style->setCheckable(true);
    style->setChecked(writeStyle_);
    connect(style, &QAction::toggled, this, [this](bool on) { SetWriteStyle(on); });
    srs->setEnabled(!InProcess());
    axes->setEnabled(!InProcess());
    style->setEnabled(!InProcess());
    menu.addSeparator();
    QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
    about->setData(IDM_ABOUTBOX);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

// ------------------------------------------------------------ GIS options

namespace {
const QString kGisSection = QStringLiteral("ГИС");
const QString kSrsKey = QStringLiteral("Система координат");
const QString kStyleKey = QStringLiteral("Стиль QGIS");
const QString kSwapKey = QStringLiteral("Порядок осей X-Y");
const QString kFramesKey = QStringLiteral("Рамки листов");
} // namespace

void CZent6ToShapeDlg::LoadGisOptions()
{
    srsDefinition_ = platform::ProfileGetString(kGisSection, kSrsKey);
    writeStyle_ = platform::ProfileGetInt(kGisSection, kStyleKey, 1) != 0;
    swapXY_ = platform::ProfileGetInt(kGisSection, kSwapKey, 0) != 0;
    writeFrames_ = platform::ProfileGetInt(kGisSection, kFramesKey, 0) != 0;
}

void CZent6ToShapeDlg::SetSwapXY(bool swap)
{
    swapXY_ = swap;
    platform::ProfileWriteInt(kGisSection, kSwapKey, swap ? 1 : 0);
    ShowGisOptions();
    emit axisOrderChanged(swap);
}

void CZent6ToShapeDlg::ShowGisOptions()
{
    if (!srsName) return;
    srsName->setText(zent6_ui::SrsDisplayName(srsDefinition_));
    srsName->setCursorPosition(0);
    srsName->setToolTip(srsDefinition_.isEmpty()
                            ? QStringLiteral("Файл .prj не пишется: ГИС не узнает систему координат")
                            : QStringLiteral("Пишется в файл .prj рядом с каждым Shape файлом (") + srsDefinition_ +
                                  QStringLiteral(")"));
    axesList->setCurrentIndex(swapXY_ ? 1 : 0);
    styleCheck->setChecked(writeStyle_);
    framesCheck->setChecked(writeFrames_);
    framesCheck->setToolTip(QStringLiteral("После расчёта — сетка листов БД (полигон на лист, с названием и "
                                           "масштабом) в выбранной системе координат: ") +
                            (FramesPath().isEmpty() ? QStringLiteral("<имя Shape файла>_рамки.shp") : FramesPath()));
    ShowSuggestion();
}

void CZent6ToShapeDlg::UpdateSuggestion()
{
    suggestion_ = dbPath->text().isEmpty() || catalogue.kvsNumbers().empty()
                      ? zent6::PlacementSuggestion{}
                      : zent6::SuggestPlacementForCatalogue(catalogue);
    ShowSuggestion();
}

void CZent6ToShapeDlg::ShowSuggestion()
{
    if (!suggestText) return;
    const QString text = QString::fromStdString(suggestion_.text);
    suggestText->setText(text);
    suggestText->setCursorPosition(0);
    QString tip = text;
    if (!suggestion_.alternatives.empty()) tip += QStringLiteral("\n") + QString::fromStdString(suggestion_.alternatives);
    suggestText->setToolTip(tip.isEmpty() ? QStringLiteral("Выберите БД: по названиям листов и координатам будет "
                                                           "предложена система координат")
                                          : tip);
    // Only what would change something can be applied.
    const QString definition = QString::fromStdString(suggestion_.definition);
    const bool newSystem = !definition.isEmpty() && definition != srsDefinition_;
    const bool newOrder = suggestion_.eastingIs != 0 && suggestion_.swapXY() != swapXY_;
    suggestApply->setEnabled(newSystem || newOrder);
    suggestApply->setToolTip(definition.isEmpty() ? QStringLiteral("По данным БД система координат не определена")
                                                  : QStringLiteral("Выбрать ") + zent6_ui::SrsDisplayName(definition) +
                                                        QStringLiteral(" и порядок осей, которые предлагают данные"));
}

void CZent6ToShapeDlg::OnApplySuggestion()
{
    if (InProcess()) return;
    if (!suggestion_.definition.empty()) StoreCoordinateSystem(QString::fromStdString(suggestion_.definition));
    if (suggestion_.eastingIs != 0 && suggestion_.swapXY() != swapXY_) SetSwapXY(suggestion_.swapXY());
    ShowGisOptions();
}

void CZent6ToShapeDlg::SetWriteFrames(bool on)
{
    writeFrames_ = on;
    platform::ProfileWriteInt(kGisSection, kFramesKey, on ? 1 : 0);
    ShowGisOptions();
}

QString CZent6ToShapeDlg::FramesPath() const
{
    const QString target = !linePath->text().isEmpty() ? linePath->text() : pointPath->text();
    if (target.isEmpty()) return QString();
    const std::string t = Native(target);
    return FromNative(ShapeFolder(t) + ShapeName(t) + "_рамки.shp");
}

void CZent6ToShapeDlg::WriteFramesAfterRun(const RunSummary& summary)
{
    if (!writeFrames_ || summary.end != RunSummary::End::Done || prjWkt_.empty()) return;
    std::vector<std::pair<std::int32_t, std::string>> all;
    for (const auto& sheets : catalogue.sheetsByKvs())
        for (const SheetEntry& e : sheets) all.emplace_back(e.index, e.label);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<std::string> names;
    for (const auto& [index, name] : all) names.push_back(name);
    std::string error;
    std::vector<std::string> skipped;
    int written = 0;
    if (!zent6::WriteSheetFrames(Native(FramesPath()), names, srsDefinition_.toStdString(), prjWkt_,
                                 encodingList->currentText() == QStringLiteral("DOS") ? 0 : 1, error, &skipped,
                                 &written)) {
        ShowError(QStringLiteral("Рамки листов не записаны: ") + QString::fromStdString(error), kErrorCaption);
        return;
    }
    if (!skipped.empty()) {
        QStringList list;
        for (std::size_t i = 0; i < skipped.size() && i < 10; ++i) list << QString::fromStdString(skipped[i]);
        if (skipped.size() > 10) list << QStringLiteral("…");
        platform::MessageBox(QStringLiteral("Рамки листов записаны в ") + FramesPath() +
                                 QStringLiteral(" (%1). Листы, названия которых не по номенклатуре, без рамки:\n")
                                     .arg(written) +
                                 list.join(QStringLiteral(", ")),
                             QStringLiteral("Внимание!"), platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    }
}

bool CZent6ToShapeDlg::SetCoordinateSystem(const QString& definition, std::string* error)
{
    const QString d = definition.trimmed();
    if (!d.isEmpty()) {
        std::string wkt, why;
        if (!zent6::EsriWktFor(d.toStdString(), wkt, why)) {
            if (error) *error = why;
            return false;
        }
    }
    StoreCoordinateSystem(d);
    return true;
}

void CZent6ToShapeDlg::StoreCoordinateSystem(const QString& definition)
{
    srsDefinition_ = definition;
    platform::ProfileWriteString(kGisSection, kSrsKey, definition);
    ShowGisOptions();
}

void CZent6ToShapeDlg::SetWriteStyle(bool on)
{
    writeStyle_ = on;
    platform::ProfileWriteInt(kGisSection, kStyleKey, on ? 1 : 0);
    ShowGisOptions();
}

void CZent6ToShapeDlg::OnChooseSrs()
{
    if (InProcess()) return;
    std::optional<QString> chosen;
    if (srsRunner_) {
        chosen = srsRunner_(srsDefinition_, this);
    } else {
        // The dialog accepts only a definition PROJ knows.
        zent6_ui::CSrsDlg dialog(srsDefinition_, this);
        if (dialog.exec() == QDialog::Accepted) StoreCoordinateSystem(dialog.Choice().definition.trimmed());
        return;
    }
    if (!chosen) return;
    std::string error;
    if (!SetCoordinateSystem(*chosen, &error)) ShowError(QString::fromStdString(error), kErrorCaption);
}

void CZent6ToShapeDlg::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        return;
    }
    CProResize::keyPressEvent(event);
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

// "Выбранная БД не является БД ЗЕНТ 6", with the folder and what it lacks.
QString CZent6ToShapeDlg::NotDatabaseMessage(const QString& folder)
{
    return QString::fromStdString(NotDatabaseText()) + QStringLiteral("\r\nВ папке ") + folder +
           QStringLiteral(" нет файла ZENTBASE: это не папка базы данных ЗЕНТ 6.");
}

void CZent6ToShapeDlg::OnFolderSelect()
{
    UpdateData(true);
    const QString folder =
        platform::ChooseFolder(this, QStringLiteral("Выбор БД ЗЕНТ 6"), ChooserStart(kChooseDatabase, dbPath->text()));
    if (folder.isEmpty()) return;
    RememberChooserFolder(kChooseDatabase, folder + QStringLiteral("/"));
    // A folder that is no database changes nothing: the database chosen
    // before (if any) stays, with its lists.
    if (!IsDatabaseFolder(Native(folder))) {
        QString text = NotDatabaseMessage(folder);
        if (!dbPath->text().isEmpty())
            text += QStringLiteral("\r\nОстаётся выбранной прежняя БД: ") + dbPath->text();
        platform::MessageBox(text, QString::fromStdString(CatalogueErrorCaption()),
                             platform::MB_OK | platform::MB_ICONSTOP, this);
        return;
    }
    dbPath->setText(folder);
    UpdateData(true);

    kvsList->clear();
    sheetList->clear();
    catalogue.Clear();
    if (OnShowCVS() == 1)
        OnShowList();
    else
        sheetList->clear();
    UpdateSuggestion();
    // What the catalogue left out is said once, when the folder is chosen.
    const std::vector<std::string> warnings = catalogue.warnings();
    if (!warnings.empty()) {
        std::string text;
        for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
        platform::MessageBox(QString::fromStdString(text), QStringLiteral("Внимание!"),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION, this);
    }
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
    const QString path = platform::ChooseOpenFile(this, QStringLiteral("Выбор палитры"), start,
                                                  QStringLiteral("Файлы палитры (*.pal);;Все файлы (*.*)"));
    if (path.isEmpty()) return;
    RememberChooserFolder(kChoosePalette, path);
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
    // No initial name; the chooser opens in the folder of the current target,
    // else (the line target) in the point target's folder, else in the
    // folder last used for shapefiles. It accepts with «Выбрать»: the file
    // is chosen, not saved yet.
    QString start = field->text().isEmpty() ? QString() : QFileInfo(field->text()).path();
    if (start.isEmpty() && field == linePath && !pointPath->text().isEmpty())
        start = QFileInfo(pointPath->text()).path();
    start = ChooserStart(kChooseShape, start);
    const QString title = field == pointPath ? QStringLiteral("Выбор Shape файла (точечного)")
                                             : QStringLiteral("Выбор Shape файла (линейного)");
    QString path = platform::ChooseSaveFile(this, title, start,
                                            QStringLiteral("Shape файлы (*.shp);;Все файлы (*.*)"), false,
                                            QStringLiteral("Выбрать"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().size() != 3) path += QStringLiteral(".shp");
    RememberChooserFolder(kChooseShape, path);
    field->setText(path);
    fieldsButton->setEnabled(true);
    CheckTargetType(path);
    UpdateData(false);
}

void CZent6ToShapeDlg::CheckTargetType(const QString& path)
{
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
}

void CZent6ToShapeDlg::OnShapeSelect() { SetShapeTarget(pointPath); }
void CZent6ToShapeDlg::OnShapeSelect2() { SetShapeTarget(linePath); }

void CZent6ToShapeDlg::OnDeleteStringFilePoint()
{
    pointPath->clear();
    UpdateFieldsButton();
}

void CZent6ToShapeDlg::OnDeleteStringFileLine()
{
    linePath->clear();
    UpdateFieldsButton();
}

// With no target there are no fields to change.
void CZent6ToShapeDlg::UpdateFieldsButton()
{
    fieldsButton->setEnabled(!pointPath->text().isEmpty() || !linePath->text().isEmpty());
}
void CZent6ToShapeDlg::OnRadioAddSelect() { UpdateData(true); }

namespace {
// Help number of the field dialog (page "Zent6ToShape_02000.HTML").
constexpr unsigned kFieldsDialogHelpId = 2000;
} // namespace

namespace {
const QString kFieldSetsSection = QStringLiteral("Наборы полей");

// The profile key of a target's field set: its kind and the shapefile's
// absolute path.
QString FieldSetKey(const FieldSet& set)
{
    const QString path = QFileInfo(QString::fromStdString(set.lastFolder + set.lastName + ".shp")).absoluteFilePath();
    return QString::fromUtf8(set.kind() == ShapeKind::Points ? "точки" : "линии") + QLatin1Char('|') + path;
}
} // namespace

// A confirmed field set is remembered for its target and mode, so that the
// next start of the program (or a return to the target) runs without asking
// again.
void CZent6ToShapeDlg::RememberFieldSet(const FieldSet& set)
{
    if (!set.confirmed || set.lastName.empty()) return;
    QStringList names;
    for (const COutField& f : set.chosen().Fields()) names << QString::fromStdString(f.name);
    platform::ProfileWriteString(kFieldSetsSection, FieldSetKey(set), names.join(QLatin1Char(',')));
}

// The set remembered for the target `path`, built from the target's table or
// the defaults as «Изменить атрибуты» would build them; left alone when none
// is remembered or a remembered field is gone.
void CZent6ToShapeDlg::RestoreFieldSet(FieldSet& set, const QString& path)
{
    if (path.isEmpty()) return;
    const std::string native = Native(path);
    set.ForgetOtherTarget(native);
    if (set.confirmed) return;
    const std::string folder = ShapeFolder(native), name = ShapeName(native);
    FieldSet probe(set.kind());
    probe.lastFolder = folder;
    probe.lastName = name;
    const QString saved = platform::ProfileGetString(kFieldSetsSection, FieldSetKey(probe));
    if (saved.isEmpty()) return;
    set.Prepare(folder, name, mode, fieldTable);
    COutFieldArray chosen;
    for (const QString& n : saved.split(QLatin1Char(','))) {
        const std::string field = n.toStdString();
        int i = set.existing().Find(field);
        if (i >= 0) {
            chosen.Add(set.existing()[i]);
            continue;
        }
        i = set.defaults().Find(field);
        if (i < 0) return;  // the table changed: ask again
        chosen.Add(set.defaults()[i]);
    }
    set.chosen().Copy(chosen);
    set.confirmed = true;
}

// A target whose fields were never chosen gets the set «Изменить атрибуты»
// would offer (the defaults, or the fields of the table added to): the
// window names them and asks once; Yes confirms them for that target, as
// the field dialog would, No leaves the choice to «Изменить атрибуты».
bool CZent6ToShapeDlg::OfferFieldSets(const QString& points, const QString& lines)
{
    std::vector<std::pair<FieldSet*, QString>> offered;
    for (auto [set, path] : {std::pair{&pointFields, points}, std::pair{&lineFields, lines}}) {
        if (path.isEmpty()) continue;
        const std::string native = Native(path);
        set->ForgetOtherTarget(native);
        if (set->confirmed) continue;
        set->Prepare(ShapeFolder(native), ShapeName(native), mode, fieldTable);
        if (set->chosen().IsEmpty()) continue;  // nothing to offer: the check says so
        offered.emplace_back(set, path);
    }
    if (offered.empty()) return true;
    QString text = offered.size() == 1 ? QStringLiteral("Поля таблицы атрибутов не выбраны. Будут записаны:\n")
                                       : QStringLiteral("Поля таблиц атрибутов не выбраны. Будут записаны:\n");
    for (const auto& [set, path] : offered) {
        QStringList names;
        for (const COutField& f : set->chosen().Fields()) names << QString::fromStdString(f.name);
        text += QStringLiteral("\n") +
                (set->kind() == ShapeKind::Points ? QStringLiteral("точки (") : QStringLiteral("линии (")) +
                QFileInfo(path).fileName() + QStringLiteral("): ") + names.join(QStringLiteral(", "));
    }
    text += QStringLiteral("\n\nЗаписать эти поля? «Нет» — вернуться и выбрать их кнопкой «Изменить атрибуты».");
    if (platform::MessageBox(text, QStringLiteral("Поля таблиц атрибутов"),
                             platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return false;
    for (const auto& [set, path] : offered) {
        set->BeginEdit();
        set->EndEdit(1);
        RememberFieldSet(*set);
    }
    return true;
}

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
    RememberFieldSet(set);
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
    if (enable) ShowSuggestion();  // «Применить» only where it changes something
}

int CZent6ToShapeDlg::ValidateObjects()
{
    const QString db = dbPath->text();
    if (db.isEmpty()) {
        ShowError(QStringLiteral("Не выбрана БД ЗЕНТ 6"), kErrorCaption);
        return 0;
    }
    if (!IsDatabaseFolder(Native(db))) {
        ShowError(NotDatabaseMessage(db), kErrorCaption);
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
    return 1;
}

int CZent6ToShapeDlg::ValidateAll()
{
    RefreshShapeNames();
    if (ValidateObjects() == 0) return 0;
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
    RestoreFieldSet(pointFields, points);
    RestoreFieldSet(lineFields, lines);
    if (!OfferFieldSets(points, lines)) return 0;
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
    if (ValidateAll() != 1) return;
    // The coordinate system is checked before anything is written: a
    // definition this PROJ does not know (a profile from another machine)
    // stops the run with a word.
    prjWkt_.clear();
    if (!srsDefinition_.isEmpty()) {
        std::string error;
        if (!zent6::EsriWktFor(srsDefinition_.toStdString(), prjWkt_, error)) {
            ShowError(QString::fromStdString(error) +
                          QStringLiteral("\nВыберите другую кнопкой «Изменить…» в строке «Система координат»."),
                      kErrorCaption);
            return;
        }
    }
    if (writeFrames_ && srsDefinition_.isEmpty()) {
        ShowError(QStringLiteral("Для рамок листов нужна система координат: выберите её кнопкой «Изменить…» или "
                                 "«Применить» в строке «По данным БД», или снимите «Рамки листов»."),
                  kErrorCaption);
        return;
    }
    if (!ConfirmReplacingShapes()) return;
    SaveInputs();
    Execute();
}


bool CZent6ToShapeDlg::ConfirmReplacingShapes()
{
    QStringList replaced;
    // The sheet frames are written anew after every run: an existing file
    // of that name is replaced, in either mode, only when the user agrees.
    if (writeFrames_ && !FramesPath().isEmpty()) {
        const std::string frames = Native(FramesPath());
        if (KVStoSHP::HoldsShapes(ShapeFolder(frames), ShapeName(frames)))
            replaced << FromNative(platform::ExistingSpelling(frames));
    }
    // In add mode no target is replaced without the run's own question (a
    // shapefile of the other kind).
    if (tessel::RadioIndex(this, IDC_MODE_ADD) == 1) {
        for (QLineEdit* field : {pointPath, linePath}) {
            if (field->text().isEmpty()) continue;
            const std::string folder = ShapeFolder(Native(field->text())), name = ShapeName(Native(field->text()));
            if (KVStoSHP::HoldsShapes(folder, name))
                replaced << FromNative(platform::ExistingSpelling(folder + name + ".shp"));
        }
    }
    if (replaced.isEmpty()) return true;
    const QString text = QStringLiteral("Объекты этих Shape файлов будут заменены новыми:\n\n") +
                         replaced.join(QLatin1Char('\n')) + QStringLiteral("\n\nПерезаписать?");
    return platform::MessageBox(text, QStringLiteral("Внимание!"),
                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                                this) == platform::IDYES;
}

void CZent6ToShapeDlg::OnPreview()
{
    // The same checks as before a run, as far as the objects are concerned.
    if (ValidateObjects() == 0) return;
    const int k = kvsList->currentIndex();
    PreviewRequest request;
    request.title = kvsList->currentText() + QStringLiteral(" — ") + sheetList->currentText();
    for (const SheetEntry& sheet : catalogue.SheetsForRun(k, sheetList->currentIndex()))
        request.files.push_back(catalogue.ObjectFilePath(k, sheet.index));
    request.palettePath = Native(palettePath->text());
    request.swapXY = swapXY_;
    auto* window = new CPreviewWindow(request, this);
    // An open preview follows a change of the axis order.
    connect(this, &CZent6ToShapeDlg::axisOrderChanged, window, &CPreviewWindow::SetSwapXY);
    window->show();
}

void CZent6ToShapeDlg::OnClose()
{
    if (CanCloseWindow(this)) {
        SaveInputs();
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
    in.prjWkt = prjWkt_;
    in.writeStyle = writeStyle_;
    in.swapXY = swapXY_;
    in.program = "Zent6ToShape";
    if (k >= 0 && k < static_cast<int>(catalogue.kvsNames().size())) in.kvsName = catalogue.kvsNames()[static_cast<size_t>(k)];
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
        HideRunEnd();
        {
            std::lock_guard lock(progressMutex_);
            progressState_ = ProgressState{};
        }
        progressTimer_.start();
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
    platform::RunOnUiThreadBlocking([&] { ShowRunEnd(lastSummary); });
    --runningJobs_;
}

void CZent6ToShapeDlg::ApplyProgress()
{
    ProgressState s;
    {
        std::lock_guard lock(progressMutex_);
        if (!progressState_.dirty) return;
        progressState_.dirty = false;
        s.lower = progressState_.lower;
        s.upper = progressState_.upper;
        s.pos = progressState_.pos;
        s.visible = progressState_.visible;
        s.text = progressState_.text;
    }
    progress->setRange(s.lower, s.upper);
    progress->setValue(s.pos);
    progress->setFormat(s.text.isEmpty() ? QStringLiteral("%p%") : s.text + QStringLiteral("  (%p%)"));
    progress->setVisible(s.visible);
}

std::vector<QString> CZent6ToShapeDlg::lastRunProgressTexts() const
{
    std::lock_guard lock(progressMutex_);
    return progressState_.texts;
}

void CZent6ToShapeDlg::ShowRunEnd(const RunSummary& summary)
{
    progressTimer_.stop();
    ApplyProgress();
    WriteFramesAfterRun(summary);
    // The button that said «Остановить» says «Расчёт» again: a key meant
    // for the stop question the run's end closed, or pressed again out of
    // habit, must not start a run nobody saw offered. The focus goes back
    // to where the window starts.
    if (focusWidget() == executeButton) dbPath->setFocus(Qt::OtherFocusReason);
    const QString text = QString::fromStdString(RunEndText(summary));
    if (!text.isEmpty()) {
        progress->setRange(0, 1000);
        progress->setValue(1000);
        progress->setFormat(text);
        // A run that did not end well does not look like one that did: the
        // bar takes amber when stopped, red when something failed.
        QPalette palette = QApplication::palette(progress);
        const char* state = "done";
        if (summary.end == RunSummary::End::Stopped) {
            state = "stopped";
            palette.setColor(QPalette::Highlight, QColor(0xD0, 0x8C, 0x1A));
        } else if (summary.end == RunSummary::End::Failed) {
            state = "failed";
            palette.setColor(QPalette::Highlight, QColor(0xC0, 0x39, 0x2B));
        }
        progress->setPalette(palette);
        progress->setProperty("runEnd", QString::fromLatin1(state));
        progress->show();
        runEndShown_ = true;
    }
    // Damaged data is worth a word: one message with the count and the
    // first warnings, after the window shows the summary.
    const std::string warnings = RunWarningsText(summary);
    if (!warnings.empty()) {
        const QString message = QString::fromStdString(warnings);
        QTimer::singleShot(0, this, [this, message] {
            platform::MessageBox(message, QStringLiteral("Внимание!"), platform::MB_OK | platform::MB_ICONWARNING,
                                 this);
        });
    }
}

void CZent6ToShapeDlg::HideRunEnd()
{
    if (!runEndShown_) return;
    runEndShown_ = false;
    progress->hide();
    progress->setFormat(QStringLiteral("%p%"));
    progress->setPalette(QApplication::palette(progress));
    progress->setProperty("runEnd", QVariant());
}

// ------------------------------------------------------------ remembered inputs

namespace {
const QString kInputsSection = QStringLiteral("Последний выбор");
const QString kChooserSection = QStringLiteral("Папки выбора");
} // namespace

QString CZent6ToShapeDlg::ChooserStart(const char* kind, const QString& fallback) const
{
    if (!fallback.isEmpty()) return fallback;
    return platform::ProfileGetString(kChooserSection, QString::fromLatin1(kind));
}

void CZent6ToShapeDlg::RememberChooserFolder(const char* kind, const QString& path)
{
    platform::ProfileWriteString(kChooserSection, QString::fromLatin1(kind), QFileInfo(path).path());
}

void CZent6ToShapeDlg::SaveInputs()
{
    using platform::ProfileWriteInt;
    using platform::ProfileWriteString;
    UpdateData(true);
    ProfileWriteString(kInputsSection, QStringLiteral("Database"), dbPath->text());
    const int k = kvsList->currentIndex();
    const int p = sheetList->currentIndex();
    const bool haveKvs = k >= 0 && k < static_cast<int>(kvsNumbers().size());
    ProfileWriteInt(kInputsSection, QStringLiteral("Kvs"), haveKvs ? kvsNumbers()[static_cast<size_t>(k)] : -1);
    const std::vector<SheetEntry> sheets = catalogue.SheetsForRun(k, p);
    ProfileWriteInt(kInputsSection, QStringLiteral("Sheet"), p <= 0 || sheets.empty() ? -1 : sheets.front().index);
    ProfileWriteString(kInputsSection, QStringLiteral("Palette"), palettePath->text());
    ProfileWriteString(kInputsSection, QStringLiteral("Points"), pointPath->text());
    ProfileWriteString(kInputsSection, QStringLiteral("Lines"), linePath->text());
    ProfileWriteInt(kInputsSection, QStringLiteral("Mode"), mode);
    ProfileWriteString(kInputsSection, QStringLiteral("Encoding"), encodingList->currentText());
}

void CZent6ToShapeDlg::RestoreInputs()
{
    using platform::ProfileGetInt;
    using platform::ProfileGetString;
    if (!platform::ProfileHasKey(kInputsSection, QStringLiteral("Database"))) return;
    // The database comes back only while it still is one; nothing is said
    // about a folder that has gone since.
    const QString db = ProfileGetString(kInputsSection, QStringLiteral("Database"));
    if (!db.isEmpty() && catalogue.Open(Native(db)) == Catalogue::Status::Loaded) {
        dbPath->setText(db);
        for (const std::string& label : catalogue.kvsLabels()) kvsList->addItem(QString::fromStdString(label));
        const int number = ProfileGetInt(kInputsSection, QStringLiteral("Kvs"), -1);
        int k = 0;
        for (std::size_t i = 0; i < kvsNumbers().size(); ++i)
            if (kvsNumbers()[i] == number) k = static_cast<int>(i);
        kvsList->setCurrentIndex(kvsList->count() > 0 ? k : -1);
        catalogue.SelectKvs(k);
        FillSheetList();
        const int sheet = ProfileGetInt(kInputsSection, QStringLiteral("Sheet"), -1);
        if (k < static_cast<int>(sheetsByKvs().size()))
            for (std::size_t i = 0; i < sheetsByKvs()[static_cast<size_t>(k)].size(); ++i)
                if (sheetsByKvs()[static_cast<size_t>(k)][i].index == sheet) sheetList->setCurrentIndex(static_cast<int>(i) + 1);
        UpdateSuggestion();
    } else {
        catalogue.Clear();
    }
    const QString palette = ProfileGetString(kInputsSection, QStringLiteral("Palette"));
    if (!palette.isEmpty()) palettePath->setText(palette);
    mode = ProfileGetInt(kInputsSection, QStringLiteral("Mode"), 0) == 1 ? 1 : 0;
    pointPath->setText(ProfileGetString(kInputsSection, QStringLiteral("Points")));
    linePath->setText(ProfileGetString(kInputsSection, QStringLiteral("Lines")));
    for (QLineEdit* field : {pointPath, linePath})
        if (!field->text().isEmpty()) CheckTargetType(field->text());
    UpdateFieldsButton();
    const int encoding = encodingList->findText(ProfileGetString(kInputsSection, QStringLiteral("Encoding")));
    if (encoding >= 0) encodingList->setCurrentIndex(encoding);
    UpdateData(false);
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
