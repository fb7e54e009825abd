#pragma once
// Field definitions of an attribute table and the field set the converter
// builds, edits in CFieldsDlg and turns into a table.
#include <string>
#include <vector>

class CODBCTable;
namespace platform { class ManualResetEvent; }

// Type codes of COutField::type.
enum : int {
    kFieldText = 1,     // dBASE C
    kFieldDouble = 2,   // dBASE N with decimals
    kFieldInteger = 3,  // dBASE N without decimals
    kFieldOther = 5,    // date, logical, memo, ... of an existing table: carried along, not filled
};

// One field definition. Copied by value.
struct COutField {
    std::string name;        // dBASE field name, at most 10 characters
    int type = kFieldText;   // kField... code
    int content = 0;         // what the converter puts in (ledgra::Content...), 0 nothing
    int constant = 0;        // non-zero: SetConstFields writes constValue into it
    std::string caption;     // UTF-8, shown in the field dialog
    std::string constValue;  // UTF-8, the fixed value of a constant field
    int width = 0;           // 0: CreateTable picks a width that holds every value
    int decimals = 0;
    char dbfType = 0;        // dBASE type letter when the field came from a table, else 0
};

// An ordered set of fields, plus the table it belongs to (folder with a
// trailing separator, name without extension), which the run sets before
// creating the table and Loadtable reads from.
class COutFieldArray {
public:
    std::string folder;
    std::string name;

    int Add(const COutField& field) { fields_.push_back(field); return GetSize() - 1; }
    COutField& operator[](int i) { return fields_.at(static_cast<size_t>(i)); }
    const COutField& operator[](int i) const { return fields_.at(static_cast<size_t>(i)); }
    COutField& GetAt(int i) { return (*this)[i]; }
    int GetSize() const { return static_cast<int>(fields_.size()); }
    bool IsEmpty() const { return fields_.empty(); }
    void RemoveAll() { fields_.clear(); }
    void RemoveAt(int i) { fields_.erase(fields_.begin() + i); }
    void InsertAt(int i, const COutField& field) { fields_.insert(fields_.begin() + i, field); }
    // Copies the fields (not folder and name) of another set.
    void Copy(const COutFieldArray& other) { fields_ = other.fields_; }
    // Index of the field named `fieldName` (case-insensitive), -1 when absent.
    int Find(const std::string& fieldName) const;
    const std::vector<COutField>& Fields() const { return fields_; }

    // Replaces the set by the fields of the open table: each field whose name
    // is one of the default set gets that field's content code and caption,
    // any other content code 0 and its name as caption; date, logical, memo
    // and other fields get the type code 5. A table that is not open (it did
    // not exist) yields an empty set. Returns the number of fields.
    int SetFromTable(CODBCTable& table, int reserved = 0);

    // Creates table `tableName` in the folder the table object was opened on
    // (OpenDBFfromPath) with this set's fields; flags kTableDos (0x200000)
    // stores text in cp866, 0 in cp1251. Widths: at least what the field
    // already has and at least what every value of its content needs (text:
    // code 100, text 32, others 254; doubles 24 with 15 significant digits;
    // integers 11). 1 on success, 0 with table.GetLastError() set.
    int CreateTable(CODBCTable& table, const std::string& tableName, unsigned flags);

    // Right after CreateTable in append mode: copies every row of this set's
    // own table (folder + name + ".dbf") into the new table, matching fields
    // by name (MatchColumns) and converting text from the old table's code
    // page (CODBCTable::CodePage) to the new one's, exactly or not at all (an
    // unknown code page, or a character the new one lacks, fails). Dates,
    // logicals and memo pointers are copied as they are. A missing
    // source table copies nothing and succeeds. 1 on success, 0 on a damaged
    // source, a write failure or a set `cancel` (table.GetLastError()).
    int Loadtable(CODBCTable& table, const platform::ManualResetEvent* cancel = nullptr);

    // Names of the columns of `source` (an open table) that no field of this
    // set takes over (Loadtable's matching: exact name first, then the same
    // name in another case): adding with this set drops them.
    std::vector<std::string> ColumnsLeftOut(const CODBCTable& source) const;
    // For every target name, the index of the source name it takes over
    // (exact first, then ignoring case; each source name once), -1 for none.
    static std::vector<int> MatchColumns(const std::vector<std::string>& sourceNames,
                                         const std::vector<std::string>& targetNames);

    // Fills the constant fields (constant != 0) of record `record` with their
    // fixed value constValue. `id` (the shape identifier) is not needed:
    // the run writes it into a field named "ID" itself.
    void SetConstFields(CODBCTable& table, int record, int id);

private:
    std::vector<COutField> fields_;
};
