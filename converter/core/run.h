#pragma once
// The conversion run: the objects of one КВС entry on one sheet or on all its
// sheets become a line shapefile and a point shapefile, each with its
// attribute table. First the line pass, then the point pass.
//
// The run has no window. Whatever it must ask or tell goes through RunUi,
// which the main window implements with message boxes and its progress bar
// (from its CThreadBase worker, in ProcessExecute) and the batch tool with
// standard error and its options. All texts handed to RunUi are UTF-8.
//
// In the window: ProcessExecute (on the CThreadBase worker) takes the inputs
// from the controls into a RunInputs (the sheets from
// Catalogue::SheetsForRun(k, p)) and calls Execute with the window's two
// field sets and a RunUi whose CanContinue and CancelEvent are those of
// CThreadBase; Message and AskYesNo go through platform::MessageBox (it may
// be called from the worker), progress and EnableControls are handed to the
// UI thread. The run touches no widget and takes no lock.
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "basalt/geometry.h"
#include "components/ledgra/ODBCTable.h"
#include "components/vexor/KVStoSHP.h"
#include "converter/core/catalogue.h"
#include "converter/core/fieldsets.h"
#include "converter/core/objectfile.h"
#include "converter/core/pointspool.h"
#include "converter/core/palette.h"
#include "converter/core/sheetframes.h"

namespace platform { class ManualResetEvent; }

namespace zent6 {
class TargetCommit;
class RunProgress;

// What the run needs from the one who started it. Called on the run's
// thread; the window hands the calls over to its UI thread.
class RunUi {
public:
    virtual ~RunUi() = default;

    // A message box with an OK button. stopIcon: the stop icon, otherwise
    // none. An empty caption means the application's title (a plain box).
    virtual void Message(const std::string& text, const std::string& caption, bool stopIcon) = 0;
    // A Yes/No question without icon; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // The same with «Нет» as the answer Enter gives (a question whose Yes
    // repeats data).
    virtual bool AskYesNoDefaultNo(const std::string& text, const std::string& caption)
    {
        return AskYesNo(text, caption);
    }

    // The progress bar (the window's control 1022): one bar for the whole
    // run, range 0..1000, shown from the first piece of work to the end.
    // It measures bytes: those of every object file each pass reads and
    // those of an existing shapefile read before adding to it. It never
    // runs backwards.
    virtual void ProgressRange(int lower, int upper) = 0;
    virtual void ProgressPos(int pos) = 0;
    virtual void ProgressShow(bool visible) = 0;
    // What the bar is about, for a person to read: the pass, the sheet and
    // the file ("Линии: лист 3 из 30 — r42l12.3"), or the reading of an
    // existing shapefile before adding to it. Default: ignored.
    virtual void ProgressText(const std::string& text) { (void)text; }

    // False once a stop was requested (CThreadBase::CanContinue in the
    // window). Polled before every object and every sheet.
    virtual bool CanContinue() = 0;
    // The event that tells the shape component to give up; set by a stop
    // request (CThreadBase::CancelEvent in the window).
    virtual platform::ManualResetEvent& CancelEvent() = 0;

    // The window's EnableAll: false at the start of a run ("Остановить"),
    // true at every end of it ("Расчёт").
    virtual void EnableControls(bool enable) = 0;

    // Something the reader met that does not stop the run: a file cut short,
    // a vanished object file (one line, with path and offset). The batch tool
    // prints it; the window may log it. Default: ignored.
    virtual void Warning(const std::string& text) { (void)text; }
};

// The inputs of one run, taken once at its start (the controls that feed it
// stay disabled while it runs).
struct RunInputs {
    int encoding = 0;           // 0 "DOS" (tables in cp866), 1 "Windows" (cp1251)
    std::string pointPath;      // point shapefile, "" = not produced
    std::string linePath;       // line shapefile, "" = not produced
    int mode = 0;               // 0 add ("Добавлять"), 1 overwrite ("Перезаписывать")
    std::int32_t kvsNumber = 0; // kvsNumbers[k]
    bool allSheets = true;      // sheet list position 0 ("Все листы")
    // The sheets converted, in order: sheetsByKvs[k] for all sheets, or the
    // one sheet sheetsByKvs[k][p - 1] (Catalogue::SheetsForRun(k, p)).
    std::vector<SheetEntry> sheets;
    std::string palettePath;
    std::string dbFolder;       // a separator is added when missing
    // Beside each shapefile, switched in with its other files:
    // - the ".prj" with this ESRI WKT. Overwriting, the target's ".prj" is
    //   this one or none at all (empty: an old one goes). Adding, an existing
    //   ".prj" stays; a different system than this one is refused before
    //   anything is written (one file, one coordinate system);
    // - the QGIS style ".qml" drawing each object in its palette colour when
    //   the table carries COLORREF, or none when writeStyle is off; a style
    //   that is not exactly one we wrote (a user's) is never touched;
    // - the layer metadata ".qmd", where each run adds an entry telling what
    //   it wrote (database, КВС entry, sheets, encoding, mode, axis order,
    //   coordinate system, objects, date and time).
    std::string prjWkt;
    bool writeStyle = false;
    // The objects' first coordinate becomes the shapes' Y and the second X
    // (a database stored in the surveyors' order: X north, Y east).
    bool swapXY = false;
    std::string kvsName;        // the КВС entry's name, for the metadata
    std::string program;        // who ran it, for the metadata ("zent6-convert")
};

// What a run did, for the batch tool's summary.
struct PassSummary {
    bool ran = false;          // the pass was not skipped
    bool completed = false;    // the table was saved and in place at the end
    std::int64_t shapesAdded = 0;
    std::int64_t rowsAdded = 0;
    std::int64_t shapesBefore = 0; // shapes read from an existing shapefile (add mode)
    std::string shpPath;
};

struct RunSummary {
    enum class End {
        Done,            // both passes run or skipped
        Stopped,         // a stop request ended it (after the current pass)
        PaletteMissing,  // "Ошибка при открытии файла палитры"; nothing touched
        Refused,         // No to an append question; nothing touched
        Failed,          // a pass could not go on (reading the existing shapes, a table)
    };
    End end = End::Done;
    PassSummary lines, points;
    int filesRead = 0;         // object files opened, over both passes
    std::int64_t objectsRead = 0;
    std::int64_t bytesRead = 0;
    int warnings = 0;
    std::vector<std::string> warningTexts;  // the first warnings, each once (at most kWarningTextsKept)
    int errors = 0;            // messages with the stop icon or plain error boxes shown
    // With a coordinate system chosen: the sheets whose objects lie outside
    // the frame the sheet's name fixes (each also one of the warnings).
    std::vector<SheetPlacementCheck::SheetCount> outsideSheets;
};

inline constexpr std::size_t kWarningTextsKept = 10;  // as many as the message after a run shows

// The bar's text while a pass converts sheet `number` of `count`, named
// `sheet`, from `file`: "Линии: лист 3 из 30 — N-37-3", with the file in
// brackets when another sheet of the run has the same name
// ("… — N-37-3 (r42l12.3)"); the file alone for a sheet without a name.
std::string SheetProgressText(ShapeKind kind, std::size_t number, std::size_t count, const std::string& sheet,
                              const std::string& file, bool sheetNameShared);
// The bar's text while the shapes of an existing shapefile are read before
// adding to it: "Линии: чтение ROADS.SHP".
std::string ReadingProgressText(ShapeKind kind, const std::string& shpPath);
// What a finished run leaves on the bar: "Готово: 214 линий, 146 точек"
// (numbers grouped in threes: "1 999 624"), and the number of warnings when
// there were any. A run stopped or ended by an error says what it put in
// place and what it left as it was: "Остановлено: записано 661 657 линий;
// Shape файл точек оставлен прежним". Empty when nothing was converted (the
// palette was missing, an append question was answered No).
std::string RunEndText(const RunSummary& summary);
// The message shown after a run whose reader met damaged data: the number of
// warnings and the first of them, each with its file and offset.
std::string RunWarningsText(const RunSummary& summary);
// "1 234 567": a number grouped in threes with no-break spaces (four digits
// stay together, "1234").
std::string GroupDigits(std::int64_t n);
// A text from a file (a ".prj", a name from the database) as one line of a
// message: control characters (which could move a terminal's cursor or
// start an escape sequence) and bytes that are not UTF-8 become "?"; with
// maxChars, a longer text is cut to that many characters and ends in "…".
std::string PrintableText(const std::string& text, std::size_t maxChars = 0);
// "1 линия", "3 линии", "214 линий": the number and the word in its form.
std::string RussianCount(std::int64_t n, const char* one, const char* few, const char* many);
// The warning for numbers a numeric column could not hold (left blank).
std::string UnfitNumbersText(const std::string& table, int count, const std::string& column);

class ConversionRun {
public:
    ConversionRun();
    virtual ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // The whole run (the window's ProcessExecute after it took the inputs).
    // pointFields and lineFields are the window's field sets: their chosen
    // sets give the tables' fields and receive the run's folder and name;
    // both are marked stale at the end.
    RunSummary Execute(const RunInputs& inputs, FieldSet& pointFields, FieldSet& lineFields, RunUi& ui);

    // Reused for every object of every run (members of the window in the
    // system's design).
    KVStoSHP::Point pointRecord;
    KVStoSHP::Line lineRecord;
    CODBCTable runTable;

protected:
    // Adds the current object to the shapes: AddLine with lineRecord when its
    // vertex count is not 1, otherwise AddPoint with pointRecord.
    virtual void OnWriteShape(KVStoSHP& shapes);
    // WriteToSHP of the pass's shapes; a hook so that tests can watch every
    // call. `name` is the hidden name the pass writes under until its files
    // are switched into place at its end.
    virtual bool WriteShapes(KVStoSHP& shapes, const std::string& folder, const std::string& name,
                             kvsObjType type, std::string& error);

    // The current object (valid inside OnWriteShape).
    const ObjectRecord& currentObject() const { return object_; }

private:
    struct Pass;
    enum class PassResult {
        Done,    // skipped, or written completely
        Failed,  // written, but something was reported (the run goes on)
        Abort,   // could not start: the run ends at once, nothing of the pass written
    };
    PassResult RunPass(Pass& pass);
    bool WriteCompanions(Pass& pass, const COutFieldArray& fields, std::string& error);
    RunSummary EndEarly(RunSummary::End end);  // enables the controls, hides the progress bar
    void ConvertFile(Pass& pass, const std::string& path);
    // The point pass's file from what the line pass kept of it.
    void ConvertSpooled(Pass& pass, const PointSpool::File& file);
    // One object of `path` (object_, its vertices) for the pass.
    void TakeObject(Pass& pass, const std::string& path, std::uint64_t objectOffset, std::span<const double> xs,
                    std::span<const double> ys);
    void ReportReaderWarnings(const std::vector<ReadWarning>& warnings);
    void AddWarning(std::string text);
    void ReportError(const std::string& text);  // stop icon, caption "Ошибка"

    RunUi* ui_ = nullptr;
    const RunInputs* in_ = nullptr;
    RunSummary summary_;
    ObjectFileReader reader_;
    ObjectRecord object_;
    Palette palette_;
    PaletteColour colour_;
    std::unique_ptr<RunProgress> progress_;  // the run's one bar, the component's reading within it
    std::int32_t readCount_ = 0;   // the integer ReadFromSHP hands to WriteToSHP
    std::vector<std::pair<int, int>> readPairs_;
    std::vector<int> writeInts_;
    std::set<std::string> warningsSeen_;  // an object file may be read by both passes
    // The points the line pass met, for the point pass (both targets chosen).
    std::unique_ptr<PointSpool> spool_;
    std::unique_ptr<SheetPlacementCheck> placement_;  // with a coordinate system chosen
    std::size_t pointFiles_ = 0;  // object files the point pass took up so far
    std::vector<std::uint64_t> sheetBytes_;  // bytes of each object file of the run, for the bar
};

} // namespace zent6
