#include "converter/core/run.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "platform/codepage.h"
#include "platform/fileerror.h"
#include "platform/event.h"

namespace zent6 {

namespace {

// The component's progress goes to the run's progress bar.
class UiProgress : public KVSProgress {
public:
    explicit UiProgress(RunUi*& ui) : ui_(ui) {}
    void SetRange(int lower, int upper) override { ui_->ProgressRange(lower, upper); }
    void SetPos(int pos) override { ui_->ProgressPos(pos); }

private:
    RunUi*& ui_;
};

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string Ansi(const std::string& utf8)
{
    return platform::Utf8ToAnsi(utf8);
}


} // namespace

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
    std::string addError;        // first failure of AddPoint/AddLine or of a row
};

ConversionRun::ConversionRun() : progress_(std::make_unique<UiProgress>(ui_)) {}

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
    ui_->Message(text, Ansi("Ошибка"), true);
}

RunSummary ConversionRun::Execute(const RunInputs& in, FieldSet& pointFields, FieldSet& lineFields, RunUi& ui)
{
    ui_ = &ui;
    in_ = &in;
    summary_ = RunSummary{};
    reader_.clearWarnings();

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
        p->shpExists = chosen && FileExists(p->folder + p->name + ".shp");
        p->fields->folder = p->folder;
        p->fields->name = p->name;
        p->summary->shpPath = chosen ? p->folder + p->name + ".shp" : std::string();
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
        if (!ui.AskYesNo(Ansi(q.text), Ansi("Внимание!"))) {
            ui.EnableControls(true);
            ui.ProgressShow(false);
            summary_.end = RunSummary::End::Refused;
            return summary_;
        }
        q.pass->overwrite = 1;
    }

    bool failed = false;
    for (Pass* p : {&lines, &points}) {
        // A stop request ends the run after the pass it came in: the point
        // pass never starts, so nothing of the point shapefile is touched.
        if (p == &points && !ui.CanContinue()) break;
        const PassResult r = RunPass(*p);
        if (r == PassResult::Abort) {
            summary_.end = RunSummary::End::Failed;
            return summary_;
        }
        failed = failed || r == PassResult::Failed;
    }

    pointFields.stale = true;
    lineFields.stale = true;
    ui.EnableControls(true);
    ui.ProgressShow(false);
    if (!ui.CanContinue()) summary_.end = RunSummary::End::Stopped;
    else if (failed) summary_.end = RunSummary::End::Failed;
    return summary_;
}

ConversionRun::PassResult ConversionRun::RunPass(Pass& pass)
{
    if (pass.summary->shpPath.empty()) return PassResult::Done;  // no shapefile chosen: skipped
    pass.summary->ran = true;
    RunUi& ui = *ui_;
    const unsigned flags = in_->encoding == 0 ? kTableDos : 0u;
    const std::string realTable = pass.folder + pass.name + ".dbf";
    const std::string tempName = pass.name + "_TEMP";
    COutFieldArray& fields = *pass.fields;

    // Ends the whole run before anything of this pass is written: the
    // user's files stay as they were (an unsaved new table is discarded).
    auto abort = [&](const std::string& message) {
        runTable.Close();
        ui.EnableControls(true);
        ui.ProgressShow(false);
        if (!message.empty()) ReportError(message);
        return PassResult::Abort;
    };

    auto shapes = std::make_unique<KVStoSHP>();
    pass.shapes = shapes.get();
    runTable.OpenDBFfromPath(pass.folder);

    if (pass.overwrite) {
        // The old table is not deleted here: the new one is written under a
        // temporary name and replaces it only when it is saved, so a failure
        // on the way leaves the user's table as it was. What could never be
        // replaced (a folder of that name) is refused now, before anything
        // is written.
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(realTable, ec);
        if (std::filesystem::exists(status) && std::filesystem::is_directory(status))
            return abort(Ansi("Не удалось удалить старую таблицу атрибутов " + realTable + "\n") +
                         platform::FileErrorText(EISDIR));
        if (!fields.CreateTable(runTable, pass.name, flags))
            return abort(Ansi("Не удалось создать таблицу атрибутов " + realTable + "\n") + runTable.GetLastError());
    } else {
        if (!fields.CreateTable(runTable, tempName, flags))
            return abort(Ansi("Не удалось создать временную таблицу атрибутов " + pass.folder + tempName +
                              ".dbf\n") +
                         runTable.GetLastError());
        if (!fields.Loadtable(runTable))
            return abort(Ansi("Не удалось перенести записи таблицы атрибутов " + realTable + "\n") +
                         runTable.GetLastError());
        kvsObjType type = pass.expected;
        std::string error;
        readCount_ = 0;
        if (shapes->ReadFromSHP(pass.folder, pass.name, type, readCount_, readPairs_, error, true, progress_.get(),
                                true, &ui.CancelEvent(), true)) {
            pass.summary->shapesBefore = readCount_;
        } else if (pass.shpExists) {
            // The existing shapes cannot be carried over: nothing is written.
            runTable.Close();
            ui.EnableControls(true);
            if (in_->allSheets) ui.ProgressShow(false);
            if (ui.CanContinue()) {
                ++summary_.errors;
                ui.Message(error, std::string(), false);
            }
            return PassResult::Abort;
        }
    }

    // Converting the objects; the shapefile is written after every sheet.
    bool ok = true;
    auto write = [&]() {
        std::string error;
        if (WriteShapes(*shapes, pass.folder, pass.name, pass.expected, error)) return;
        ok = false;
        ++summary_.errors;
        if (ui.CanContinue()) ui.Message(error, std::string(), false);
    };
    if (in_->allSheets) {
        for (const SheetEntry& sheet : in_->sheets) {
            if (!ui.CanContinue()) break;
            ConvertFile(pass, ObjectFilePath(in_->dbFolder, in_->kvsNumber, sheet.index));
            ui.ProgressShow(false);
            write();
        }
        if (in_->sheets.empty()) write();
    } else {
        if (!in_->sheets.empty())
            ConvertFile(pass, ObjectFilePath(in_->dbFolder, in_->kvsNumber, in_->sheets.front().index));
        write();
        ui.ProgressShow(false);
    }
    shapes.reset();
    pass.shapes = nullptr;

    if (!pass.addError.empty()) {
        ok = false;
        ReportError(pass.addError);
    }

    // The table: saved under its real name directly (overwrite), or as the
    // temporary table that then replaces the real one (add). A table that
    // could not be saved replaces nothing.
    const bool saved = runTable.SaveChanges() != 0;
    const std::string saveError = runTable.GetLastError();
    runTable.Close();
    if (!saved) {
        // The shapefile is already written; say plainly what the table is.
        ReportError(Ansi("Не удалось сохранить таблицу атрибутов " +
                         (pass.overwrite ? realTable : pass.folder + tempName + ".dbf") + "\n") +
                    saveError +
                    Ansi("\nShape файл " + pass.summary->shpPath + " записан, таблица атрибутов " + realTable +
                         " осталась прежней."));
        return PassResult::Failed;
    }
    if (!pass.overwrite) {
        // Renamed, not copied: the real table is replaced in one step, and
        // its code page file goes with it.
        std::string error;
        if (!CODBCTable::ReplaceTable(pass.folder, tempName, pass.name, error)) {
            ReportError(Ansi("Не удалось заменить таблицу атрибутов " + realTable + " временной таблицей " +
                             pass.folder + tempName + ".dbf (она сохранена)\n") +
                        error);
            return PassResult::Failed;
        }
    }
    pass.summary->completed = ok;
    return ok ? PassResult::Done : PassResult::Failed;
}

void ConversionRun::ConvertFile(Pass& pass, const std::string& path)
{
    RunUi& ui = *ui_;
    if (reader_.open(path)) {
        ++summary_.filesRead;
        summary_.bytesRead += static_cast<std::int64_t>(reader_.size());
        ui.ProgressRange(0, 1000);
        ui.ProgressPos(0);
        ui.ProgressShow(true);
        int shown = 0;
        const bool pointPass = pass.kind == ShapeKind::Points;
        while (ui.CanContinue() && reader_.next(object_)) {
            ++summary_.objectsRead;
            colour_ = palette_.Colour(object_.colour);
            const auto xs = reader_.xs();
            const auto ys = reader_.ys();
            KVStoSHP* shapes = pass.shapes;
            int id = -1;
            bool taken = false;
            if (pointPass && object_.pointCount == 1) {
                pointRecord.xy = XY(xs[0], ys[0]);
                OnWriteShape(*shapes);
                id = pointRecord.id;
                taken = true;
            } else if (!pointPass && object_.pointCount != 1) {
                // Every vertex goes in twice in a row; the component writes
                // consecutive equal vertices once.
                for (std::size_t i = 0; i < xs.size(); ++i) {
                    vertex = XY(xs[i], ys[i]);
                    lineRecord.points.push_back(vertex);
                    lineRecord.points.push_back(vertex);
                }
                OnWriteShape(*shapes);
                id = lineRecord.id;
                taken = true;
            }
            if (taken) {
                // A shape the component refused gets no row, so that the
                // table stays in step with the shapefile.
                if (id < 0) {
                    if (pass.addError.empty())
                        pass.addError = Ansi("Не удалось добавить объект в Shape " + pass.summary->shpPath + "\n") +
                                        shapes->GetLastError();
                } else {
                    ++pass.summary->shapesAdded;
                    if (FillRow(runTable, *pass.fields, id, object_, colour_.colourRef) >= 0)
                        ++pass.summary->rowsAdded;
                    else if (pass.addError.empty())
                        pass.addError = Ansi("Не удалось добавить запись в таблицу атрибутов " + pass.folder +
                                             pass.name + "\n") +
                                        runTable.GetLastError();
                }
            }
            const int pos = reader_.progress();
            if (pos != shown) {
                shown = pos;
                ui.ProgressPos(pos);
            }
            lineRecord.points.clear();
        }
        reader_.close();
    }
    for (const ReadWarning& w : reader_.warnings()) {
        ++summary_.warnings;
        ui.Warning(w.Text());
    }
    reader_.clearWarnings();
}

} // namespace zent6
