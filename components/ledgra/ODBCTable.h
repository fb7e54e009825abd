#pragma once
// dBASE attribute tables (".dbf" beside a shapefile).
//
// A CODBCTable is either closed, open for reading (OpenTable) or being
// written (COutFieldArray::CreateTable). Texts passed in and out (cells,
// column names, errors) are UTF-8; the table stores them in its code page:
// cp866 for a table created with the DOS flag, cp1251 otherwise, and an
// existing table in the one it declares.
//
// Writing streams: AddRecord appends a record, only the newest record is held
// in memory, older ones go straight to a temporary file in the table's
// folder. SaveChanges completes the file and renames it to its real name, so
// a table on disk is always either the old one or a complete new one.
#include <array>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/writeback.h"

// Flag of COutFieldArray::CreateTable / CODBCTable::Create: store text in the
// DOS code page (cp866) instead of the Windows one (cp1251).
inline constexpr unsigned kTableDos = 0x200000;

// One cell value on its way into a table. Assigning a value remembers it
// with its kind; CODBCTable formats it for the target field.
class CDBField {
public:
    enum Kind { Null, Integer, Double, Text };

    // int, short, long, unsigned (a COLORREF), ...
    template <std::integral T>
    CDBField& operator=(T v) { kind = Integer; i = static_cast<long long>(v); return *this; }
    CDBField& operator=(double v) { kind = Double; d = v; return *this; }
    CDBField& operator=(const std::string& v) { kind = Text; s = v; return *this; }
    CDBField& operator=(const char* v) { kind = Text; s = v ? v : ""; return *this; }
    void Clear() { kind = Null; s.clear(); }

    Kind kind = Null;
    long long i = 0;
    double d = 0.0;
    std::string s;  // UTF-8
};

// Definition of one column as it stands in the file.
struct DbfColumn {
    std::string name;     // at most 10 characters
    char type = 'C';      // dBASE type letter: C, N, F, D, L, M, ...
    int width = 0;
    int decimals = 0;
    int offset = 0;       // byte offset inside the record (after the deletion flag)
};

class CODBCTable {
public:
    // Puts table `from` in place of table `to` in `folder`: renames
    // from + ".dbf" over to + ".dbf" and its ".cpg" with it, so the code page
    // file always describes the table beside it. 1 on success; 0 with
    // `error` set, `to` then is unchanged.
    static int ReplaceTable(const std::string& folder, const std::string& from, const std::string& to, std::string& error);

    CODBCTable() = default;
    ~CODBCTable();  // closes; an unsaved new table is discarded
    CODBCTable(const CODBCTable&) = delete;
    CODBCTable& operator=(const CODBCTable&) = delete;

    // Uses `folder` (ending with a separator; one is added when missing) as
    // the database. 1 when the folder exists, 0 otherwise. Closes any table.
    int OpenDBFfromPath(const std::string& folder);
    // Opens folder + name + ".dbf" read-only, for its fields and rows. The
    // options (the converter passes 0x2180000) do not change that. 1 on
    // success; 0 with GetLastError() set when it is missing or not a table.
    int OpenTable(const std::string& name, unsigned options = 0);

    // Creates table `name` in the folder with the given columns (names are
    // cut to 10 characters and made unique). Flag kTableDos: cp866 text.
    // Normally called through COutFieldArray::CreateTable.
    int Create(const std::string& name, const std::vector<DbfColumn>& columns, unsigned flags);

    // New table: appends an empty record (all blanks) and returns its index,
    // or -1 when the table is not being written or a write failed.
    int AddRecord(int reserved = 0);

    // Index of the column named `name` (case-insensitive), -1 when absent.
    int GetFieldN(const std::string& name) const;
    int GetFieldCount() const { return static_cast<int>(columns_.size()); }
    const DbfColumn& GetColumn(int field) const { return columns_.at(static_cast<size_t>(field)); }
    int GetRecordCount() const { return records_; }
    // Numbers that a numeric column could not hold (not finite, or longer
    // than the column even in the shortest exact form): their cells are left
    // blank, never cut or spilled into the next column. Counted since the
    // table was created or opened; the first such column is named.
    int UnfitNumbers() const { return unfitNumbers_; }
    const std::string& FirstUnfitColumn() const { return firstUnfitColumn_; }

    // Sets a value of a new table's record by column name; an unknown name or
    // a record or column out of range changes nothing.
    template <class T>
    void SetFieldValue(int record, const std::string& name, const T& value)
    {
        SetFieldValueN(record, GetFieldN(name), value);
    }
    template <class T>
    void SetFieldValueN(int record, int field, const T& value)
    {
        if (field < 0 || field >= GetFieldCount() || record < 0 || record >= records_) return;
        cell_ = value;
        Change(record, field);
    }

    // The same without a CDBField, by column index, for rows filled in bulk:
    // numbers formatted straight into the record; text in UTF-8, or as
    // stored in an object file (cp866) when `oem` is true, converted to the
    // table's code page on its way into the record.
    void SetIntegerN(int record, int field, long long value);
    void SetDoubleN(int record, int field, double value);
    void SetTextN(int record, int field, std::string_view text, bool oem);

    // Open table (read or write): the cell as UTF-8 text, blanks trimmed;
    // "" for a blank cell or an index out of range.
    std::string GetText(int record, int field);
    // The raw bytes of a column of a record as stored (code page of the
    // table), empty when out of range.
    std::string GetRaw(int record, int field);
    bool IsDeleted(int record);
    // Writes raw bytes (already in this table's code page) into a cell of a
    // new table, cut or padded to the column width.
    void SetRaw(int record, int field, const std::string& bytes);
    void SetDeleted(int record, bool deleted);

    // New table: completes the file under its real name (replacing an older
    // one) and writes the ".cpg" beside it. 1 on success; 0 with
    // GetLastError() set, the old table then is untouched.
    int SaveChanges();
    // Ends the work with the table; a new table that was not saved is
    // discarded.
    void Close();

    bool IsOpen() const { return mode_ != Mode::Closed; }
    bool IsWriting() const { return mode_ == Mode::Writing; }
    // Code page the table's text is stored in (Windows numbering: 866, 1251,
    // 1252, 65001 UTF-8, 20866 KOI8-R, ...), from its ".cpg" or else its
    // language driver byte; 0 when the file does not say, -1 when it names
    // one this component does not know (CodePageText() then is the ".cpg").
    int CodePage() const { return codePage_; }
    const std::string& CodePageText() const { return codePageText_; }
    // The code page of a ".cpg" text or a language driver byte, as above.
    static int CodePageOfName(const std::string& text);
    static int CodePageOfDriver(unsigned char ldid);
    // iconv's name of a code page number, null for 0, -1 and unknown ones.
    static const char* IconvName(int codePage);
    const std::string& GetFolder() const { return folder_; }
    const std::string& GetName() const { return name_; }
    // Text of the last failure.
    const std::string& GetLastError() const { return error_; }

private:
    friend class COutFieldArray;
    enum class Mode { Closed, Reading, Writing };

    void Change(int record, int field);  // writes cell_ into the record
    bool ReadyToSet(int record, int field);
    // Formats a value for column `field` into the record held in buf_.
    void Put(int field, CDBField::Kind kind, long long i, double d, std::string_view s, bool oem);
    void PutCell(const DbfColumn& c, const char* text, size_t n, bool right, const std::array<unsigned char, 256>* map);
    bool LoadRecord(int record);         // makes `record` the one in buf_
    // Whole records in bulk (deletion flag first, recordLength_ bytes
    // each): `count` records from `first` on into `out`; appended to a new
    // table after the last one.
    bool ReadRecords(int first, int count, char* out);
    bool AppendRecords(const char* records, int count);
    bool FlushRecord();
    bool ReadAt(long pos, char* out, size_t bytes);
    bool WriteAt(long pos, const char* data, size_t bytes);  // Fail()s with the reason
    void UseBuffer();  // gives file_ ioBuffer_ (right after it was opened)
    void Fail(const std::string& utf8Message);
    std::string PathOf(const std::string& extension) const;

    Mode mode_ = Mode::Closed;
    std::string folder_, name_, tempPath_;
    std::vector<DbfColumn> columns_;
    int codePage_ = 0;
    std::string codePageText_;
    unsigned char version_ = 0x03;  // first header byte (a table with memo fields keeps its own)
    int headerLength_ = 0;
    int recordLength_ = 1;
    int records_ = 0;
    int unfitNumbers_ = 0;
    std::string firstUnfitColumn_;
    std::FILE* file_ = nullptr;
    static constexpr size_t kIoBufferSize = 1 << 20;
    std::vector<char> ioBuffer_;  // the stream's buffer, alive while file_ is open
    platform::Writeback writeback_;  // the disk starts on the records while more are made
    std::string buf_;       // one record, deletion flag first
    int bufRecord_ = -1;    // record held in buf_
    bool bufDirty_ = false;
    long filePos_ = -1;         // position of the stream, -1 unknown
    bool lastWasWrite_ = false;
    bool failed_ = false;
    CDBField cell_;
    std::string error_;
};
