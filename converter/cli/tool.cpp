#include "tool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "components/ledgra/DefaultFields.h"
#include "converter/cli/options.h"
#include "converter/core/catalogue.h"
#include "converter/core/fieldsets.h"
#include "converter/core/nomenclature.h"
#include "converter/core/palette.h"
#include "converter/core/run.h"
#include "converter/core/sheetframes.h"
#include "converter/core/srs.h"
#include "platform/event.h"
#include "platform/fileerror.h"
#include "platform/folders.h"

namespace zent6cli {

namespace {

namespace fs = std::filesystem;
using zent6::RunSummary;

constexpr const char* kProgram = "zent6-convert: ";

// A text of the core as a line for the terminal.
std::string Show(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// True when two target paths name the same shapefile. The shape component
// writes folder + name + ".shp" whatever the extension was spelt, so
// "x.shp" and "x.SHP" are one file, and so are two spellings of one folder;
// the point pass would then overwrite the lines.
bool SameShapefile(const std::string& points, const std::string& lines)
{
    if (points.empty() || lines.empty()) return points == lines;
    if (zent6::ShapeName(points) != zent6::ShapeName(lines)) return false;
    const std::string a = zent6::ShapeFolder(points), b = zent6::ShapeFolder(lines);
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

// A folder that can be examined (stat, never an exception): false with
// errno set otherwise.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

// "<text><path>: <the system's reason>", right after IsFolder failed.
std::string FolderProblem(const char* text, const std::string& path)
{
    const int err = errno;
    return text + path + ": " + platform::FileErrorText(err);
}

// A name read from the database (a КВС or sheet name) as one line for the
// terminal: control characters, which could move the cursor or start an
// escape sequence, become "?". A tab too, as --list uses it as a separator.
std::string Printable(const std::string& utf8) { return zent6::PrintableText(utf8); }

// The run's questions and messages on standard error; the append question
// is answered by --yes.
class CliUi : public zent6::RunUi {
public:
    CliUi(ToolIo& io, const Options& o) : io_(io), o_(o), bar_(io.errIsTerminal && !o.quiet) {}

    void Message(const std::string& text, const std::string& caption, bool) override
    {
        ClearBar();
        io_.err << kProgram << (caption.empty() ? std::string() : Show(caption) + " ") << Show(text) << "\n";
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        ClearBar();
        io_.err << kProgram << Show(caption) << " " << Show(text) << (o_.yes ? " Да (--yes)" : " Нет (без --yes)")
                << "\n";
        return o_.yes;
    }
    // A question whose Yes would repeat data: the refusal says how to go on.
    bool AskYesNoDefaultNo(const std::string& text, const std::string& caption) override
    {
        const bool yes = AskYesNo(text, caption);
        if (!yes)
            io_.err << kProgram
                    << "Ничего не изменено. Чтобы заменить объекты файла, запустите с --mode overwrite; "
                       "чтобы добавить их ещё раз, — с --yes.\n";
        return yes;
    }
    void ProgressRange(int lower, int upper) override
    {
        lower_ = lower;
        upper_ = upper > lower ? upper : lower + 1;
    }
    void ProgressPos(int pos) override
    {
        if (!bar_ || !visible_) return;
        const int percent = static_cast<int>(100LL * (pos - lower_) / (upper_ - lower_));
        if (percent == shown_ || percent < 0 || percent > 100) return;
        shown_ = percent;
        const int filled = percent * 40 / 100;
        io_.err << "\r[" << std::string(filled, '#') << std::string(40 - filled, '.') << "] " << std::setw(3)
                << percent << "% " << label << std::flush;
        drawn_ = true;
    }
    void ProgressShow(bool visible) override
    {
        if (!visible) ClearBar();
        visible_ = visible;
        shown_ = -1;
    }
    bool CanContinue() override
    {
        if (io_.onPoll) io_.onPoll();
        return !io_.cancel.IsSet();
    }
    platform::ManualResetEvent& CancelEvent() override { return io_.cancel; }
    void EnableControls(bool) override {}
    void Warning(const std::string& text) override
    {
        ClearBar();
        io_.err << kProgram << "warning: " << Show(text) << "\n";
    }

    std::string label;  // what the bar is about

private:
    void ClearBar()
    {
        if (drawn_) io_.err << "\r\033[K" << std::flush;
        drawn_ = false;
    }

    ToolIo& io_;
    const Options& o_;
    bool bar_;
    bool visible_ = false, drawn_ = false;
    int lower_ = 0, upper_ = 1000, shown_ = -1;
};

// The field set of one target, chosen without a dialog: the names of
// --fields from the default set; otherwise the defaults for a new or
// overwritten table and the existing table's fields when adding to one.
void ChooseFields(zent6::FieldSet& set, const std::string& path, const Options& o)
{
    if (path.empty()) return;
    const std::string folder = zent6::ShapeFolder(path), name = zent6::ShapeName(path);
    // Adding to a shapefile of the other kind overwrites it (when --yes
    // allows it), table and all: its fields are then the defaults too, not
    // those of the table being replaced.
    const kvsObjType expected = set.kind() == zent6::ShapeKind::Points ? kvsPoint : kvsLine;
    std::error_code ec;
    const bool replaced = o.mode == 0 && fs::is_regular_file(platform::ExistingSpelling(folder + name + ".shp"), ec) &&
                          KVStoSHP::GetTypeSHP(folder, name) != expected;
    CODBCTable table;
    set.Prepare(folder, name, replaced ? 1 : o.mode, table);
    if (!o.fields.empty()) {
        set.chosen().RemoveAll();
        for (const std::string& name : o.fields)
            if (const ledgra::DefaultField* d = ledgra::FindDefaultField(name))
                set.chosen().Add(ledgra::MakeDefaultField(*d));
    } else if (set.chosen().IsEmpty()) {
        set.chosen().Copy(set.defaults());
    }
    set.EndEdit(1);
}

std::string Megabytes(std::int64_t bytes)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << bytes / 1e6 << " MB";
    return s.str();
}

void PrintPass(std::ostream& out, const char* kind, const zent6::PassSummary& p)
{
    if (!p.ran) return;
    out << "  " << kind << " " << p.shpPath << ": " << p.shapesAdded << " shapes, " << p.rowsAdded << " rows written";
    if (p.shapesBefore > 0) out << " (after " << p.shapesBefore << " existing)";
    if (!p.completed) out << " - incomplete";
    out << "\n";
}

struct Totals {
    int runs = 0, failed = 0, filesRead = 0, warnings = 0;
    std::int64_t objects = 0, bytes = 0, shapes = 0, rows = 0;
};

class Tool {
public:
    Tool(ToolIo& io, const Options& o) : io_(io), o_(o) {}

    int Run()
    {
        if (o_.action == Action::Help) {
            io_.out << FullHelp();
            return kExitDone;
        }
        if (!OpenDatabase()) return kExitFailed;
        if (o_.action == Action::List) return List();
        if (o_.srsAuto || o_.swapAuto) {
            if (const int rc = ApplySuggestion(); rc != kExitDone) return rc;
        }
        // The index grid: refused before anything is converted when it would
        // replace a file without the user's word.
        if (!o_.frames.empty()) {
            std::error_code ec;
            // --all makes its output folder; the frames may go into it.
            if (o_.action == Action::ConvertAll) fs::create_directories(o_.outDir, ec);
            if (SameShapefile(o_.frames, o_.points) || SameShapefile(o_.frames, o_.lines))
                return Refuse("Рамки листов и объекты нельзя записать в один Shape файл " + o_.frames,
                              zent6::CatalogueErrorCaption());
            if (!IsFolder(zent6::ShapeFolder(o_.frames)))
                return Refuse(FolderProblem("Папка для Shape файла недоступна: ", zent6::ShapeFolder(o_.frames)),
                              zent6::CatalogueErrorCaption());
            const std::string existing = platform::ExistingSpelling(o_.frames.substr(0, o_.frames.size() - 4) + ".shp");
            if (fs::exists(fs::symlink_status(existing, ec)) && o_.mode != 1 && !o_.yes)
                return Refuse("Файл рамок листов " + existing +
                                  " уже существует; чтобы заменить его, запустите с --mode overwrite или --yes",
                              zent6::CatalogueErrorCaption());
        }
        if (o_.action == Action::Frames) {
            if (const int rc = ResolveSrs(); rc != kExitDone) return rc;
            return WriteFrames();
        }

        palette_ = o_.palette.empty() ? zent6::DefaultPalettePath() : o_.palette;
        if (!zent6::HasPaletteExtension(palette_)) return Refuse(zent6::NotPaletteText(), zent6::PaletteErrorCaption());
        // An unknown coordinate system is refused before anything is written.
        if (const int rc = ResolveSrs(); rc != kExitDone) return rc;

        if (o_.action == Action::Convert) {
            const std::string points = o_.points;
            const std::string lines = o_.lines;
            if (SameShapefile(points, lines))
                return Refuse("Выбран один и тот же Shape в качестве точечного и линейного",
                              zent6::CatalogueErrorCaption());
            for (const std::string& p : {points, lines})
                if (!p.empty() && !IsFolder(zent6::ShapeFolder(p)))
                    return Refuse(FolderProblem("Папка для Shape файла недоступна: ", zent6::ShapeFolder(p)),
                                  zent6::CatalogueErrorCaption());
            const int k = FindKvs(*o_.kvs);
            if (k < 0)
                return Refuse("КВС " + std::to_string(*o_.kvs) + " отсутствует в БД",
                              zent6::CatalogueErrorCaption());
            std::vector<zent6::SheetEntry> sheets;
            for (const zent6::SheetEntry& s : catalogue_.sheetsByKvs()[k])
                if (!o_.sheet || s.index == *o_.sheet) sheets.push_back(s);
            if (sheets.empty()) {
                if (!o_.sheet) return Refuse("Отсутствуют листы", zent6::CatalogueErrorCaption());
                return Refuse("На листе " + std::to_string(*o_.sheet) + " нет объектов КВС " +
                                                   std::to_string(*o_.kvs),
                              zent6::CatalogueErrorCaption());
            }
            int rc = Convert(k, sheets, !o_.sheet, points, lines);
            PrintTotals();
            if (rc == kExitDone && !o_.frames.empty()) rc = WriteFrames();
            return rc;
        }

        // --all: every КВС entry into the output folder.
        const std::string outDir = o_.outDir;
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (!IsFolder(outDir))
            return Refuse(FolderProblem("Папка для Shape файлов недоступна: ", outDir), zent6::CatalogueErrorCaption());
        int rc = kExitDone;
        for (std::size_t k = 0; k < catalogue_.kvsNumbers().size(); ++k) {
            if (io_.cancel.IsSet()) break;
            const auto& sheets = catalogue_.sheetsByKvs()[k];
            const std::string number = std::to_string(catalogue_.kvsNumbers()[k]);
            if (sheets.empty()) {
                if (!o_.quiet) io_.out << Printable(catalogue_.kvsLabels()[k]) << ": no sheets, skipped\n";
                continue;
            }
            const int r = Convert(static_cast<int>(k), sheets, true, outDir + "/" + number + "_points.shp",
                                  outDir + "/" + number + "_lines.shp");
            if (r != kExitDone) rc = r;
            if (r == kExitInterrupted) break;
        }
        PrintTotals();
        if (rc == kExitDone && !o_.frames.empty()) rc = WriteFrames();
        return rc;
    }

private:
    // --srs auto and --swap-xy auto: what the sheet names and coordinates
    // of the database (of the chosen КВС entry) suggest, said with its
    // evidence; refused when they support nothing.
    int ApplySuggestion()
    {
        const zent6::PlacementSuggestion s =
            zent6::SuggestPlacementForCatalogue(catalogue_, o_.action == Action::Convert ? *o_.kvs : -1);
        if (o_.srsAuto && s.definition.empty())
            return Refuse("Система координат не определена по данным: " + Printable(s.text) +
                              ". Укажите её: --srs EPSG:N",
                          zent6::CatalogueErrorCaption());
        if (o_.swapAuto && s.eastingIs == 0)
            return Refuse("Порядок осей не определён по данным: " + Printable(s.text) +
                              ". Укажите его: --swap-xy или без него",
                          zent6::CatalogueErrorCaption());
        if (o_.srsAuto) o_.srs = s.definition;
        if (o_.swapAuto) o_.swapXY = s.swapXY();
        if (!o_.quiet) {
            io_.err << kProgram << "по данным: " << Printable(s.text) << "\n";
            if (o_.srsAuto && !s.alternatives.empty()) io_.err << kProgram << Printable(s.alternatives) << "\n";
        }
        return kExitDone;
    }

    int ResolveSrs()
    {
        if (o_.srs.empty()) return kExitDone;
        std::string error;
        if (!zent6::EsriWktFor(o_.srs, prjWkt_, error)) return Refuse(error, zent6::CatalogueErrorCaption());
        return kExitDone;
    }

    // The sheets of the database that hold objects, in the sheet list's order.
    std::vector<std::string> DatabaseSheets() const
    {
        std::vector<std::pair<std::int32_t, std::string>> all;
        for (const auto& sheets : catalogue_.sheetsByKvs())
            for (const zent6::SheetEntry& e : sheets) all.emplace_back(e.index, e.label);
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        std::vector<std::string> names;
        for (const auto& [index, name] : all) names.push_back(name);
        return names;
    }

    int WriteFrames()
    {
        std::vector<std::string> skipped;
        std::string error;
        int written = 0;
        if (!zent6::WriteSheetFrames(o_.frames, DatabaseSheets(), o_.srs, prjWkt_, o_.encoding, error, &skipped,
                                     &written))
            return Refuse("Рамки листов не записаны: " + error, zent6::CatalogueErrorCaption());
        if (!skipped.empty()) {
            std::string names;
            for (std::size_t i = 0; i < skipped.size() && i < 10; ++i) names += (i ? ", " : "") + Printable(skipped[i]);
            if (skipped.size() > 10) names += ", …";
            io_.err << kProgram << "warning: листы без рамки (названия не по номенклатуре): " << names << "\n";
        }
        if (!o_.quiet) io_.out << "frames " << o_.frames << ": " << written << " sheets\n";
        return kExitDone;
    }

    bool OpenDatabase()
    {
        const std::string db = o_.db;
        const zent6::Catalogue::Status st = catalogue_.Open(db);
        if (st != zent6::Catalogue::Status::Loaded &&
            !(st == zent6::Catalogue::Status::SheetFilesMissing && o_.action == Action::List)) {
            Refuse(catalogue_.errorText(), zent6::CatalogueErrorCaption());
            return false;
        }
        if (st == zent6::Catalogue::Status::SheetFilesMissing) Refuse(catalogue_.errorText(), zent6::CatalogueErrorCaption());
        if (catalogue_.kvsNumbers().empty() && o_.action != Action::List) {
            Refuse("Отсутствуют КВС", zent6::CatalogueErrorCaption());
            return false;
        }
        // What the catalogue left out (a КВС number listed twice, an object
        // file that is not a readable file) is said, never dropped silently.
        for (const std::string& w : catalogue_.warnings()) {
            io_.err << kProgram << "warning: " << Show(w) << "\n";
            ++totals_.warnings;
        }
        return true;
    }

    int List()
    {
        for (std::size_t k = 0; k < catalogue_.kvsLabels().size(); ++k) {
            io_.out << Printable(catalogue_.kvsLabels()[k]) << "\n";
            if (k < catalogue_.sheetsByKvs().size())
                for (const zent6::SheetEntry& s : catalogue_.sheetsByKvs()[k])
                    io_.out << "    " << s.index << "\t" << Printable(s.label) << "\n";
        }
        // The coordinate system the data suggest, as a comment line after
        // the entries (a script reading the list skips lines with "#").
        if (!catalogue_.kvsNumbers().empty())
            io_.out << "# система координат по данным: " << Printable(zent6::SuggestPlacementForCatalogue(catalogue_).text)
                    << "\n";
        return kExitDone;
    }

    int FindKvs(int number) const
    {
        const auto& numbers = catalogue_.kvsNumbers();
        for (std::size_t k = 0; k < numbers.size(); ++k)
            if (numbers[k] == number) return static_cast<int>(k);
        return -1;
    }

    int Refuse(const std::string& text, const std::string& caption)
    {
        io_.err << kProgram << Show(caption) << " " << Show(text) << "\n";
        return kExitFailed;
    }

    int Convert(int k, const std::vector<zent6::SheetEntry>& sheets, bool allSheets, const std::string& points,
                const std::string& lines)
    {
        zent6::FieldSet pointFields(zent6::ShapeKind::Points), lineFields(zent6::ShapeKind::Lines);
        ChooseFields(pointFields, points, o_);
        ChooseFields(lineFields, lines, o_);
        const std::string check = zent6::CheckFieldSets(pointFields, points, lineFields, lines);
        if (!check.empty()) return Refuse(check, zent6::FieldCheckCaption());

        zent6::RunInputs in;
        in.encoding = o_.encoding;
        in.pointPath = points;
        in.linePath = lines;
        in.mode = o_.mode;
        in.kvsNumber = catalogue_.kvsNumbers()[k];
        in.allSheets = allSheets;
        in.sheets = sheets;
        in.palettePath = palette_;
        in.dbFolder = catalogue_.folder();
        in.prjWkt = prjWkt_;
        in.writeStyle = o_.style;
        in.swapXY = o_.swapXY;
        in.program = "zent6-convert";
        in.kvsName = catalogue_.kvsNames()[k];

        CliUi ui(io_, o_);
        ui.label = Printable(catalogue_.kvsLabels()[k]);
        const RunSummary s = run_.Execute(in, pointFields, lineFields, ui);

        ++totals_.runs;
        totals_.filesRead += s.filesRead;
        totals_.warnings += s.warnings;
        totals_.objects += s.objectsRead;
        totals_.bytes += s.bytesRead;
        totals_.shapes += s.lines.shapesAdded + s.points.shapesAdded;
        totals_.rows += s.lines.rowsAdded + s.points.rowsAdded;
        if (!o_.quiet && (s.lines.ran || s.points.ran)) {
            io_.out << Printable(catalogue_.kvsLabels()[k]) << "\n";
            PrintPass(io_.out, "lines ", s.lines);
            PrintPass(io_.out, "points", s.points);
        }
        switch (s.end) {
        case RunSummary::End::Done: return kExitDone;
        case RunSummary::End::Stopped:
            return io_.interrupted && io_.interrupted->load() ? kExitInterrupted : kExitFailed;
        default: ++totals_.failed; return kExitFailed;
        }
    }

    void PrintTotals()
    {
        if (o_.quiet) return;
        io_.out << "object files read: " << totals_.filesRead << " (" << Megabytes(totals_.bytes)
                << "), objects read: " << totals_.objects << ", shapes written: " << totals_.shapes
                << ", rows written: " << totals_.rows << ", warnings: " << totals_.warnings << "\n";
        if (io_.cancel.IsSet()) io_.out << "stopped by request; the files written so far are complete\n";
    }

    ToolIo& io_;
    Options o_;  // "auto" choices are settled in here
    zent6::Catalogue catalogue_;
    zent6::ConversionRun run_;
    std::string palette_;
    std::string prjWkt_;  // ESRI WKT of --srs, "" = none
    Totals totals_;
};

} // namespace

int RunTool(const std::vector<std::string>& args, ToolIo& io)
{
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.ok) {
        io.err << kProgram << parsed.error << "\n" << ShortUsage();
        return kExitUsage;
    }
    // Every path the user typed means what it means in the folder the tool
    // was started in, whatever happens later.
    Options options = parsed.options;
    for (std::string* path : {&options.db, &options.points, &options.lines, &options.outDir, &options.palette,
                              &options.frames})
        *path = platform::AbsolutePath(*path);
    Tool tool(io, options);
    return tool.Run();
}

} // namespace zent6cli
