#pragma once
// The converter's only window: the user chooses the database, a КВС entry, a
// sheet, a palette, the two target shapefiles, the add/overwrite mode and the
// text encoding, edits the attribute field sets and starts or stops the
// conversion. The data work is done by converter/core; this class ties it to
// the controls of template 102.
//
// The conversion runs on the worker thread of CThreadBase (ProcessExecute).
// The worker never touches a widget: it takes its inputs, moves the progress
// bar, enables the controls and asks its questions through calls handed over
// to the UI thread.
#include "converter/core/catalogue.h"
#include "converter/core/fieldsets.h"
#include "converter/core/nomenclature.h"
#include "converter/core/run.h"
#include "converter/ui/Templates.h"
#include "tessel/layout/ProResize.h"
#include "tessel/threading/ThreadBase.h"

#include <QIcon>
#include <QString>

#include <QTimer>

#include <atomic>
#include <optional>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CZent6ToShapeDlg : public CProResize, public CThreadBase {
    Q_OBJECT
public:
    explicit CZent6ToShapeDlg(QWidget* parent = nullptr);
    ~CZent6ToShapeDlg() override;

    // Folder (up to and including the last separator) and name (without its
    // last four characters) of the point shapefile, field 1013, and of the
    // line shapefile, field 1015. Paths are native (UTF-8) byte strings.
    std::string GetPathShape() const;
    std::string GetNameShape() const;
    std::string GetPathShape2() const;
    std::string GetNameShape2() const;

    // Enables or disables every control that feeds a run; the start button
    // reads "Расчёт" when enabling and "Остановить" when disabling.
    void EnableAll(bool enable);
    // The check before a run; 1 when the run may start, 0 after a message.
    int ValidateAll();

    // Handlers (public, so that the tests reach every one of them).
    void OnFolderSelect();
    int OnShowCVS();
    int OnShowList();
    void OnCVSSelect();
    void OnPaletteSelect();
    void OnShapeSelect();
    void OnShapeSelect2();
    void OnChangeAtr();
    void OnDeleteStringFilePoint();
    void OnDeleteStringFileLine();
    void OnRadioAddSelect();
    void OnExecute();
    // «Просмотр»: a window that shows the objects of the chosen КВС entry
    // and sheet (or all sheets) in the palette's colours.
    void OnPreview();
    // «Система координат…»: the dialog of the coordinate system the ".prj"
    // beside each shapefile names; the choice is kept in the profile.
    void OnChooseSrs();
    void OnClose();
    void OnSysCommand(unsigned id, qintptr lParam = 0);
    QIcon OnQueryDragIcon() const { return icon; }

    // Dialog data exchange of the radio pair: save = true takes the
    // checked radio into `mode`, false shows `mode` in the radios.
    void UpdateData(bool save = true);

    // The field dialog of one kind; returns its result (2 = cancelled).
    // Tests replace it so that no modal window opens.
    using FieldsDialogRunner =
        std::function<int(COutFieldArray* sources, COutFieldArray* chosen, const QString& title, QWidget* parent)>;
    void SetFieldsDialogRunner(FieldsDialogRunner runner) { fieldsDialogRunner_ = std::move(runner); }

    // The catalogue tables of the loaded database.
    const std::vector<std::int32_t>& kvsNumbers() const { return catalogue.kvsNumbers(); }
    const std::vector<std::vector<zent6::SheetEntry>>& sheetsByKvs() const { return catalogue.sheetsByKvs(); }

    // The field sets of both kinds (existing / default / chosen, state).
    zent6::FieldSet& pointFieldSet() { return pointFields; }
    zent6::FieldSet& lineFieldSet() { return lineFields; }
    const zent6::RunSummary& lastRunSummary() const { return lastSummary; }
    int Mode() const { return mode; }

    // The window menu's own items (the About item, command 16). There is no
    // system menu to extend here: the dialog shows these items as its context
    // menu (right click on the dialog's background).
    void FillWindowMenu(QMenu& menu);
    // The About box; tests replace it so that no modal window opens.
    void SetAboutBoxRunner(std::function<void(QWidget* parent)> runner) { aboutRunner_ = std::move(runner); }

    // The coordinate system of the next runs ("" = none, no ".prj"), checked
    // with PROJ; false (nothing changed, PROJ's reason in `error`) for a
    // definition PROJ does not know. Kept in the profile.
    bool SetCoordinateSystem(const QString& definition, std::string* error = nullptr);
    const QString& CoordinateSystem() const { return srsDefinition_; }
    // Whether runs write a QGIS style (".qml") beside each shapefile; kept in
    // the profile, on unless the user turned it off.
    void SetWriteStyle(bool on);
    bool WriteStyle() const { return writeStyle_; }
    // Axis order of the next runs and previews, as the database stores it:
    // false the first coordinate is east (E), written as it is; true it is
    // north (N), written swapped. Kept in the profile; open previews follow.
    void SetSwapXY(bool swap);
    bool SwapXY() const { return swapXY_; }
    // The coordinate system and axis order the chosen database's sheet names
    // and coordinates suggest (made when a database is chosen), shown in the
    // row «По данным БД» with its evidence; «Применить» takes it.
    const zent6::PlacementSuggestion& Suggestion() const { return suggestion_; }
    void OnApplySuggestion();
    // «Рамки листов»: after a run that completed, the sheet index grid of the
    // database beside the line target (else the point target), named
    // FramesPath(); needs a coordinate system. Kept in the profile.
    void SetWriteFrames(bool on);
    bool WriteFrames() const { return writeFrames_; }
    QString FramesPath() const;
    // The coordinate-system dialog; tests replace it so that no modal window
    // opens. It gets the current definition and returns the new one, or
    // nothing when cancelled.
    using SrsDialogRunner = std::function<std::optional<QString>(const QString& current, QWidget* parent)>;
    void SetSrsDialogRunner(SrsDialogRunner runner) { srsRunner_ = std::move(runner); }

    // The inputs of the window (database folder, КВС entry, sheet, palette,
    // both targets, mode, encoding) into the profile, and back at the next
    // start.
    void SaveInputs();
    void RestoreInputs();
    // Every text the run gave the progress bar in the last run, in order
    // (the bar itself shows at most about 25 changes a second).
    std::vector<QString> lastRunProgressTexts() const;
    // The bar's updates reach the window at most this often.
    static constexpr int kProgressIntervalMs = 40;

signals:
    // The axis order changed (true: the first stored coordinate is north).
    void axisOrderChanged(bool swapXY);

protected:
    bool OnInitDialog() override;
    void DoDataExchange();
    void OnCancel() override { OnClose(); }  // button 2, Escape, the close request
    void OnOK() override {}                   // Enter does not end the dialog

    void ProcessExecute() override;
    void PostTerminate() override {}

    void contextMenuEvent(QContextMenuEvent* event) override;
    // Enter clicks only the button that has the focus (that button takes
    // it itself); elsewhere it does nothing: the window has no default
    // button, and «Расчёт» must never start a run from a key pressed in a
    // field or meant for a question that has gone.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StoreCoordinateSystem(const QString& definition);  // already checked
    class DialogRunUi;
    friend class DialogRunUi;

    // The database, a КВС entry and sheets are there (the first checks of
    // ValidateAll, also those of a preview); 0 after a message.
    int ValidateObjects();
    zent6::RunInputs TakeRunInputs();
    void ShowError(const QString& text, const char* caption);
    static QString NotDatabaseMessage(const QString& folder);
    void SetShapeTarget(QLineEdit* field);
    int RunFieldsDialog(zent6::FieldSet& set, const QString& title);
    bool OfferFieldSets(const QString& points, const QString& lines);
    void RefreshShapeNames();
    void FillSheetList();
    bool ConfirmReplacingShapes();
    QString ChooserStart(const char* kind, const QString& fallback) const;
    void RememberChooserFolder(const char* kind, const QString& path);
    void UpdateFieldsButton();
    void CheckTargetType(const QString& path);
    void ApplyProgress();
    void ShowRunEnd(const zent6::RunSummary& summary);
    void HideRunEnd();

    zent6::Catalogue catalogue;  // kvsNumbers, sheetsByKvs

    // Controls bound by DoDataExchange.
    QLineEdit* dbPath = nullptr;          // 1002
    QLineEdit* palettePath = nullptr;     // 1011
    QComboBox* kvsList = nullptr;         // 1005
    QComboBox* sheetList = nullptr;       // 1008
    QPushButton* shapeButton = nullptr;   // 1016
    QPushButton* shapeButton2 = nullptr;  // 1017
    QPushButton* fieldsButton = nullptr;  // 1018
    QPushButton* pointClear = nullptr;    // 1023
    QPushButton* lineClear = nullptr;     // 1024
    QLineEdit* pointPath = nullptr;       // 1013
    QLineEdit* linePath = nullptr;        // 1015
    int mode = 0;                         // radios 1019/1020: 0 add, 1 overwrite
    QComboBox* encodingList = nullptr;    // 1025
    QProgressBar* progress = nullptr;     // 1022
    QPushButton* executeButton = nullptr; // 1021
    QLineEdit* srsName = nullptr;         // the coordinate system by name
    QComboBox* axesList = nullptr;        // the axis order as the database stores it
    QCheckBox* styleCheck = nullptr;      // the QGIS style beside each shapefile
    QLineEdit* suggestText = nullptr;     // what the data suggest, and why
    QPushButton* suggestApply = nullptr;  // «Применить»
    QCheckBox* framesCheck = nullptr;     // «Рамки листов»

    std::string pointFolder, pointName, lineFolder, lineName;

    zent6::FieldSet pointFields{zent6::ShapeKind::Points};
    zent6::FieldSet lineFields{zent6::ShapeKind::Lines};

    // The run: object state, colour, vertex, pointRecord, lineRecord and
    // runTable are reused by every run.
    zent6::ConversionRun run;
    CODBCTable fieldTable;  // read by OnChangeAtr
    zent6::RunSummary lastSummary;

    QIcon icon;  // icon 130

    FieldsDialogRunner fieldsDialogRunner_;
    std::function<void(QWidget*)> aboutRunner_;
    SrsDialogRunner srsRunner_;
    QString srsDefinition_;  // "" = none
    std::string prjWkt_;     // its ESRI WKT, taken when a run starts
    bool writeStyle_ = true;
    bool swapXY_ = false;
    bool writeFrames_ = false;
    zent6::PlacementSuggestion suggestion_;
    void UpdateSuggestion();  // after a database was loaded
    void ShowSuggestion();
    void WriteFramesAfterRun(const zent6::RunSummary& summary);
    void RememberFieldSet(const zent6::FieldSet& set);
    void RestoreFieldSet(zent6::FieldSet& set, const QString& path);
    void LoadGisOptions();
    void ShowGisOptions();  // the GIS row says what the next run writes

    // What the run's worker hands to the bar; applied on the UI thread by
    // progressTimer_ at most every kProgressIntervalMs.
    struct ProgressState {
        int lower = 0, upper = 1000, pos = 0;
        bool visible = false;
        QString text;
        bool dirty = false;
        std::vector<QString> texts;  // every text of the run (capped)
    };
    mutable std::mutex progressMutex_;
    ProgressState progressState_;
    QTimer progressTimer_;
    bool runEndShown_ = false;

    // ProcessExecute calls under way. The destructor waits for them, so that
    // a job abandoned by Terminate() never outlives the members it uses.
    std::atomic<int> runningJobs_{0};
};

// The About box: a plain fixed-size dialog on template 100 with icon 128,
// the text "Zent6ToShape Version 1.0" and an "OK" button that closes it.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    int DoModal() { return exec(); }
};
