/*
 * Keeps the three field sets the window shows for one target shapefile's table (the table's
 * existing fields, the default fields and the chosen ones) and fills one table row per object from
 * the chosen set. Prepare rebuilds the sets when folder, name or mode change, and rereads the same
 * table after it is marked stale. BeginEdit and EndEdit bracket the field dialog. CheckFieldSets
 * refuses a run until each shape's chosen set is non-empty and confirmed for its current path.
 * RowFiller resolves column numbers once, and Fill then adds a record and writes each mapped cell.
 */
#include "converter/core/fieldsets.h"

#include "components/ledgra/DefaultFields.h"
#include "platform/folders.h"

namespace zent6 {

namespace {

// Options the window has always passed when it opens a table for its fields.
constexpr unsigned kOpenForFields = 0x2180000;

void OpenForFields(CODBCTable& table, const std::string& folder, const std::string& name)
{
    // A table that does not exist yet fails quietly: its field set is empty.
    table.OpenDBFfromPath(folder);
    table.OpenTable(name, kOpenForFields);
}

} // namespace

std::string ShapeFolder(const std::string& path)
{
    // Everything before the file name, so the folder keeps its trailing separator when the path
    // has one.
    return path.substr(0, platform::FileNameStart(path));
}

std::string ShapeName(const std::string& path)
{
    std::string file = path.substr(platform::FileNameStart(path));
    // Drops the last four characters: "roads.shp" gives "roads", and a name of four characters or
    // fewer gives "".
    return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

void OnNewFields(COutFieldArray& fields)
{
    ledgra::AppendDefaultFields(fields);
}

void FieldSet::Prepare(const std::string& folder, const std::string& name, std::int32_t mode, CODBCTable& table)
{
    const bool sameTarget = folder == lastFolder && name == lastName && mode == lastMode;
    // With an empty folder a stale set stays stale until a folder is given.
    if (stale && !folder.empty()) {
        if (sameTarget) {
            // The table may have grown since the sets were built (a run added
            // to it): read its fields again, keep the confirmation.
            existing().RemoveAll();
            defaults().RemoveAll();
            OpenForFields(table, folder, name);
            // In mode 1 the chosen fields survive the reread by passing through existing().
            // Otherwise chosen_ becomes the table's current fields. confirmed is left as it was.
            if (mode == 1) existing().Copy(chosen_);
            else existing().SetFromTable(table, 0);
            OnNewFields(defaults());
            chosen_.Copy(existing());
            table.Close();
        } else {
            Rebuild(folder, name, mode, table);
        }
        stale = false;
    } else if (!sameTarget && !folder.empty()) {
        Rebuild(folder, name, mode, table);
    }
}

void FieldSet::Rebuild(const std::string& folder, const std::string& name, std::int32_t mode, CODBCTable& table)
{
    lastFolder = folder;
    lastName = name;
    lastMode = mode;
    // A new target must be confirmed again through EndEdit before ReadyToRun passes.
    confirmed = false;
    OpenForFields(table, folder, name);
    existing().RemoveAll();
    defaults().RemoveAll();
    chosen_.RemoveAll();
    OnNewFields(defaults());
    existing().SetFromTable(table, 0);
    // Overwriting, or adding to a table that does not exist yet: the default
    // fields; adding to an existing table: its own.
    if (mode == 1 || !table.IsOpen()) chosen_.Copy(defaults());
    else chosen_.SetFromTable(table, 0);
    table.Close();
}

void FieldSet::BeginEdit()
{
    // The saved copy lets EndEdit undo the dialog's changes, so BeginEdit must come first.
    backup_.Copy(chosen_);
}

void FieldSet::EndEdit(int dialogResult)
{
    // Result 2 restores the set BeginEdit saved; any other result confirms the current set.
    if (dialogResult == 2) chosen_.Copy(backup_);
    else confirmed = true;
}

void FieldSet::ForgetOtherTarget(const std::string& shapePath)
{
    // Only folder and name are compared; a changed mode alone keeps the confirmation.
    if (ShapeFolder(shapePath) != lastFolder || ShapeName(shapePath) != lastName) confirmed = false;
}

bool FieldSet::ReadyToRun(const std::string& shapePath) const
{
    // An empty path passes whatever the set holds.
    return shapePath.empty() || (!chosen_.IsEmpty() && confirmed);
}

std::string FieldSet::DialogTitle() const
{
    return kind_ == ShapeKind::Points ? "Набор полей для точек" : "Набор полей для линий";
}

std::string CheckFieldSets(FieldSet& points, const std::string& pointPath, FieldSet& lines,
                           const std::string& linePath)
{
    // Forgetting first means a confirmation given for another file does not count for this run.
    points.ForgetOtherTarget(pointPath);
    lines.ForgetOtherTarget(linePath);
    if (!points.ReadyToRun(pointPath))
        return "Не были выбраны поля точечного Shape\r\nНажмите «Изменить атрибуты», чтобы выбрать их.";
    if (!lines.ReadyToRun(linePath))
        return "Не были выбраны поля линейного Shape\r\nНажмите «Изменить атрибуты», чтобы выбрать их.";
    return {};
}

std::string FieldCheckCaption()
{
    return "Ошибка!";
}

RowFiller::RowFiller(CODBCTable& table, COutFieldArray& chosen) : table_(table), chosen_(chosen)
{
    for (const COutField& f : chosen.Fields()) {
        // Constants are skipped here because SetConstFields writes them in Fill.
        if (f.constant != 0 || f.type == kFieldOther) continue;
        const int column = table.GetFieldN(f.name);
        if (column < 0) continue;  // a name the table does not have changes nothing
        // An "ID" field whose content is also in the range gets a second cell, written after the
        // id.
        if (f.name == "ID") cells_.push_back({column, 0, true});
        if (f.content >= ledgra::ContentPointCount && f.content <= ledgra::ContentColourRef)
            cells_.push_back({column, f.content, false});
    }
}

int RowFiller::Fill(int id, const ObjectRecord& object, std::uint32_t colourRef)
{
    // When AddRecord fails, -1 is returned and nothing is written.
    const int r = table_.AddRecord(0);
    if (r < 0) return -1;
    chosen_.SetConstFields(table_, r, id);
    char code[kCodeSize + 1];
    for (const Cell& c : cells_) {
        if (c.id) {
            table_.SetIntegerN(r, c.column, id);
            continue;
        }
        switch (c.content) {
        case ledgra::ContentPointCount:
            table_.SetIntegerN(r, c.column, VertexCount(object));
            break;
        case ledgra::ContentValue:
            table_.SetDoubleN(r, c.column, object.value);
            break;
        case ledgra::ContentCodeText:
            // RealCode writes into the kCodeSize+1 buffer and returns the length used.
            table_.SetTextN(r, c.column, std::string_view(code, RealCode(CodeField(object), code)), true);
            break;
        case ledgra::ContentText:
            table_.SetTextN(r, c.column, TextField(object), true);
            break;
        case ledgra::ContentGraphicType:
            table_.SetIntegerN(r, c.column, GraphicType(object));
            break;
        case ledgra::ContentScaleType:
            table_.SetIntegerN(r, c.column, ScaleType(object));
            break;
        case ledgra::ContentSemanticType:
            table_.SetIntegerN(r, c.column, SemanticType(object));
            break;
        case ledgra::ContentColour:
            table_.SetIntegerN(r, c.column, ColourNumber(object));
            break;
        case ledgra::ContentColourRef:
            table_.SetIntegerN(r, c.column, static_cast<long>(colourRef));
            break;
        default:
            break;
        }
    }
    return r;
}

int FillRow(CODBCTable& table, COutFieldArray& chosen, int id, const ObjectRecord& object, std::uint32_t colourRef)
{
    // A RowFiller is built on every call, so columns are looked up again for each row.
    return RowFiller(table, chosen).Fill(id, object, colourRef);
}

} // namespace zent6
