#pragma once
// Attribute field sets of the converter, one per shapefile kind (points,
// lines): the fields of the existing table, the default set of nine fields,
// and the set the user finally chose in the field dialog, with the state that
// keeps them in step with the target shapefile and the add/overwrite choice.
// Also the filling of one object's attribute row.
//
// No widgets here: the window opens the field dialog (CFieldsDlg) between
// BeginEdit and EndEdit; the batch tool chooses without a dialog.
// Texts are UTF-8; paths are native.
#include <cstdint>
#include <string>
#include <vector>

#include "components/ledgra/ODBCTable.h"
#include "components/ledgra/OutField.h"
#include "converter/core/objectfile.h"

namespace zent6 {

enum class ShapeKind { Points, Lines };

// Folder and name of a shapefile path as the window's fields give them: the
// folder is the text up to and including the last "/" or "\", the name the
// rest without its last four characters (the extension). Empty path: both "".
std::string ShapeFolder(const std::string& path);
std::string ShapeName(const std::string& path);

// Appends the nine default fields (N, Z, Code, Text, SemanticT, ScaleT,
// GraphicT, Color, COLORREF) to `fields`.
void OnNewFields(COutFieldArray& fields);

class FieldSet {
public:
    explicit FieldSet(ShapeKind kind) : kind_(kind) {}

    ShapeKind kind() const { return kind_; }

    // The field sets, as the window's members name them. existing and
    // defaults lie next to each other: Sources() hands both to the field
    // dialog as one pointer to two consecutive arrays.
    COutFieldArray& existing() { return sources_[0]; }
    COutFieldArray& defaults() { return sources_[1]; }
    COutFieldArray* Sources() { return sources_; }
    COutFieldArray& chosen() { return chosen_; }
    const COutFieldArray& existing() const { return sources_[0]; }
    const COutFieldArray& defaults() const { return sources_[1]; }
    const COutFieldArray& chosen() const { return chosen_; }

    bool stale = true;       // rebuild from the table at the next Prepare
    bool confirmed = false;  // the user accepted the field dialog for this target
    std::string lastFolder, lastName;
    std::int32_t lastMode = -1;  // 0 add, 1 overwrite

    // The per-kind steps of "Изменить атрибуты" before the dialog opens:
    // builds or refreshes the three sets for the target folder + name and
    // the mode (0 add, 1 overwrite). `table` is the window's table used to
    // read an existing table's fields; it is closed again. An empty folder
    // does nothing.
    void Prepare(const std::string& folder, const std::string& name, std::int32_t mode, CODBCTable& table);

    // Around the field dialog: BeginEdit keeps a copy of the chosen set;
    // EndEdit(2) (cancelled) restores it and leaves the confirmation as it
    // was, any other result confirms the edited set.
    void BeginEdit();
    void EndEdit(int dialogResult);

    // The check before a run, in two steps (CheckFieldSets runs both for
    // both kinds in the right order): a target other than the one the sets
    // were built for drops the confirmation; then the kind may run when no
    // shapefile is chosen or its set is confirmed and not empty.
    void ForgetOtherTarget(const std::string& shapePath);
    bool ReadyToRun(const std::string& shapePath) const;

    // Window title of the field dialog for this kind.
    std::string DialogTitle() const;

private:
    void Rebuild(const std::string& folder, const std::string& name, std::int32_t mode, CODBCTable& table);

    ShapeKind kind_;
    COutFieldArray sources_[2];
    COutFieldArray chosen_;
    COutFieldArray backup_;
};

// The field-set part of the check before a run. "" when the run may start,
// otherwise the message to show with the caption FieldCheckCaption() and the
// stop icon ("Не были выбраны поля точечного Shape" / "... линейного Shape").
std::string CheckFieldSets(FieldSet& points, const std::string& pointPath, FieldSet& lines,
                           const std::string& linePath);
std::string FieldCheckCaption();  // "Ошибка!"

// Fills a new row for the object just added as shape `id` (the window's
// OnWriteDBFShp1/OnWriteDBFShp2): appends an empty record, fills the
// constant fields, then every other field of `chosen` but those of type 5 by
// its content code; a field named exactly "ID" first gets the identifier.
// colourRef is the object's RGB value (0x00BBGGRR). Returns the record index,
// or -1 when the table refused the record.
int FillRow(CODBCTable& table, COutFieldArray& chosen, int id, const ObjectRecord& object,
            std::uint32_t colourRef);

// FillRow for every row of one table: the columns of `chosen` are looked up
// in `table` once, when it is made (after the table was created), and every
// value goes straight into the record. `table` and `chosen` must outlive it
// and keep their fields.
class RowFiller {
public:
    RowFiller(CODBCTable& table, COutFieldArray& chosen);
    int Fill(int id, const ObjectRecord& object, std::uint32_t colourRef);

private:
    struct Cell {
        int column;   // index in the table
        int content;  // ledgra::Content...
        bool id;      // the field named "ID": receives the identifier first
    };
    CODBCTable& table_;
    COutFieldArray& chosen_;
    std::vector<Cell> cells_;  // in the order of the chosen set
};

} // namespace zent6
