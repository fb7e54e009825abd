#include "converter/core/run.h"
#include "converter/core/qmlstyle.h"
#include "converter/core/companions.h"
#include "converter/core/srs.h"
#include "components/ledgra/DefaultFields.h"

#include <cerrno>
#include <cmath>
#include <span>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converter/core/sheetframes.h"
#include "converter/core/targetcommit.h"
#include "converter/core/triplecheck.h"
#include "platform/codepage.h"
#include "platform/fileerror.h"
#include "platform/folders.h"
#include "platform/safereplace.h"
#include "platform/event.h"

namespace zent6 {

namespace {

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint64_t FileBytes(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}



} // namespace

// The run's one progress bar. The work is counted in bytes, planned when
// the passes start; each piece (an object file of a pass, an existing
// shapefile read before adding) moves the bar across its own share.
class RunProgress : public KVSProgress {
public:
    explicit RunProgress(RunUi*& ui) : ui_(ui) {}

    void Start(std::uint64_t total)
    {
        total_ = total;
        done_ = piece_ = 0;
        shown_ = -1;
        component_ = false;
        ui_->ProgressRange(0, 1000);
        Show(0);
        ui_->ProgressShow(true);
    }
    // The next piece of work, `bytes` of the plan; `component`: the shape
    // component's own progress moves the bar across it.
    void BeginPiece(std::uint64_t bytes, bool component = false)
    {
        piece_ = bytes;
        component_ = component;
    }
    // Where the current piece stands, in thousandths.
    void Within(int thousandths)
    {
        const int t = thousandths < 0 ? 0 : thousandths > 1000 ? 1000 : thousandths;
        Show(piece_ * static_cast<std::uint64_t>(t) / 1000);
    }
    void EndPiece()
    {
        done_ += piece_;
        piece_ = 0;
        component_ = false;
        Show(0);
    }
    void Complete()
    {
        if (shown_ < 1000) ui_->ProgressPos(shown_ = 1000);
    }

    // The shape component: its reading counts within the current piece;
    // its writing after each sheet leaves the bar where it is.
    void SetRange(int lower, int upper) override
    {
        lower_ = lower;
        upper_ = upper;
    }
    void SetPos(int pos) override
    {
        if (!component_ || upper_ <= lower_) return;
        Within(static_cast<int>(1000LL * (pos - lower_) / (upper_ - lower_)));
    }

private:
    void Show(std::uint64_t within)
    {
        const std::uint64_t at = done_ + within;
        const int pos = total_ == 0 ? 0 : at >= total_ ? 1000 : static_cast<int>(at * 1000 / total_);
        if (pos <= shown_) return;
        ui_->ProgressPos(shown_ = pos);
    }

    RunUi*& ui_;
    std::uint64_t total_ = 0, done_ = 0, piece_ = 0;
    int shown_ = -1;
    int lower_ = 0, upper_ = 1000;
    bool component_ = false;
};

// One pass of a run: lines or points.
struct ConversionRun::Pass {
    ShapeKind kind = ShapeKind::Lines;
    std::string folder, name;
    bool shpExists = false;
    int overwrite = 0;           // 1 overwrite, 0 add
    kvsObjType expected = kvsNone;
    COutFieldArray* fields = nullptr;
    PassSummary* summary = nullptr;
    KVStoSHP* shapes = nullptr;
    std::unique_ptr<TargetCommit> target;  // set when the pass's shapefile is chosen
    RowFiller* rows = nullptr;   // the rows of runTable, once it is set up
    std::string addError;        // first failure of AddPoint/AddLine or of a row
    std::size_t sheetsDone = 0;  // sheets converted (in part, for the last of a stopped pass)
    std::string existingPrj;     // the target's ".prj" in add mode, kept as it is
};

namespace {

// The database folder as the metadata records it: absolute, with its
// separator, so that a relative path typed another time means the same.
std::string DatabaseOf(const RunInputs& in)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::weakly_canonical(std::filesystem::absolute(in.dbFolder, ec), ec);
    std::string text = ec ? in.dbFolder : folder.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

// Whether another sheet of the run has the name of sheet i.
bool SheetNameShared(const std::vector<SheetEntry>& sheets, std::size_t i)
{
    for (std::size_t k = 0; k < sheets.size(); ++k)
        if (k != i && sheets[k].label == sheets[i].label) return true;
    return false;
}

// Styles earlier versions wrote without a marker, recognised as ours.
std::vector<std::string> EarlierStyles(ShapeKind kind)
{
    const StyleGeometry g = kind == ShapeKind::Points ? StyleGeometry::Points : StyleGeometry::Lines;
    return {QgisStyle(g, "COLORREF", "Text"), QgisStyle(g, "COLORREF", "")};
}

// The most of a file's text a message quotes.
constexpr std::size_t kQuotedChars = 200;

std::string MetadataKeptText(const std::string& path, const std::string& why)
{
    return "Файл метаданных " + path + " оставлен как есть, запись о конвертации в него не добавлена: " + why + ".";
}

}  // namespace

ConversionRun::ConversionRun() : progress_(std::make_unique<RunProgress>(ui_)) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::OnWriteShape(KVStoSHP& shapes)
{
    std::string error;
    if (object_.pointCount != 1) shapes.AddLine(lineRecord, error);
    else shapes.AddPoint(pointRecord, error);
}

bool ConversionRun::WriteShapes(KVStoSHP& shapes, const std::string& folder, const std::string& name, kvsObjType type,
                                std::string& error)
{
    return shapes.WriteToSHP(folder, name, type, readCount_, writeInts_, error, progress_.get(), true,
                             &ui_->CancelEvent());
}

void ConversionRun::ReportError(const std::string& text)
{
    ++summary_.errors;
    ui_->Message(text, "Ошибка", true);
}

RunSummary ConversionRun::Execute(const RunInputs& in, FieldSet& pointFields, FieldSet& lineFields, RunUi& ui)
{
    ui_ = &ui;
    in_ = &in;
    summary_ = RunSummary{};
    reader_.clearWarnings();
    warningsSeen_.clear();

    ui.EnableControls(false);

    Pass lines, points;
    lines.kind = ShapeKind::Lines;
    points.kind = ShapeKind::Points;
    lines.folder = ShapeFolder(in.linePath);
    lines.name = ShapeName(in.linePath);
    points.folder = ShapeFolder(in.pointPath);
    points.name = ShapeName(in.pointPath);
    lines.expected = kvsLine;
    points.expected = kvsPoint;
    lines.fields = &lineFields.chosen();
    points.fields = &pointFields.chosen();
    lines.summary = &summary_.lines;
    points.summary = &summary_.points;
    for (Pass* p : {&lines, &points}) {
        const bool chosen = p == &lines ? !in.linePath.empty() : !in.pointPath.empty();
        // An existing "ROADS.SHP" is the target whatever the case of its name.
        const std::string shp = platform::ExistingSpelling(p->folder + p->name + ".shp");
        p->shpExists = chosen && FileExists(shp);
        p->fields->folder = p->folder;
        p->fields->name = p->name;
        p->summary->shpPath = chosen ? shp : std::string();
    }

    // The palette is read afresh for every run; without it nothing is touched.
    if (!palette_.Load(in.palettePath)) {
        ++summary_.errors;
        ui.Message(PaletteOpenErrorText(), PaletteErrorCaption(), true);
        ui.EnableControls(true);
        ui.ProgressShow(false);
        summary_.end = RunSummary::End::PaletteMissing;
        return summary_;
    }

    // One writer per target: a second run (another window, the batch tool)
    // on the same shapefile is refused before anything is touched. Under the
    // lock, what a killed run left beside the target is cleaned up first.
    for (Pass* p : {&lines, &points}) {
        if (p->summary->shpPath.empty()) continue;
        p->target = std::make_unique<TargetCommit>(p->folder, p->name);
        std::string error;
        if (!p->target->Lock(error)) {
            ReportError(error);
            return EndEarly(RunSummary::End::Failed);
        }
    }
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        const std::string notice = p->target->CleanUp();
        if (!notice.empty()) AddWarning(notice);
        // Whatever the case of its name ("ROADS.SHP" from a FAT disk).
        p->shpExists = FileExists(p->target->TargetPath(".shp"));
    }
    // A name of a target that is not the user's to write (a link another
    // user planted in a shared folder, say) stops the run before any file
    // of either target is read or written.
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        std::string error;
        if (!p->target->CheckNames(error)) {
            ReportError(error);
            return EndEarly(RunSummary::End::Failed);
        }
    }

    // Files beside the shapefile that are a person's own are left alone: a
    // style QGIS saved or a hand-edited one, and a metadata file that cannot
    // be read or replaced.
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        const std::string qml = p->target->TargetPath(".qml");
        if (StyleOwnerOf(qml, EarlierStyles(p->kind)) == StyleOwner::Users) {
            p->target->LeaveAlone(".qml");
            if (in.writeStyle) AddWarning(UserStyleKeptText(qml));
        }
        const std::string qmd = p->target->TargetPath(".qmd");
        std::string document, error, real;
        bool missing = false;
        if (!platform::ReadRegularFile(qmd, document, error, &missing, 16u << 20)) {
            if (!missing) {
                p->target->LeaveAlone(".qmd");
                AddWarning(MetadataKeptText(qmd, error));
            }
        } else if (const std::string problem = MetadataProblem(document); !problem.empty()) {
            p->target->LeaveAlone(".qmd");
            AddWarning(MetadataKeptText(qmd, problem));
        } else if (!platform::CheckReplaceable(qmd, real, error)) {
            p->target->LeaveAlone(".qmd");
            AddWarning(MetadataKeptText(qmd, error));
        }
    }

    // A target file that could never be replaced (a folder, a pipe, a
    // read-only file) is refused before anything else is asked or written.
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        std::string error;
        if (!p->target->CheckReplaceable(error)) {
            ReportError(error);
            return EndEarly(RunSummary::End::Failed);
        }
    }

    // Add or overwrite: adding to a shapefile of another kind is only done
    // by overwriting it, and only when the user agrees.
    lines.overwrite = points.overwrite = in.mode;
    const kvsObjType pointType = KVStoSHP::GetTypeSHP(points.folder, points.name);
    const kvsObjType lineType = KVStoSHP::GetTypeSHP(lines.folder, lines.name);
    struct Question {
        Pass* pass;
        kvsObjType type;
        const char* text;
    };
    const Question questions[] = {
        {&points, pointType, "Для добавления точек выбран не точечный Shape\r\nПродолжить с перезаписыванием данных?"},
        {&lines, lineType, "Для добавления линий выбран не линейный Shape\r\nПродолжить с перезаписыванием данных?"},
    };
    for (const Question& q : questions) {
        if (q.type == q.pass->expected || !q.pass->shpExists || in.mode != 0) continue;
        if (!ui.AskYesNo(std::string(q.text), std::string("Внимание!"))) return EndEarly(RunSummary::End::Refused);
        q.pass->overwrite = 1;
    }

    // The coordinate system: overwriting, the ".prj" is the chosen one or
    // none; adding, the existing one stays and must mean the chosen system.
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        const std::string prj = p->target->TargetPath(".prj");
        if (p->overwrite) {
            if (in.prjWkt.empty()) p->target->RemoveOnCommit(".prj");
            continue;
        }
        std::string existing, error;
        bool missing = false;
        if (!platform::ReadRegularFile(prj, existing, error, &missing, 1u << 20)) {
            if (missing) continue;  // none yet: the chosen one is written
            ReportError("Shape файл " + p->summary->shpPath + " нельзя дополнить: " + error + ".\nНичего не изменено.");
            return EndEarly(RunSummary::End::Failed);
        }
        if (!in.prjWkt.empty() && !SameSystem(existing, in.prjWkt)) {
            // The file's text may be anything: quoted on one line, cut.
            ReportError("Shape файл " + p->summary->shpPath + " нельзя дополнить: его система координат — " +
                        PrintableText(SystemName(existing), kQuotedChars) + " (файл " + prj + "), а выбрана " +
                        PrintableText(SystemName(in.prjWkt), kQuotedChars) +
                        ". В одном файле не может быть двух систем координат: выберите систему файла или "
                        "перезапишите его.\nНичего не изменено.");
            return EndEarly(RunSummary::End::Failed);
        }
        p->existingPrj = existing;
    }

    // Adding sheets that the target's metadata says were added before would
    // repeat every object: asked first (the answer Enter gives is No). A
    // metadata file the run leaves alone (read-only, say) still tells.
    for (Pass* p : {&lines, &points}) {
        if (!p->target || p->overwrite || !p->shpExists) continue;
        std::string document, error;
        if (!platform::ReadRegularFile(p->target->TargetPath(".qmd"), document, error, nullptr, 16u << 20)) continue;
        std::vector<std::pair<std::int32_t, std::string>> wanted;
        for (const SheetEntry& e : in.sheets) wanted.push_back({e.index, e.label});
        const std::vector<std::string> before = SheetsAddedBefore(document, DatabaseOf(in), in.kvsNumber, wanted);
        if (before.empty()) continue;
        std::string list;
        for (const std::string& b : before) list += "\r\n    " + b;
        if (!ui.AskYesNoDefaultNo("В Shape файл " + p->summary->shpPath + " уже добавлены объекты этих листов БД " +
                                      DatabaseOf(in) + ", КВС " + std::to_string(in.kvsNumber) + ":" + list +
                                      "\r\nДобавить их ещё раз? Каждый объект этих листов будет в файле дважды.",
                                  "Внимание!"))
            return EndEarly(RunSummary::End::Refused);
    }

    // In add mode a shapefile whose files are already out of step is
    // refused now, before any file of either target is written.
    for (Pass* p : {&lines, &points}) {
        if (!p->target) continue;
        std::string error;
        if (!p->overwrite && !CheckTripleInStep(p->folder, p->name, error)) {
            ReportError("Shape файл " + p->summary->shpPath + " нельзя дополнить: " + error +
                        std::string(".\nНичего не изменено."));
            return EndEarly(RunSummary::End::Failed);
        }
    }

    // Add mode keeps every column and value of the existing table: its text
    // must be readable, and a column the chosen set leaves out goes only
    // when the user says so.
    for (Pass* p : {&lines, &points}) {
        if (!p->target || p->overwrite) continue;
        CODBCTable existing;
        existing.OpenDBFfromPath(p->folder);
        if (!existing.OpenTable(p->name)) continue;  // none: nothing to keep
        if (existing.CodePage() != 0 && !CODBCTable::IconvName(existing.CodePage())) {
            const std::string said = existing.CodePageText().empty() ? std::string("указана в заголовке")
                                                                      : "\"" + platform::AnsiToUtf8(existing.CodePageText()) + "\"";
            ReportError("Shape файл " + p->summary->shpPath + " нельзя дополнить: кодировка таблицы атрибутов " +
                        p->folder + p->name + ".dbf (" + said +
                        ") не распознана, её текст нельзя перенести без искажений.\nНичего не изменено.");
            return EndEarly(RunSummary::End::Failed);
        }
        const std::vector<std::string> left = p->fields->ColumnsLeftOut(existing);
        if (left.empty()) continue;
        std::string names;
        for (const std::string& n : left) names += (names.empty() ? "" : ", ") + n;
        if (!ui.AskYesNo("В выбранном наборе нет полей таблицы атрибутов " + p->folder + p->name + ".dbf:\r\n" +
                             names + "\r\nПри добавлении эти поля будут удалены вместе со значениями. Продолжить?",
                         "Внимание!"))
            return EndEarly(RunSummary::End::Refused);
    }

    // With both targets the line pass keeps the points it meets, beside the
    // point target, so that the point pass need not read every object file
    // again; without that file the point pass reads them as before.
    spool_.reset();
    pointFiles_ = 0;
    if (lines.target && points.target) {
        spool_ = std::make_unique<PointSpool>();
        if (!spool_->Open(points.folder)) spool_.reset();
    }

    // The work of the whole run, for its one bar: every object file once
    // per pass, and an existing shapefile read before adding to it.
    {
        std::uint64_t sheetBytes = 0;
        const std::size_t sheets = in.allSheets ? in.sheets.size() : std::min<std::size_t>(in.sheets.size(), 1);
        sheetBytes_.assign(sheets, 0);
        for (std::size_t i = 0; i < sheets; ++i)
            sheetBytes += sheetBytes_[i] =
                FileBytes(ExistingObjectFilePath(in.dbFolder, in.kvsNumber, in.sheets[i].index));
        std::uint64_t total = 0;
        for (Pass* p : {&lines, &points}) {
            if (!p->target) continue;
            total += sheetBytes;
            if (!p->overwrite && p->shpExists) total += FileBytes(p->summary->shpPath);
        }
        progress_->Start(total);
    }

    // With a coordinate system known, objects that lie outside the frame
    // their sheet's name fixes are counted: a sign of a wrong system or axis
    // order, told after the run, never a refusal.
    placement_.reset();
    if (!in.prjWkt.empty()) {
        std::vector<SheetPlacementCheck::File> files;
        for (const SheetEntry& s : in.sheets)
            files.push_back({ExistingObjectFilePath(in.dbFolder, in.kvsNumber, s.index), s.label});
        placement_ = std::make_unique<SheetPlacementCheck>(in.prjWkt, files);
    }

    bool failed = false;
    for (Pass* p : {&lines, &points}) {
        // A stop request ends the run after the pass it came in: the point
        // pass never starts, so nothing of the point shapefile is touched.
        if (p == &points && !ui.CanContinue()) break;
        const PassResult r = RunPass(*p);
        if (r == PassResult::Abort) return EndEarly(ui.CanContinue() ? RunSummary::End::Failed : RunSummary::End::Stopped);
        failed = failed || r == PassResult::Failed;
    }

    spool_.reset();
    if (placement_) {
        summary_.outsideSheets = placement_->Outside();
        for (const std::string& text : placement_->WarningTexts()) AddWarning(text);
        placement_.reset();
    }
    pointFields.stale = true;
    lineFields.stale = true;
    if (ui.CanContinue() && !failed) progress_->Complete();
    ui.EnableControls(true);
    ui.ProgressShow(false);
    if (!ui.CanContinue()) summary_.end = RunSummary::End::Stopped;
    else if (failed) summary_.end = RunSummary::End::Failed;
    return summary_;
}

RunSummary ConversionRun::EndEarly(RunSummary::End end)
{
    spool_.reset();
    ui_->EnableControls(true);
    ui_->ProgressShow(false);
    summary_.end = end;
    return summary_;
}

// The companions of a target — ".prj", ".qml", ".qmd" — written under its
// hidden name so that they are switched in with the shapefile.
bool ConversionRun::WriteCompanions(Pass& pass, const COutFieldArray& fields, std::string& error)
{
    TargetCommit& target = *pass.target;
    // A new file under the run's own name: whatever stands there already
    // (a link someone put in the way) is never written through.
    auto put = [&](const std::string& extension, const std::string& bytes) {
        const std::string path = target.TempPath(extension);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        bool ok = fd >= 0;
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        if (!ok) error = "Не удалось записать файл " + target.TargetPath(extension) + ": " + platform::FileErrorText(errno);
        return ok;
    };
    // Adding keeps the existing ".prj" as it is (it means the chosen system).
    if (!in_->prjWkt.empty() && pass.existingPrj.empty() && !put(".prj", in_->prjWkt)) return false;

    if (!target.LeftAlone(".qml")) {
        std::string colour, text;
        for (const COutField& f : fields.Fields()) {
            if (f.content == ledgra::ContentColourRef && colour.empty()) colour = f.name;
            if (f.content == ledgra::ContentText && text.empty()) text = f.name;
        }
        const StyleGeometry geometry = pass.kind == ShapeKind::Points ? StyleGeometry::Points : StyleGeometry::Lines;
        if (in_->writeStyle && !colour.empty()) {
            if (!put(".qml", MarkedStyle(QgisStyle(geometry, colour, text)))) return false;
        } else {
            // Off, or a table without colours: our old style would draw from
            // a column that is not there.
            target.RemoveOnCommit(".qml");
        }
    }

    if (!target.LeftAlone(".qmd")) {
        Provenance p;
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        p.when = when;
        p.program = in_->program.empty() ? std::string("zent6") : in_->program;
        p.database = DatabaseOf(*in_);
        p.kvsNumber = in_->kvsNumber;
        p.kvsName = in_->kvsName;
        for (std::size_t i = 0; i < in_->sheets.size() && i < pass.sheetsDone; ++i)
            p.sheets.push_back({in_->sheets[i].index, in_->sheets[i].label});
        p.encoding = in_->encoding == 0 ? "DOS (cp866)" : "Windows (cp1251)";
        p.append = !pass.overwrite;
        p.swapXY = in_->swapXY;
        const std::string& srs = pass.existingPrj.empty() ? in_->prjWkt : pass.existingPrj;
        p.srs = srs.empty() ? std::string() : SystemName(srs);
        p.objects = pass.summary->shapesAdded;
        p.points = pass.kind == ShapeKind::Points;
        std::string document, readError;
        platform::ReadRegularFile(target.TargetPath(".qmd"), document, readError, nullptr, 16u << 20);
        const std::string title = "КВС " + std::to_string(in_->kvsNumber) + " — " + in_->kvsName;
        const std::string abstract = std::string(pass.kind == ShapeKind::Points ? "Точечные" : "Линейные") +
                                     " объекты БД ЗЕНТ 6 " + p.database + ", " + title + ".";
        const std::string updated =
            MetadataWithEntry(document, p, pass.name, title, abstract, pass.overwrite != 0);
        if (!updated.empty() && !put(".qmd", updated)) return false;
    }
    return true;
}

ConversionRun::PassResult ConversionRun::RunPass(Pass& pass)
{
    if (!pass.target) return PassResult::Done;  // no shapefile chosen: skipped
    pass.summary->ran = true;
    RunUi& ui = *ui_;
    TargetCommit& target = *pass.target;
    const unsigned flags = in_->encoding == 0 ? kTableDos : 0u;
    const std::string realTable = pass.folder + pass.name + ".dbf";
    // Everything of the pass is written under the run's hidden name beside
    // the target and switched in place at the end (TargetCommit).
    const std::string tempName = target.TempName();
    COutFieldArray& fields = *pass.fields;

    // Ends the whole run before anything of this pass is in place: the
    // user's files stay as they were. A stop request ends it quietly.
    auto abort = [&](const std::string& message) {
        runTable.Close();
        target.Discard();
        if (!message.empty() && ui.CanContinue())
            ReportError(message + "\nShape файл " + pass.summary->shpPath +
                                       " и его таблица атрибутов остались прежними.");
        return PassResult::Abort;
    };

    auto shapes = std::make_unique<KVStoSHP>();
    pass.shapes = shapes.get();
    runTable.OpenDBFfromPath(pass.folder);

    if (!fields.CreateTable(runTable, tempName, flags))
        return abort("Не удалось создать таблицу атрибутов " + realTable + "\n" + runTable.GetLastError());
    if (!pass.overwrite) {
        if (!fields.Loadtable(runTable, &ui.CancelEvent()))
            return abort("Не удалось перенести записи таблицы атрибутов " + realTable + "\n" +
                         runTable.GetLastError());
        kvsObjType type = pass.expected;
        std::string error;
        readCount_ = 0;
        if (pass.shpExists) {
            ui.ProgressText(ReadingProgressText(pass.kind, pass.summary->shpPath));
            progress_->BeginPiece(FileBytes(pass.summary->shpPath), true);
        }
        const bool read = shapes->ReadFromSHP(pass.folder, pass.name, type, readCount_, readPairs_, error, true,
                                              progress_.get(), true, &ui.CancelEvent(), true);
        if (pass.shpExists) progress_->EndPiece();
        if (read) {
            pass.summary->shapesBefore = readCount_;
        } else if (pass.shpExists) {
            // The existing shapes cannot be carried over: nothing is written.
            runTable.Close();
            target.Discard();
            if (ui.CanContinue()) {
                ++summary_.errors;
                ui.Message(error, std::string(), false);
            }
            return PassResult::Abort;
        }
    }

    // The shapes go straight into new files beside the run's other hidden
    // files (an existing shapefile copied in first); files that cannot be
    // made or filled end the pass as any other failed write does.
    {
        std::string error;
        if (!shapes->StartWriting(pass.folder, tempName, error)) return abort(error);
    }

    // Converting the objects; the new shapefile is completed after every
    // sheet. A write that fails ends the pass: nothing of it is kept.
    RowFiller rows(runTable, fields);
    pass.rows = &rows;
    bool ok = true;
    std::string writeError;
    auto write = [&]() {
        std::string error;
        if (WriteShapes(*shapes, pass.folder, tempName, pass.expected, error)) return;
        ok = false;
        writeError = error;
    };
    if (in_->allSheets) {
        for (std::size_t i = 0; i < in_->sheets.size(); ++i) {
            if (!ui.CanContinue()) break;
            const std::string file = ExistingObjectFilePath(in_->dbFolder, in_->kvsNumber, in_->sheets[i].index);
            ui.ProgressText(SheetProgressText(pass.kind, i + 1, in_->sheets.size(), in_->sheets[i].label, file,
                                              SheetNameShared(in_->sheets, i)));
            pass.sheetsDone = i + 1;
            progress_->BeginPiece(i < sheetBytes_.size() ? sheetBytes_[i] : 0);
            ConvertFile(pass, file);
            progress_->EndPiece();
            write();
            if (!ok) break;
        }
        if (in_->sheets.empty()) write();
    } else {
        if (!in_->sheets.empty()) {
            const std::string file = ExistingObjectFilePath(in_->dbFolder, in_->kvsNumber, in_->sheets.front().index);
            ui.ProgressText(SheetProgressText(pass.kind, 1, 1, in_->sheets.front().label, file, false));
            pass.sheetsDone = 1;
            progress_->BeginPiece(sheetBytes_.empty() ? 0 : sheetBytes_.front());
            ConvertFile(pass, file);
            progress_->EndPiece();
        }
        write();
    }
    shapes.reset();
    pass.shapes = nullptr;
    pass.rows = nullptr;

    auto failPass = [&](const std::string& message) {
        runTable.Close();
        target.Discard();
        ReportError(message + "\nShape файл " + pass.summary->shpPath + " и его таблица атрибутов остались прежними.");
        pass.summary->shapesAdded = pass.summary->rowsAdded = 0;
        return PassResult::Failed;
    };
    if (!ok) return failPass(writeError);
    if (!pass.addError.empty()) return failPass(pass.addError);

    // The table, then the switch of all four files. A stop request made
    // during the pass still gets here: what was converted is kept.
    if (runTable.SaveChanges() == 0)
        return failPass("Не удалось сохранить таблицу атрибутов " + realTable + "\n" + runTable.GetLastError());
    if (runTable.UnfitNumbers() > 0)
        AddWarning(UnfitNumbersText(realTable, runTable.UnfitNumbers(), runTable.FirstUnfitColumn()));
    runTable.Close();
    std::string error;
    if (!WriteCompanions(pass, fields, error)) return failPass(error);
    if (!target.Commit(error)) {
        ReportError(error);
        pass.summary->shapesAdded = pass.summary->rowsAdded = 0;
        return PassResult::Failed;
    }
    pass.summary->completed = true;
    return PassResult::Done;
}

void ConversionRun::ConvertFile(Pass& pass, const std::string& path)
{
    RunUi& ui = *ui_;
    const bool pointPass = pass.kind == ShapeKind::Points;
    if (pointPass && spool_) {
        if (const PointSpool::File* kept = spool_->Find(pointFiles_++, path)) {
            ConvertSpooled(pass, *kept);
            return;
        }
    }
    // The line pass keeps the points it meets for the point pass.
    PointSpool* spool = !pointPass && spool_ ? spool_.get() : nullptr;
    if (spool) spool->BeginFile(path);
    bool whole = false;
    std::uint64_t size = 0;
    if (reader_.open(path)) {
        ++summary_.filesRead;
        size = reader_.size();
        summary_.bytesRead += static_cast<std::int64_t>(size);
        int shown = 0;
        std::uint64_t offset = reader_.position();  // of the object read next
        whole = true;
        for (;;) {
            if (!ui.CanContinue()) {
                whole = false;
                break;
            }
            if (!reader_.next(object_)) break;
            ++summary_.objectsRead;
            const std::uint64_t objectOffset = offset;
            offset = reader_.position();
            const auto xs = reader_.xs();
            const auto ys = reader_.ys();
            if (spool && object_.pointCount == 1) spool->Add(objectOffset, object_, xs[0], ys[0]);
            TakeObject(pass, path, objectOffset, xs, ys);
            const int pos = reader_.progress();
            if (pos != shown) {
                shown = pos;
                progress_->Within(pos);
            }
        }
        reader_.close();
    }
    if (spool) spool->EndFile(size, whole);
    ReportReaderWarnings(reader_.warnings());
    reader_.clearWarnings();
}

void ConversionRun::ConvertSpooled(Pass& pass, const PointSpool::File& file)
{
    RunUi& ui = *ui_;
    int shown = 0;
    PointSpool::Reader points = spool_->Read(file);
    SpooledPoint p;
    while (ui.CanContinue() && points.Next(p)) {
        object_ = p.object;
        TakeObject(pass, file.path, p.offset, std::span<const double>(&p.x, 1), std::span<const double>(&p.y, 1));
        // Where the reader of the file would stand: after the point's record.
        const std::uint64_t after = p.offset + kObjectRecordSize + 16;
        const int pos = file.size == 0 || after >= file.size ? 1000 : static_cast<int>(after * 1000 / file.size);
        if (pos != shown) {
            shown = pos;
            progress_->Within(pos);
        }
    }
    if (points.Failed()) {
        ReadWarning w;
        w.kind = ReadWarning::Kind::ReadError;
        w.path = file.path;
        w.offset = points.Offset();
        ReportReaderWarnings({w});
    }
}

void ConversionRun::TakeObject(Pass& pass, const std::string& path, std::uint64_t objectOffset,
                               std::span<const double> xs, std::span<const double> ys)
{
    RunUi& ui = *ui_;
    const bool pointPass = pass.kind == ShapeKind::Points;
    if (in_->swapXY) std::swap(xs, ys);  // the first coordinate is north
    const bool ours = pointPass ? object_.pointCount == 1 : object_.pointCount != 1;
    if (placement_ && ours) placement_->Object(path, xs, ys);
    colour_ = palette_.Colour(object_.colour);
    KVStoSHP* shapes = pass.shapes;
    int id = -1;
    bool taken = false;
    if (ours && !AllFinite(xs, ys)) {
        // A coordinate that is not a number (or infinite) would make
        // the shape and the file's extent meaningless: skipped.
        ++summary_.warnings;
        ui.Warning("Файл объектов " + path + ": объект со смещением " + std::to_string(objectOffset) +
                   " имеет недопустимые координаты (не число или бесконечность) и пропущен");
    } else if (pointPass && object_.pointCount == 1) {
        pointRecord.xy = XY(xs[0], ys[0]);
        OnWriteShape(*shapes);
        id = pointRecord.id;
        taken = true;
    } else if (!pointPass && object_.pointCount != 1) {
        // The component writes a run of equal vertices once (the old
        // system handed each vertex twice for that; once gives the same
        // shape).
        lineRecord.points.resize(xs.size());
        XY* out = lineRecord.points.data();
        for (std::size_t i = 0; i < xs.size(); ++i) out[i] = XY(xs[i], ys[i]);
        OnWriteShape(*shapes);
        id = lineRecord.id;
        taken = true;
    }
    if (taken) {
        // A shape the component refused gets no row, so that the table
        // stays in step with the shapefile.
        if (id < 0) {
            if (pass.addError.empty())
                pass.addError = "Не удалось добавить объект в Shape " + pass.summary->shpPath + "\n" +
                                shapes->GetLastError();
        } else {
            ++pass.summary->shapesAdded;
            if (pass.rows->Fill(id, object_, colour_.colourRef) >= 0)
                ++pass.summary->rowsAdded;
            else if (pass.addError.empty())
                pass.addError = "Не удалось добавить запись в таблицу атрибутов " + pass.folder + pass.name + "\n" +
                                runTable.GetLastError();
        }
    }
    lineRecord.points.clear();
}

// A damaged file is read by both passes (unless its points were kept): its
// warnings count once.
void ConversionRun::ReportReaderWarnings(const std::vector<ReadWarning>& warnings)
{
    for (const ReadWarning& w : warnings) AddWarning(w.Text());
}

// Counts a warning once, tells the user and keeps its text for the summary.
void ConversionRun::AddWarning(std::string text)
{
    if (!warningsSeen_.insert(text).second) return;
    ++summary_.warnings;
    ui_->Warning(text);
    if (summary_.warningTexts.size() < kWarningTextsKept) summary_.warningTexts.push_back(std::move(text));
}

} // namespace zent6
