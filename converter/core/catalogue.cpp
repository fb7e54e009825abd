#include "converter/core/catalogue.h"

#include "converter/core/fileio.h"
#include "platform/codepage.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <unordered_set>
#include <unistd.h>

namespace zent6 {

std::string WithSeparator(const std::string& folder)
{
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder;
    return folder + "/";
}

std::string ObjectFileName(std::int32_t kvsNumber, std::int32_t sheetIndex)
{
    return "r42l" + std::to_string(kvsNumber) + "." + std::to_string(sheetIndex);
}

bool IsDatabaseFolder(const std::string& folder)
{
    return ::access((WithSeparator(folder) + kMarkerFile).c_str(), F_OK) == 0;
}

std::string KvsLabel(std::uint16_t number, std::string_view oemName)
{
    std::size_t zero = oemName.find('\0');
    if (zero != std::string_view::npos) oemName = oemName.substr(0, zero);
    return std::to_string(static_cast<std::int16_t>(number)) + " - " + platform::OemToAnsi(oemName);
}

std::int32_t ParseSheetCount(std::string_view text)
{
    // As "%d" of the C library reads it: blanks, an optional sign, digits.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t i = 0;
    while (i < text.size() && blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    }
    if (!digits) return 0;
    if (negative) return value > INT_MAX ? INT_MIN : static_cast<std::int32_t>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<std::int32_t>(value);
}

std::string CatalogueErrorCaption() { return platform::Utf8ToAnsi("Ошибка!"); }
std::string NotDatabaseText() { return platform::Utf8ToAnsi("Выбранная БД не является БД ЗЕНТ 6"); }
std::string AllSheetsText() { return platform::Utf8ToAnsi("Все листы"); }
std::string NoSheetsText() { return platform::Utf8ToAnsi("Нет листов"); }

std::string KvsFilesMissingText(const std::string& folder)
{
    const std::string f = WithSeparator(folder);
    return platform::Utf8ToAnsi("Отсутствуют КВС!\r\nОдин или несколько следующих файлов не существуют:\n\n" +
                                f + kKvsCountFile + "\n" + f + kKvsFile + "\n" + f + kKvsNameFile + "\n");
}

std::string SheetFilesMissingText(const std::string& folder)
{
    const std::string f = WithSeparator(folder);
    return platform::Utf8ToAnsi("Отсутствуют листы!\r\nОдин или несколько следующих файлов не существуют:\n\n" +
                                f + kSheetCountFile + "\n" + f + kSheetFile);
}

namespace {

// Reads the first token of "r1list.ind" without loading the whole file: skips
// blanks, then takes a sign and digits (a long run of digits only overflows,
// so 40 characters are plenty).
std::int32_t ReadSheetCount(std::FILE* f)
{
    std::string token;
    int c;
    while ((c = std::getc(f)) != EOF && (c == ' ' || (c >= '\t' && c <= '\r'))) {}
    while (c != EOF && token.size() < 40 && (c == '+' || c == '-' || (c >= '0' && c <= '9'))) {
        token.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    return ParseSheetCount(token);
}

// Which object files of the folder can be opened. The folder is listed once,
// so that a large catalogue costs one lookup per (entry, sheet) instead of
// one failed open; a name found is still opened to be sure it is readable.
class ObjectFileProbe {
public:
    explicit ObjectFileProbe(const std::string& folder) : folder_(folder)
    {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec), end;
        if (ec) return;  // cannot list: open every candidate instead
        for (; it != end; it.increment(ec)) {
            if (ec) return;
            std::string name = it->path().filename().string();
            if (name.rfind("r42l", 0) == 0) names_.insert(std::move(name));
        }
        listed_ = true;
    }
    bool Exists(std::int32_t kvsNumber, std::int32_t sheet) const
    {
        std::string name = ObjectFileName(kvsNumber, sheet);
        if (listed_ && !names_.count(name)) return false;
        return CanOpenForReading(folder_ + name);
    }

private:
    std::string folder_;
    std::unordered_set<std::string> names_;
    bool listed_ = false;
};

} // namespace

Catalogue::Status Catalogue::Open(const std::string& folder)
{
    Clear();
    folder_ = WithSeparator(folder);
    if (!IsDatabaseFolder(folder)) {
        errorText_ = NotDatabaseText();
        return Status::NotDatabase;
    }
    if (!LoadKvs(folder)) return Status::KvsFilesMissing;
    if (!LoadSheets(folder) && sheetList_.empty()) return Status::SheetFilesMissing;
    return Status::Loaded;
}

void Catalogue::Clear()
{
    folder_.clear();
    kvsLabels_.clear();
    kvsNumbers_.clear();
    sheetsByKvs_.clear();
    sheetList_.clear();
    selectedKvs_ = -1;
    errorText_.clear();
}

bool Catalogue::LoadKvs(const std::string& folder)
{
    Clear();
    folder_ = WithSeparator(folder);
    File count(folder_ + kKvsCountFile), entries(folder_ + kKvsFile), names(folder_ + kKvsNameFile);
    if (!count || !entries || !names) {
        errorText_ = KvsFilesMissingText(folder_);
        return false;
    }

    unsigned char countBytes[2];
    // A count file shorter than its two bytes lists nothing.
    const std::uint16_t n = count.Read(countBytes, 2) == 2 ? ReadU16(countBytes) : 0;
    count.Close();

    // Record i of the name file belongs to entry i whether or not the entry
    // is present; a short file ends the list at its last complete record.
    for (std::uint32_t i = 0; i < n; ++i) {
        unsigned char rec[kKvsRecordSize];
        if (entries.Read(rec, sizeof rec) != sizeof rec) break;
        const std::uint16_t number = ReadU16(rec);
        const unsigned char present = rec[3];
        if (!present) continue;
        char name[kKvsNameSize];
        if (!names.Seek(std::uint64_t{kKvsNameSize} * i) || names.Read(name, sizeof name) != sizeof name) break;
        kvsNumbers_.push_back(number);
        kvsLabels_.push_back(KvsLabel(number, std::string_view(name, sizeof name)));
    }
    sheetsByKvs_.assign(kvsNumbers_.size(), {});
    selectedKvs_ = kvsNumbers_.empty() ? -1 : 0;
    return true;
}

bool Catalogue::LoadSheets(const std::string& folder)
{
    folder_ = WithSeparator(folder);
    sheetList_.clear();
    errorText_.clear();
    sheetsByKvs_.assign(kvsNumbers_.size(), {});

    File countFile(folder_ + kSheetCountFile), sheets(folder_ + kSheetFile);
    if (!countFile || !sheets) {
        errorText_ = SheetFilesMissingText(folder_);
        return false;
    }
    const std::int32_t count = ReadSheetCount(countFile.get());
    countFile.Close();

    const ObjectFileProbe probe(folder_);
    // The count is not trusted: the loop ends at the last complete record.
    for (std::int32_t s = 0; s < count; ++s) {
        char rec[kSheetRecordSize];
        if (sheets.Read(rec, sizeof rec) != sizeof rec) break;
        std::string_view name(rec, kSheetNameSize);
        std::size_t zero = name.find('\0');
        if (zero != std::string_view::npos) name = name.substr(0, zero);
        for (std::size_t k = 0; k < kvsNumbers_.size(); ++k) {
            if (probe.Exists(kvsNumbers_[k], s)) sheetsByKvs_[k].push_back({s, std::string(name)});
        }
    }
    // The list first shows the sheets of entry 0, the entry LoadKvs selects.
    selectedKvs_ = kvsNumbers_.empty() ? -1 : 0;
    FillSheetList();
    return sheetList_.size() > 1;
}

void Catalogue::SelectKvs(int k)
{
    if (kvsNumbers_.empty() || k < 0 || static_cast<std::size_t>(k) >= kvsNumbers_.size()) return;
    selectedKvs_ = k;
    FillSheetList();
}

void Catalogue::FillSheetList()
{
    sheetList_.clear();
    if (selectedKvs_ < 0 || static_cast<std::size_t>(selectedKvs_) >= sheetsByKvs_.size() ||
        sheetsByKvs_[selectedKvs_].empty()) {
        sheetList_.push_back(NoSheetsText());
        return;
    }
    sheetList_.push_back(AllSheetsText());
    for (const SheetEntry& e : sheetsByKvs_[selectedKvs_]) sheetList_.push_back(e.label);
}

std::vector<SheetEntry> Catalogue::SheetsForRun(int k, int p) const
{
    if (k < 0 || static_cast<std::size_t>(k) >= sheetsByKvs_.size() || p < 0) return {};
    const std::vector<SheetEntry>& sheets = sheetsByKvs_[k];
    if (p == 0) return sheets;
    if (static_cast<std::size_t>(p) > sheets.size()) return {};
    return {sheets[p - 1]};
}

std::string Catalogue::ObjectFilePath(int k, std::int32_t sheetIndex) const
{
    if (k < 0 || static_cast<std::size_t>(k) >= kvsNumbers_.size()) return {};
    return folder_ + ObjectFileName(kvsNumbers_[k], sheetIndex);
}

} // namespace zent6
