#include "converter/core/catalogue.h"

#include "converter/core/fileio.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"
#include "platform/fileerror.h"

#include "platform/folders.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    // Spelt as the old system spells it, or in any other case (a database
    // copied from a FAT disk has "zentbase" or "ZentBase").
    auto regular = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    const std::string f = WithSeparator(folder);
    if (regular(f + kMarkerFile)) return true;
    const platform::FolderNames names(f);
    for (const std::string& name : names.names())
        if (platform::FoldAsciiCase(name) == platform::FoldAsciiCase(kMarkerFile) && regular(f + name)) return true;
    return false;
}

std::string WhyNotReadable(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int err = errno;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "это папка";
        if (!S_ISREG(st.st_mode)) return "это не обычный файл (канал, устройство или сокет)";
    } else if (errno == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return "ссылка ведёт на несуществующий файл";
    }
    return platform::FileErrorText(err);
}

std::string KvsName(std::string_view oemName)
{
    std::size_t zero = oemName.find('\0');
    if (zero != std::string_view::npos) oemName = oemName.substr(0, zero);
    return platform::OemToUtf8(oemName);
}

std::string KvsLabel(std::uint16_t number, std::string_view oemName)
{
    // The number as the object files and the tool's --kvs spell it (the old
    // program read it as a signed 16-bit value: 40000 showed as -25536).
    return std::to_string(number) + " - " + KvsName(oemName);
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

std::string CatalogueErrorCaption() { return "Ошибка!"; }
std::string NotDatabaseText() { return "Выбранная БД не является БД ЗЕНТ 6"; }
std::string AllSheetsText() { return "Все листы"; }
std::string NoSheetsText() { return "Нет листов"; }

std::string KvsFilesMissingText(const std::string& folder)
{
    const std::string f = WithSeparator(folder);
    return "Отсутствуют КВС!\r\nОдин или несколько следующих файлов не существуют:\n\n" + f + kKvsCountFile + "\n" +
           f + kKvsFile + "\n" + f + kKvsNameFile + "\n";
}

std::string SheetFilesMissingText(const std::string& folder)
{
    const std::string f = WithSeparator(folder);
    return "Отсутствуют листы!\r\nОдин или несколько следующих файлов не существуют:\n\n" + f + kSheetCountFile +
           "\n" + f + kSheetFile;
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

// The number in a name part written as ObjectFileName writes it: decimal
// digits without a leading zero (just "0" for zero); -1 otherwise.
long long CanonicalNumber(std::string_view digits, long long max)
{
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return -1;
    long long v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v <= max ? v : -1;
}

// The object files of the folder: every entry named "r42l<number>.<sheet>"
// (in any case) as a pair (КВС number, sheet index). The folder is listed
// once, so the work grows with the files there, not with entries x sheets.
struct ObjectFileName_ {
    std::int32_t kvsNumber;
    std::int32_t sheet;
    std::string name;  // as spelt on disk
};

std::vector<ObjectFileName_> ListObjectFiles(const platform::FolderNames& names)
{
    std::vector<ObjectFileName_> out;
    for (const std::string& name : names.names()) {
        if (name.size() < 7 || platform::FoldAsciiCase(name.substr(0, 4)) != "r42l") continue;
        const std::size_t dot = name.find('.', 4);
        if (dot == std::string::npos) continue;
        const long long kvs = CanonicalNumber(std::string_view(name).substr(4, dot - 4), 65535);
        const long long sheet = CanonicalNumber(std::string_view(name).substr(dot + 1), INT32_MAX);
        if (kvs < 0 || sheet < 0) continue;
        out.push_back({static_cast<std::int32_t>(kvs), static_cast<std::int32_t>(sheet), name});
    }
    return out;
}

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
    kvsNames_.clear();
    kvsNumbers_.clear();
    sheetsByKvs_.clear();
    sheetList_.clear();
    selectedKvs_ = -1;
    errorText_.clear();
    kvsWarnings_.clear();
    sheetWarnings_.clear();
}

std::vector<std::string> Catalogue::warnings() const
{
    std::vector<std::string> all = kvsWarnings_;
    all.insert(all.end(), sheetWarnings_.begin(), sheetWarnings_.end());
    return all;
}

bool Catalogue::LoadKvs(const std::string& folder)
{
    Clear();
    folder_ = WithSeparator(folder);
    const platform::FolderNames files(folder_);
    File count(files.PathOf(kKvsCountFile)), entries(files.PathOf(kKvsFile)), names(files.PathOf(kKvsNameFile));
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
        std::string label = KvsLabel(number, std::string_view(name, sizeof name));
        const auto first = std::find(kvsNumbers_.begin(), kvsNumbers_.end(), number);
        if (first != kvsNumbers_.end()) {
            kvsWarnings_.push_back("КВС " + std::to_string(number) + " указан в каталоге дважды: «" +
                                kvsLabels_[static_cast<std::size_t>(first - kvsNumbers_.begin())] + "» и «" + label +
                                "». Объекты этого КВС взяты один раз, под первой записью.");
            continue;
        }
        kvsNumbers_.push_back(number);
        kvsLabels_.push_back(std::move(label));
        kvsNames_.push_back(KvsName(std::string_view(name, sizeof name)));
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
    sheetWarnings_.clear();

    const platform::FolderNames files(folder_);
    File countFile(files.PathOf(kSheetCountFile)), sheets(files.PathOf(kSheetFile));
    if (!countFile || !sheets) {
        errorText_ = SheetFilesMissingText(folder_);
        return false;
    }
    const std::int32_t count = ReadSheetCount(countFile.get());
    countFile.Close();

    // The sheet names, as far as the records and the count go.
    std::vector<std::string> sheetNames;
    for (std::int32_t s = 0; s < count; ++s) {
        char rec[kSheetRecordSize];
        if (sheets.Read(rec, sizeof rec) != sizeof rec) break;  // the count is not trusted
        std::string_view name(rec, kSheetNameSize);
        std::size_t zero = name.find('\0');
        if (zero != std::string_view::npos) name = name.substr(0, zero);
        sheetNames.push_back(platform::AnsiToUtf8(name));
    }

    // Entries of the list for every КВС number (a number may be listed twice).
    std::unordered_map<std::int32_t, std::vector<std::size_t>> entriesOf;
    for (std::size_t k = 0; k < kvsNumbers_.size(); ++k) entriesOf[kvsNumbers_[k]].push_back(k);

    // Each object file that can be opened puts its sheet into the lists of
    // its entries; sorted afterwards into ascending sheet order.
    std::vector<std::vector<std::int32_t>> found(kvsNumbers_.size());
    for (const ObjectFileName_& f : ListObjectFiles(files)) {
        if (f.sheet >= static_cast<std::int32_t>(sheetNames.size())) continue;
        auto it = entriesOf.find(f.kvsNumber);
        if (it == entriesOf.end()) continue;
        const std::string why = WhyNotReadable(folder_ + f.name);
        if (!why.empty()) {
            sheetWarnings_.push_back("Лист " + sheetNames[static_cast<std::size_t>(f.sheet)] + " КВС " +
                                std::to_string(f.kvsNumber) + " пропущен: файл " + folder_ + f.name + " — " + why + ".");
            continue;
        }
        for (std::size_t k : it->second) found[k].push_back(f.sheet);
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
        std::vector<std::int32_t>& list = found[k];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());  // "r42l1.2" and "R42L1.2"
        sheetsByKvs_[k].reserve(list.size());
        for (std::int32_t s : list) sheetsByKvs_[k].push_back({s, sheetNames[static_cast<std::size_t>(s)]});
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
    return ExistingObjectFilePath(folder_, kvsNumbers_[k], sheetIndex);
}

} // namespace zent6
