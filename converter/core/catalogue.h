#pragma once
// The catalogue of an old "ЗЕНТ 6" database folder: the marker file, the КВС
// entries (number and name) and the sheets, with the table that says on which
// sheets each КВС entry has an object file. No widgets: the main window and the
// batch tool show what this class has read.
//
// Texts: labels and messages are UTF-8; names stored in the database are
// cp866 and are converted when read. Paths are native file-system paths.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zent6 {

// Names of the files of a database folder.
inline constexpr const char* kMarkerFile = "ZENTBASE";
inline constexpr const char* kSheetCountFile = "r1list.ind";
inline constexpr const char* kSheetFile = "r1list.dat";
inline constexpr const char* kKvsCountFile = "r42ind.ind";
inline constexpr const char* kKvsFile = "r42ind.dat";
inline constexpr const char* kKvsNameFile = "r42dat.dat";

inline constexpr std::size_t kSheetRecordSize = 81;  // name[17] + 8 doubles
inline constexpr std::size_t kSheetNameSize = 17;
inline constexpr std::size_t kKvsRecordSize = 4;     // number u16, flags, present
inline constexpr std::size_t kKvsNameSize = 65;

// The folder with one separator at its end ("/" is added unless the folder
// already ends with "/" or "\").
std::string WithSeparator(const std::string& folder);
// "r42l<kvsNumber>.<sheetIndex>", both in decimal.
std::string ObjectFileName(std::int32_t kvsNumber, std::int32_t sheetIndex);
// True when the folder holds the marker "ZENTBASE" (in any case: a database
// copied from a FAT disk may spell every name otherwise) as a regular file,
// or a link to one. A folder, a pipe or a broken link of that name marks
// nothing. The converter and the GDAL driver decide by this one rule.
bool IsDatabaseFolder(const std::string& folder);
// Why a file cannot be read as an object file ("это папка", "это не обычный
// файл …", "циклическая ссылка" …); empty when it can.
std::string WhyNotReadable(const std::string& path);

// The label of a КВС entry: the number as the object files spell it, " - ", the
// name (cp866 bytes up to the first zero) converted to UTF-8.
std::string KvsLabel(std::uint16_t number, std::string_view oemName);
// The name alone: the cp866 bytes up to the first zero, in UTF-8.
std::string KvsName(std::string_view oemName);
// The first whitespace-delimited token of "r1list.ind" read as a signed
// decimal integer; 0 when there is none.
std::int32_t ParseSheetCount(std::string_view text);

// The texts the window shows.
std::string CatalogueErrorCaption();                          // "Ошибка!"
std::string NotDatabaseText();                                // no marker
std::string KvsFilesMissingText(const std::string& folder);   // one of the three КВС files
std::string SheetFilesMissingText(const std::string& folder);  // one of the two sheet files
std::string AllSheetsText();                                  // "Все листы"
std::string NoSheetsText();                                   // "Нет листов"

struct SheetEntry {
    std::int32_t index = 0;  // position of the sheet in "r1list.dat"
    std::string label;       // sheet name in UTF-8 (stored in cp1251, the old system's own texts)

    bool operator==(const SheetEntry&) const = default;
};

class Catalogue {
public:
    enum class Status {
        Loaded,             // КВС entries and sheets read
        NotDatabase,        // no marker; both lists empty
        KvsFilesMissing,    // a КВС file cannot be opened; both lists empty
        SheetFilesMissing,  // a sheet file cannot be opened; КВС list loaded, sheet list empty
    };

    // Everything that choosing a database folder does: checks the marker,
    // reads the КВС entries, then the sheets. errorText() holds the message
    // for every status but Loaded. A database whose selected КВС entry has no
    // sheet is Loaded, with the sheet list "Нет листов".
    Status Open(const std::string& folder);

    // The single steps, for the window that calls them one by one.
    // LoadKvs: reads the three КВС files; false (and errorText) when one of
    // them cannot be opened, leaving the lists empty. Selects entry 0.
    bool LoadKvs(const std::string& folder);
    // LoadSheets: reads the two sheet files and builds sheetsByKvs for the
    // entries LoadKvs read; the sheet list then shows the sheets of entry 0.
    // True when at least one sheet is listed; false with errorText when a
    // sheet file cannot be opened (sheet list empty).
    bool LoadSheets(const std::string& folder);
    // A new selection in the КВС list: refills the sheet list for entry k.
    // Does nothing when the КВС list is empty.
    void SelectKvs(int k);
    // Back to "not loaded".
    void Clear();

    const std::string& folder() const { return folder_; }  // with its separator
    const std::vector<std::string>& kvsLabels() const { return kvsLabels_; }
    const std::vector<std::int32_t>& kvsNumbers() const { return kvsNumbers_; }
    const std::vector<std::string>& kvsNames() const { return kvsNames_; }  // the names alone, UTF-8
    const std::vector<std::vector<SheetEntry>>& sheetsByKvs() const { return sheetsByKvs_; }
    // The sheet list as the window shows it: "Все листы" followed by the
    // labels of sheetsByKvs()[selectedKvs()], or only "Нет листов"; empty
    // when the sheets could not be read. Position 0 is the one selected.
    const std::vector<std::string>& sheetList() const { return sheetList_; }
    int selectedKvs() const { return selectedKvs_; }  // -1: none
    const std::string& errorText() const { return errorText_; }
    // What was read but left out, one text each: a КВС number listed a
    // second time (its objects are the first entry's: object files are named
    // by the number, so the first entry is kept and the objects come once),
    // an object file that cannot be read (its sheet is not listed).
    std::vector<std::string> warnings() const;

    // The sheets a run converts for КВС entry k and sheet list position p:
    // p = 0 means all sheets of the entry, p >= 1 the sheet sheetsByKvs[k][p-1].
    // Empty when k or p is out of range.
    std::vector<SheetEntry> SheetsForRun(int k, int p) const;
    // Full path of the object file of КВС entry k on the given sheet, as it
    // is spelt on disk.
    std::string ObjectFilePath(int k, std::int32_t sheetIndex) const;

private:
    void FillSheetList();

    std::string folder_;
    std::vector<std::string> kvsLabels_, kvsNames_;
    std::vector<std::int32_t> kvsNumbers_;
    std::vector<std::vector<SheetEntry>> sheetsByKvs_;
    std::vector<std::string> sheetList_;
    int selectedKvs_ = -1;
    std::string errorText_;
    std::vector<std::string> kvsWarnings_, sheetWarnings_;
};

} // namespace zent6
