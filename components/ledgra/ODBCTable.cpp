/*
 * Reads and writes dBASE tables through a C stream. OpenTable parses the header and 32-byte column
 * descriptors, limits the record count to what the file holds, and takes the code page from a
 * ".cpg" beside the table or else from the header's language driver byte. Create writes a header
 * into a temporary file in the table's folder; records are then added with AddRecord or
 * AppendRecords and filled by the Set methods, and SaveChanges patches the count and date, writes
 * the ".cpg" and renames the temporary file over the table. Cells pass through a one-record buffer
 * (buf_, bufRecord_, bufDirty_) that is written back before another record is loaded.
 * OpenDBFfromPath must run first, since every path is built from folder_.
 */
#include "components/ledgra/ODBCTable.h"
#include "platform/cnumber.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <cctype>
#include <atomic>
#include <filesystem>
#include <fcntl.h>

#include "components/ledgra/DefaultFields.h"
#include "platform/codepage.h"
#include "platform/folders.h"
#include "platform/recode.h"
#include "platform/fileerror.h"
#include "platform/writefault.h"

namespace {

// Language driver bytes that Create writes for its two code pages and that CodePageOfDriver reads
// back.
constexpr unsigned char kLdidCp866 = 0x26;
constexpr unsigned char kLdidCp1251 = 0xC9;

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Compares equal-length strings byte by byte, ignoring ASCII case.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// dBASE headers store counts and lengths little-endian; these helpers read and write them byte by
// byte, whatever the host order.
void PutLe32(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
void PutLe16(unsigned char* p, unsigned v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }
uint32_t GetLe32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
unsigned GetLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

std::string Reason(int err) { return platform::FileErrorText(err); }

// Text crosses into and out of a table in the table's code page; a table
// that does not say which (no language driver byte, no ".cpg") or names one
// this component does not know is taken as cp1251. Inside everything is
// UTF-8.
std::string ToTableText(std::string_view utf8, int codePage);
std::string FromTableText(std::string_view raw, int codePage);

// Creates a new file beside `path` under a hidden temporary name; -1 on failure.
int CreateTempBeside(const std::string& folder, const std::string& fileName, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + fileName + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A regular file opened for binary reading; a pipe or device of that name
// is refused (errno ENXIO, EISDIR for a folder) rather than waited on.
std::FILE* OpenRegularForReading(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; fstat then refuses anything
    // that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself failed, st stays zeroed, so the error reported is ENXIO.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
std::string Trim(std::string s)
{
    s = TrimRight(std::move(s));
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

// Parses the whole text as a number; false for anything else.
bool ParseNumber(const std::string& text, double& out)
{
    // The trimmed text must be consumed to its end: " 3.5 " parses, while "12x" and an empty or
    // all-space text do not. A parse that sets errno, and an infinite or NaN result, are refused
    // too.
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = platform::StrtodC(t.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(out);
}

// Numbers are formatted straight into a caller's buffer, exactly as printf
// would ("%lld", "%.15g", "%.*f"; std::to_chars is specified so), without a
// temporary string. The buffer holds "%.14f" of the largest double.
constexpr size_t kNumberBuffer = 400;

// A double in the first of "%.15g", "%.16g", "%.17g" that reads back as the
// same double: short values look as they always did, and no value loses a
// digit (fifteen digits would turn the largest doubles into infinity and
// change 0.1 + 0.2). At most 24 characters ("-2.2250738585072014e-308").
size_t FormatExact(char* out, double v)
{
    size_t n = 0;
    for (int precision = 15; precision <= 17; ++precision) {
        n = static_cast<size_t>(std::to_chars(out, out + kNumberBuffer, v, std::chars_format::general, precision).ptr -
                                out);
        double back = 0;
        const auto r = std::from_chars(out, out + n, back);
        if (r.ec == std::errc() && (back == v || std::isnan(v))) break;
    }
    return n;
}

size_t FormatInteger(char* out, long long v)
{
    return static_cast<size_t>(std::to_chars(out, out + kNumberBuffer, v).ptr - out);
}

// Text of a number for a numeric column, its length 0 when it does not fit
// (the cell then stays blank rather than holding a cut number).
size_t FormatNumber(char* out, bool integral, long long iv, double dv, const DbfColumn& c)
{
    // Non-finite values never reach a cell.
    if (!std::isfinite(dv)) return 0;
    const size_t width = static_cast<size_t>(c.width);
    size_t n;
    if (c.decimals == 0) {
        if (!integral) {
            // llround of a magnitude near the long long limit (about 9.22e18) would overflow, so
            // such values are refused before rounding.
            if (std::fabs(dv) >= 9.2e18) return 0;
            iv = std::llround(dv);
        }
        n = FormatInteger(out, iv);
    } else if (c.decimals >= ledgra::kDoubleDecimals) {
        n = FormatExact(out, dv);
    } else {
        // Fixed notation with the column's decimals; if it is wider than the column, the shortest
        // exact form is tried, which may use an exponent. With width 24 and 2 decimals, 1e30 gives
        // 34 characters fixed and "1e+30" exact, which fits. A to_chars error forces that
        // fallback.
        const auto r = std::to_chars(out, out + kNumberBuffer, dv, std::chars_format::fixed, c.decimals);
        n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : kNumberBuffer;
        if (n > width) n = FormatExact(out, dv);
    }
    return n > width ? 0 : n;
}

}  // namespace

// 0 means the header names no code page and -1 an unknown byte; both later fall back to cp1251
// text conversion.
int CODBCTable::CodePageOfDriver(unsigned char ldid)
{
    switch (ldid) {
    case 0x00: return 0;
    case 0x01: return 437;
    case 0x02: return 850;
    case 0x03: case 0x57: case 0x58: case 0x59: return 1252;
    case kLdidCp866: case 0x65: return 866;
    case kLdidCp1251: return 1251;
    default: return -1;
    }
}

// Spaces, '-' and '_' are dropped and letters upper-cased, then a leading prefix followed by a
// digit is cut: "windows-1251" becomes "1251" and 1251, "ISO 8859-5" becomes "ISO88595" and 28595,
// "utf-8" becomes "UTF8" and 65001. An empty name gives 0, any other unknown name -1.
int CODBCTable::CodePageOfName(const std::string& text)
{
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '-' && c != '_') t.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    for (const char* prefix : {"WINDOWS", "ANSI", "OEM", "IBM", "CP"})
        if (t.rfind(prefix, 0) == 0 && t.size() > std::strlen(prefix) && std::isdigit(static_cast<unsigned char>(t[std::strlen(prefix)])))
            t = t.substr(std::strlen(prefix));
    struct Known { const char* name; int cp; };
    static const Known known[] = {
        {"866", 866}, {"1251", 1251}, {"1252", 1252}, {"437", 437}, {"850", 850},
        {"UTF8", 65001}, {"65001", 65001}, {"KOI8R", 20866}, {"20866", 20866},
        {"88591", 28591}, {"ISO88591", 28591}, {"LATIN1", 28591}, {"28591", 28591},
        {"88595", 28595}, {"ISO88595", 28595}, {"28595", 28595},
    };
    for (const Known& k : known)
        if (t == k.name) return k.cp;
    return t.empty() ? 0 : -1;
}

// Encoding names handed to platform::RecodeStrict; nullptr for any code page without one, which
// sends conversion to the cp1251 fallback.
const char* CODBCTable::IconvName(int codePage)
{
    switch (codePage) {
    case 866: return "CP866";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 437: return "CP437";
    case 850: return "CP850";
    case 65001: return "UTF-8";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    case 28595: return "ISO-8859-5";
    default: return nullptr;
    }
}

namespace {

bool IsAscii(std::string_view s)
{
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

// ASCII passes unchanged; cp866 and cp1251 use the platform converters; UTF-8 tables take the text
// as is; other known code pages are recoded strictly. When that recoding reports failure, or the
// code page is unknown, the text is written through Utf8ToAnsi.
std::string ToTableText(std::string_view utf8, int codePage)
{
    if (IsAscii(utf8)) return std::string(utf8);
    if (codePage == 866) return platform::Utf8ToOem(utf8);
    if (codePage == 65001) return std::string(utf8);
    const char* name = CODBCTable::IconvName(codePage);
    std::string out;
    if (name && codePage != 1251 && platform::RecodeStrict(utf8, "UTF-8", name, out)) return out;
    return platform::Utf8ToAnsi(utf8);
}

// The reverse of ToTableText, except that a UTF-8 table's bytes also pass through RecodeStrict, so
// bytes it does not accept are read as cp1251 instead.
std::string FromTableText(std::string_view raw, int codePage)
{
    if (IsAscii(raw)) return std::string(raw);
    if (codePage == 866) return platform::OemToUtf8(raw);
    const char* name = CODBCTable::IconvName(codePage);
    std::string out;
    if (name && codePage != 1251 && platform::RecodeStrict(raw, name, "UTF-8", out)) return out;
    return platform::AnsiToUtf8(raw);
}

}  // namespace

CODBCTable::~CODBCTable() { Close(); }

// Renames table `from` over table `to` in `folder`, keeping the existing spelling of the target.
// Returns 1 on success, or 0 with the reason in `error`.
int CODBCTable::ReplaceTable(const std::string& folder, const std::string& from, const std::string& to, std::string& error)
{
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    // An existing table keeps the spelling it has on disk ("ROADS.DBF").
    const std::string fromDbf = dir + from + ".dbf", toDbf = platform::ExistingSpelling(dir + to + ".dbf");
    const std::string fromCpg = dir + from + ".cpg", toCpg = platform::ExistingSpelling(dir + to + ".cpg");
    std::error_code ec;
    const bool haveCpg = std::filesystem::exists(fromCpg, ec);
    if (std::rename(fromDbf.c_str(), toDbf.c_str()) != 0) {
        error = std::string("Не удалось заменить таблицу \"") + toDbf + "\": " + Reason(errno);
        return 0;
    }
    // The ".cpg" of the replaced table may name another code page.
    if (!haveCpg) std::filesystem::remove(toCpg, ec);
    if (haveCpg && std::rename(fromCpg.c_str(), toCpg.c_str()) != 0) {
        error = std::string("Не удалось заменить файл \"") + toCpg + "\": " + Reason(errno);
        return 0;
    }
    return 1;
}

// Once failed_ is set, AddRecord, AppendRecords and the Set methods refuse to write, and
// SaveChanges discards the temporary file.
void CODBCTable::Fail(const std::string& message)
{
    error_ = message;
    failed_ = true;
}

// The file as it is spelt on disk when it exists in another case ("ROADS.DBF").
std::string CODBCTable::PathOf(const std::string& extension) const
{
    return platform::ExistingSpelling(folder_ + name_ + extension);
}

// The folder is kept with a trailing separator, because PathOf appends the name directly; an empty
// folder means the current directory. Close does not reset folder_, so it stays for later tables.
int CODBCTable::OpenDBFfromPath(const std::string& folder)
{
    Close();
    folder_ = folder;
    if (!folder_.empty() && folder_.back() != '/' && folder_.back() != '\\') folder_ += '/';
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_.empty() ? std::string(".") : folder_, ec)) {
        error_ = std::string("Папка \"") + folder_ + "\" не найдена";
        return 0;
    }
    return 1;
}

int CODBCTable::OpenTable(const std::string& name, unsigned /*options*/)
{
    Close();
    name_ = name;
    failed_ = false;
    const std::string path = PathOf(".dbf");
    file_ = OpenRegularForReading(path);
    if (!file_) {
        error_ = std::string("Не удалось открыть таблицу \"") + path + "\": " + (errno == ENOENT ? std::string("файл не найден") : Reason(errno));
        return 0;
    }
    UseBuffer();
    auto damaged = [&]() {
        std::fclose(file_);
        file_ = nullptr;
        columns_.clear();
        error_ = std::string("Файл \"") + path + "\" не является таблицей dBASE или повреждён";
        return 0;
    };
    unsigned char head[32];
    // The record count is at byte 4, the header length at 8 and the record length at 10. A header
    // shorter than 33 bytes has no room for the descriptor end mark.
    if (std::fread(head, 1, 32, file_) != 32) return damaged();
    const uint32_t count = GetLe32(head + 4);
    headerLength_ = static_cast<int>(GetLe16(head + 8));
    recordLength_ = static_cast<int>(GetLe16(head + 10));
    if (headerLength_ < 33 || recordLength_ < 1) return damaged();
    columns_.clear();
    int offset = 0;
    // Descriptors are read one by one until the header length is used up or a 0x0D end mark is
    // met; a name is at most 11 bytes, cut at its first NUL.
    for (int pos = 32; pos + 32 <= headerLength_; pos += 32) {
        unsigned char d[32];
        if (std::fread(d, 1, 1, file_) != 1) return damaged();
        if (d[0] == 0x0D) break;
        if (std::fread(d + 1, 1, 31, file_) != 31) return damaged();
        DbfColumn c;
        c.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
        c.name = Trim(c.name);
        c.type = static_cast<char>(d[11]);
        c.width = d[16];
        c.decimals = d[17];
        // Character columns take their width from both bytes, so 0x2C then 0x01 gives 300, as
        // Create writes them.
        if (c.type == 'C') c.width = d[16] | (d[17] << 8), c.decimals = 0;  // long character fields
        if (c.width <= 0) return damaged();
        c.offset = offset;
        offset += c.width;
        columns_.push_back(c);
    }
    // The deletion flag byte plus all column widths must fit in the record length.
    if (columns_.empty() || 1 + offset > recordLength_) return damaged();
    std::fseek(file_, 0, SEEK_END);
    const long size = std::ftell(file_);
    // A truncated file yields only its whole records: a 50-byte record length, a 100-byte header
    // and a 1,120-byte file give 20 records, whatever count the header states.
    const long fit = size > headerLength_ ? (size - headerLength_) / recordLength_ : 0;
    records_ = static_cast<int>(std::min<long>(count, fit));  // a cut file gives what it holds

    // The code page: the ".cpg" beside the table names it; without one, the
    // language driver byte of the header.
    version_ = head[0];
    codePage_ = CodePageOfDriver(head[29]);
    codePageText_.clear();
    // A readable ".cpg" overrides the driver byte; only its first line is read, with line endings
    // removed after trimming.
    if (std::FILE* cpg = OpenRegularForReading(PathOf(".cpg"))) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, cpg)) {
            codePageText_ = Trim(std::string(line, strnlen(line, sizeof line)));
            while (!codePageText_.empty() && (codePageText_.back() == '\n' || codePageText_.back() == '\r'))
                codePageText_.pop_back();
            codePage_ = CodePageOfName(codePageText_);
        }
        std::fclose(cpg);
    }
    // Names are decoded only once the code page is known, since the ".cpg" may change it.
    for (DbfColumn& c : columns_) c.name = FromTableText(c.name, codePage_);
    buf_.assign(static_cast<size_t>(recordLength_), ' ');
    bufRecord_ = -1;
    bufDirty_ = false;
    filePos_ = -1;
    lastWasWrite_ = false;
    // In reading mode the Set methods, AddRecord and AppendRecords refuse to act.
    mode_ = Mode::Reading;
    return 1;
}

int CODBCTable::Create(const std::string& name, const std::vector<DbfColumn>& columns, unsigned flags)
{
    Close();
    name_ = name;
    failed_ = false;
    error_.clear();
    const std::string path = PathOf(".dbf");
    // 255 is the most columns a one-byte field count in the descriptors allows here.
    if (columns.empty() || columns.size() > 255) {
        error_ = std::string("Таблица \"") + path + "\": недопустимое число полей";
        return 0;
    }
    // Only cp866 (with kTableDos) or cp1251 is written, so the ".cpg" SaveChanges writes is always
    // one of those two.
    codePage_ = (flags & kTableDos) ? 866 : 1251;
    // Names: at most 10 bytes in the table's code page, unique regardless of
    // case. They are worked out in that code page and kept in UTF-8.
    columns_.clear();
    int offset = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        DbfColumn c = columns[i];
        // Names are cut to 10 bytes in the table's code page, where each character is one byte; an
        // empty name becomes FIELD and its 1-based position.
        c.name = ToTableText(c.name, codePage_).substr(0, 10);
        if (c.name.empty()) c.name = "FIELD" + std::to_string(i + 1);
        // Names that differ only in case are two columns (a table may have
        // both "name" and "NAME"); only an exact repeat is renamed.
        auto taken = [this](const std::string& n) {
            for (const DbfColumn& have : columns_)
                if (have.name == n) return true;
            return false;
        };
        // An exact repeat is cut to leave room for "_n": a second "ELEVATION1" becomes
        // "ELEVATIO_1", a third "ELEVATIO_2".
        for (int n = 1; taken(c.name); ++n) {
            std::string suffix = "_" + std::to_string(n);
            c.name = c.name.substr(0, 10 - suffix.size()) + suffix;
        }
        // Character columns may be wider than 255 (the high byte of the width
        // then stands where the decimals are), as tables of other programs do.
        c.width = std::clamp(c.width, 1, c.type == 'C' ? 65534 : 255);
        c.decimals = std::clamp(c.decimals, 0, 15);
        c.offset = offset;
        offset += c.width;
        columns_.push_back(c);
    }
    // The record length counts the deletion flag; the header is 32 bytes, one 32-byte descriptor
    // per column and the end mark.
    recordLength_ = 1 + offset;
    headerLength_ = 32 + 32 * static_cast<int>(columns_.size()) + 1;
    if (recordLength_ > 65535) {
        columns_.clear();
        error_ = std::string("Таблица \"") + path + "\": слишком длинная запись";
        return 0;
    }

    std::string tmpl;
    // The table is built under a temporary name and appears under its own name only when
    // SaveChanges renames it; Close discards it.
    int fd = CreateTempBeside(folder_, name_ + ".dbf", tmpl);
    if (fd < 0 || !(file_ = ::fdopen(fd, "w+b"))) {
        const int err = errno;
        if (fd >= 0) ::close(fd), ::unlink(tmpl.c_str());
        error_ = std::string("Не удалось создать таблицу \"") + path + "\": " + Reason(err);
        columns_.clear();
        return 0;
    }
    tempPath_ = tmpl;
    UseBuffer();

    std::string header(static_cast<size_t>(headerLength_), '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    // The record count and update date are left zero here; SaveChanges fills them in.
    h[0] = 0x03;  // dBASE III, no memo (SaveChanges writes version_)
    PutLe16(h + 8, static_cast<unsigned>(headerLength_));
    PutLe16(h + 10, static_cast<unsigned>(recordLength_));
    h[29] = codePage_ == 866 ? kLdidCp866 : kLdidCp1251;
    for (size_t i = 0; i < columns_.size(); ++i) {
        unsigned char* d = h + 32 + 32 * i;
        std::memcpy(d, columns_[i].name.data(), columns_[i].name.size());
        d[11] = static_cast<unsigned char>(columns_[i].type);
        d[16] = static_cast<unsigned char>(columns_[i].width & 0xFF);
        d[17] = static_cast<unsigned char>(columns_[i].type == 'C' ? columns_[i].width >> 8 : columns_[i].decimals);
        // Descriptor bytes are already written, so names go back to UTF-8 for GetFieldN and
        // callers.
        columns_[i].name = FromTableText(columns_[i].name, codePage_);
    }
    h[headerLength_ - 1] = 0x0D;
    mode_ = Mode::Writing;
    version_ = 0x03;
    records_ = 0;
    unfitNumbers_ = 0;
    firstUnfitColumn_.clear();
    bufRecord_ = -1;
    bufDirty_ = false;
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        Fail(std::string("Ошибка записи таблицы \"") + path + "\"");
        return 0;
    }
    // The stream stands after the header, so the first appended record needs no seek.
    filePos_ = headerLength_;
    lastWasWrite_ = true;
    return 1;
}

// A buffer of our own: setvbuf without one leaves glibc's stream at one
// block (4 KiB) per write call whatever size is asked for.
void CODBCTable::UseBuffer()
{
    // The stream's buffer is set before any read or write on it, and writeback_ restarts for the
    // new stream.
    ioBuffer_.resize(kIoBufferSize);
    std::setvbuf(file_, ioBuffer_.data(), _IOFBF, ioBuffer_.size());
    writeback_.Reset();
}

// `bytes` at `pos` of the file through the stream; the stream's position is
// kept in filePos_, so that records read or written one after the other need
// no seek (a switch between reading and writing does, on a C stream).
bool CODBCTable::ReadAt(long pos, char* out, size_t bytes)
{
    // A C stream needs a seek when a read follows a write; filePos_ is cleared first so that a
    // short read leaves the position unknown and the next access seeks.
    if ((filePos_ != pos || lastWasWrite_) && std::fseek(file_, pos, SEEK_SET) != 0) return false;
    filePos_ = -1;
    lastWasWrite_ = false;
    if (::fread_unlocked(out, 1, bytes, file_) != bytes) return false;
    filePos_ = pos + static_cast<long>(bytes);
    return true;
}

bool CODBCTable::WriteAt(long pos, const char* data, size_t bytes)
{
    // An injected error takes the failure path as a real write error would, with its errno.
    if (const int injected = platform::InjectedWriteError()) errno = injected, filePos_ = -1;
    else if ((filePos_ != pos || !lastWasWrite_) && std::fseek(file_, pos, SEEK_SET) != 0) filePos_ = -1;
    else if (::fwrite_unlocked(data, 1, bytes, file_) == bytes) filePos_ = pos + static_cast<long>(bytes);
    else filePos_ = -1;
    lastWasWrite_ = true;
    if (filePos_ < 0) {
        Fail(std::string("Ошибка записи таблицы \"") + PathOf(".dbf") + "\": " + Reason(errno));
        return false;
    }
    // What the stream has passed on: all but at most its buffer.
    if (filePos_ > static_cast<long>(kIoBufferSize))
        writeback_.Wrote(::fileno_unlocked(file_), static_cast<uint64_t>(filePos_) - kIoBufferSize);
    return true;
}

bool CODBCTable::FlushRecord()
{
    // With nothing to write, the result still reports an earlier failure.
    if (!bufDirty_ || bufRecord_ < 0 || mode_ != Mode::Writing) return !failed_;
    if (!WriteAt(headerLength_ + static_cast<long>(bufRecord_) * recordLength_, buf_.data(), buf_.size())) return false;
    bufDirty_ = false;
    return true;
}

bool CODBCTable::LoadRecord(int record)
{
    // The buffered record is returned as it stands, including an appended record not yet on disk.
    if (record == bufRecord_) return true;
    if (record < 0 || record >= records_ || !file_) return false;
    // A changed record is written back before the buffer is reused for another.
    if (!FlushRecord()) return false;
    if (!ReadAt(headerLength_ + static_cast<long>(record) * recordLength_, buf_.data(), buf_.size())) {
        bufRecord_ = -1;
        return false;
    }
    bufRecord_ = record;
    return true;
}

bool CODBCTable::ReadRecords(int first, int count, char* out)
{
    if (count <= 0) return true;
    // The buffered record is flushed first so the bulk read sees its changes; comparing count with
    // records_ - first avoids an overflowing sum.
    if (first < 0 || count > records_ - first || !file_ || !FlushRecord()) return false;
    return ReadAt(headerLength_ + static_cast<long>(first) * recordLength_, out,
                  static_cast<size_t>(count) * static_cast<size_t>(recordLength_));
}

// `records` must hold count complete records of recordLength_ bytes each, deletion flag included;
// they are written at the end of the file in one call.
bool CODBCTable::AppendRecords(const char* records, int count)
{
    if (mode_ != Mode::Writing || failed_) return false;
    if (count <= 0) return true;
    if (count > 0x7FFFFFFF - records_ || !FlushRecord()) return false;
    if (!WriteAt(headerLength_ + static_cast<long>(records_) * recordLength_, records,
                 static_cast<size_t>(count) * static_cast<size_t>(recordLength_)))
        return false;
    records_ += count;
    return true;
}

int CODBCTable::AddRecord(int)
{
    if (mode_ != Mode::Writing || failed_) return -1;
    if (records_ == 0x7FFFFFFF || !FlushRecord()) return -1;
    // A new record is all spaces, so every cell is blank and it is not marked deleted; it reaches
    // the file on the next flush.
    buf_.assign(static_cast<size_t>(recordLength_), ' ');
    bufRecord_ = records_++;
    bufDirty_ = true;
    return bufRecord_;
}

int CODBCTable::GetFieldN(const std::string& name) const
{
    // An exact match is tried first, so a table holding both "name" and "NAME" reaches each; a
    // case-insensitive match comes second.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name) return static_cast<int>(i);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (EqualNoCase(columns_[i].name, name)) return static_cast<int>(i);
    return -1;
}

void CODBCTable::Change(int record, int field)
{
    // Writes the value held in cell_ into the given field of the given record.
    if (mode_ != Mode::Writing || failed_ || !LoadRecord(record)) return;
    Put(field, cell_.kind, cell_.i, cell_.d, cell_.s, false);
}

bool CODBCTable::ReadyToSet(int record, int field)
{
    // Checks field and record range, writing mode and an earlier failure, then loads the record
    // into the buffer.
    return field >= 0 && field < GetFieldCount() && record >= 0 && record < records_ && mode_ == Mode::Writing &&
           !failed_ && LoadRecord(record);
}

void CODBCTable::SetIntegerN(int record, int field, long long value)
{
    if (ReadyToSet(record, field)) Put(field, CDBField::Integer, value, 0.0, {}, false);
}

void CODBCTable::SetDoubleN(int record, int field, double value)
{
    if (ReadyToSet(record, field)) Put(field, CDBField::Double, 0, value, {}, false);
}

void CODBCTable::SetTextN(int record, int field, std::string_view text, bool oem)
{
    if (ReadyToSet(record, field)) Put(field, CDBField::Text, 0, 0.0, text, oem);
}

void CODBCTable::PutCell(const DbfColumn& c, const char* text, size_t n, bool right, const platform::ByteMap* map)
{
    // Text longer than the column is cut to its width; numbers are right-aligned and everything
    // else left-aligned, the rest filled with spaces. A map translates each byte as it is copied.
    const size_t width = static_cast<size_t>(c.width);
    if (n > width) n = width;
    char* cell = buf_.data() + 1 + c.offset;
    char* dst = right ? cell + (width - n) : cell;
    if (right) std::memset(cell, ' ', width - n);
    else std::memset(cell + n, ' ', width - n);
    if (map) {
        for (size_t i = 0; i < n; ++i) dst[i] = static_cast<char>((*map)[static_cast<unsigned char>(text[i])]);
    } else {
        std::memcpy(dst, text, n);
    }
    bufDirty_ = true;
}

void CODBCTable::Put(int field, CDBField::Kind kind, long long i, double d, std::string_view s, bool oem)
{
    const DbfColumn& c = columns_[static_cast<size_t>(field)];
    // Object-file text (cp866) bound for a non-character column is decoded and put again as UTF-8,
    // to be parsed as a number, logical or date.
    if (kind == CDBField::Text && oem && c.type != 'C') {
        // Object-file text (cp866) goes byte by byte into a text column (a
        // table is written in cp866 or cp1251 only); other columns read it
        // as UTF-8.
        const std::string utf8 = platform::OemToUtf8(s);
        Put(field, kind, i, d, utf8, false);
        return;
    }
    char num[kNumberBuffer];
    size_t n = 0;
    switch (c.type) {
    case 'C':
        if (kind == CDBField::Integer) n = FormatInteger(num, i);
        else if (kind == CDBField::Double) n = FormatExact(num, d);
        else if (kind == CDBField::Text) {
            if (oem) {
                // cp866 bytes go straight into a cp866 table and through OemToAnsiMap into a
                // cp1251 one, byte for byte; a cut at the column width counts bytes.
                PutCell(c, s.data(), s.size(), false, codePage_ == 866 ? nullptr : &platform::OemToAnsiMap());
            } else if (IsAscii(s)) {
                PutCell(c, s.data(), s.size(), false, nullptr);
            } else {
                const std::string t = ToTableText(s, codePage_);
                PutCell(c, t.data(), t.size(), false, nullptr);
            }
            return;
        }
        PutCell(c, num, n, false, nullptr);
        return;
    case 'N':
    case 'F':
        if (kind == CDBField::Text) {
            double v;
            // Text that is not a number or does not fit leaves the cell blank and is not counted;
            // a numeric value that does not fit is counted, and the first such column's name kept.
            // Null leaves the cell blank.
            n = ParseNumber(std::string(s), v) ? FormatNumber(num, false, 0, v, c) : 0;
        } else if (kind != CDBField::Null) {
            n = FormatNumber(num, kind == CDBField::Integer, i, kind == CDBField::Integer ? static_cast<double>(i) : d, c);
            if (n == 0 && unfitNumbers_++ == 0) firstUnfitColumn_ = c.name;
        }
        PutCell(c, num, n, true, nullptr);
        return;
    case 'L':
        // Numbers give T for non-zero and F for zero; text gives the upper-cased first character
        // when it is one of TtYyFfNn?, and any other value leaves the cell blank.
        if (kind == CDBField::Integer) num[n++] = i ? 'T' : 'F';
        else if (kind == CDBField::Double) num[n++] = d != 0.0 ? 'T' : 'F';
        else if (kind == CDBField::Text && !s.empty() && std::strchr("TtYyFfNn?", s[0]))
            num[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        PutCell(c, num, n, false, nullptr);
        return;
    case 'D':
        // Date text is taken as given, cut to 8 bytes; any other value leaves the cell blank.
        if (kind == CDBField::Text) PutCell(c, s.data(), std::min<size_t>(s.size(), 8), false, nullptr);
        else PutCell(c, "", 0, false, nullptr);
        return;
    default:
        return;  // memo and binary columns are not filled
    }
}

void CODBCTable::SetRaw(int record, int field, const std::string& bytes)
{
    if (mode_ != Mode::Writing || failed_ || field < 0 || field >= GetFieldCount() || !LoadRecord(record)) return;
    const DbfColumn& c = columns_[static_cast<size_t>(field)];
    // Bytes are stored without code-page conversion, cut to the column width or padded with
    // spaces.
    std::string cellBytes = bytes.substr(0, static_cast<size_t>(c.width));
    cellBytes.resize(static_cast<size_t>(c.width), ' ');
    buf_.replace(static_cast<size_t>(1 + c.offset), cellBytes.size(), cellBytes);
    bufDirty_ = true;
}

void CODBCTable::SetDeleted(int record, bool deleted)
{
    if (mode_ != Mode::Writing || failed_ || !LoadRecord(record)) return;
    // The first byte of each record is the deletion flag: '*' deleted, a space live.
    buf_[0] = deleted ? '*' : ' ';
    bufDirty_ = true;
}

std::string CODBCTable::GetRaw(int record, int field)
{
    if (field < 0 || field >= GetFieldCount() || !LoadRecord(record)) return {};
    const DbfColumn& c = columns_[static_cast<size_t>(field)];
    // Empty when the field or record is out of range; otherwise the cell's bytes unconverted.
    return buf_.substr(static_cast<size_t>(1 + c.offset), static_cast<size_t>(c.width));
}

bool CODBCTable::IsDeleted(int record) { return LoadRecord(record) && buf_[0] == '*'; }

std::string CODBCTable::GetText(int record, int field)
{
    std::string raw = GetRaw(record, field);
    if (field < 0 || field >= GetFieldCount()) return {};
    // Non-character cells are trimmed on both sides; character cells keep leading spaces and are
    // decoded from the table's code page.
    if (columns_[static_cast<size_t>(field)].type != 'C') return Trim(raw);
    raw = TrimRight(raw);
    return FromTableText(raw, codePage_);
}

int CODBCTable::SaveChanges()
{
    // A table opened for reading has nothing to save and counts as success; a closed one gives 0.
    if (mode_ != Mode::Writing) return mode_ == Mode::Reading ? 1 : 0;
    const std::string path = PathOf(".dbf");
    bool ok = !failed_ && FlushRecord();
    if (ok) {
        // Header: date of the last update and the record count; then the end mark.
        unsigned char upd[8];
        const unsigned char version = version_;
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        // The date takes three bytes: years since 1900 modulo 256, month 1-12 and day; the record
        // count follows, landing at offset 4 once the version byte is written before it.
        upd[0] = static_cast<unsigned char>(tm.tm_year % 256);
        upd[1] = static_cast<unsigned char>(tm.tm_mon + 1);
        upd[2] = static_cast<unsigned char>(tm.tm_mday);
        PutLe32(upd + 3, static_cast<uint32_t>(records_));
        const long end = headerLength_ + static_cast<long>(records_) * recordLength_;
        const int injected = platform::InjectedWriteError();
        if (injected) errno = injected;
        // The 0x1A end mark goes after the last record, then the version and date and count at the
        // start of the file; the flush and the close must both succeed.
        ok = !injected && std::fseek(file_, end, SEEK_SET) == 0 && std::fputc(0x1A, file_) != EOF &&
             std::fseek(file_, 0, SEEK_SET) == 0 && std::fputc(version, file_) != EOF &&
             std::fwrite(upd, 1, 7, file_) == 7 &&
             std::fflush(file_) == 0;
        ok = (std::fclose(file_) == 0) && ok;
        file_ = nullptr;
        if (!ok) Fail(std::string("Ошибка записи таблицы \"") + path + "\": " + Reason(errno));
    }
    if (ok) {
        // The code page file first, so the new table never stands beside a
        // ".cpg" of another encoding.
        const std::string cpg = PathOf(".cpg");
        const std::string cpgTemp = cpg + ".tmp";
        // A new file: whatever stands under that name already (a link
        // someone put in the way in a shared folder) is never written through.
        const int fd = ::open(cpgTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const std::string text = codePage_ == 866 ? "866" : "1251";
        bool cpgOk = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) cpgOk = (::close(fd) == 0) && cpgOk;
        if (!cpgOk || std::rename(cpgTemp.c_str(), cpg.c_str()) != 0) {
            if (fd >= 0) std::remove(cpgTemp.c_str());
            Fail(std::string("Не удалось записать файл \"") + cpg + "\"");
            ok = false;
        }
    }
    // The table is renamed last, so any earlier failure leaves the existing table file untouched.
    if (ok && std::rename(tempPath_.c_str(), path.c_str()) != 0) {
        Fail(std::string("Не удалось записать таблицу \"") + path + "\"");
        ok = false;
    }
    // On any failure the temporary table is removed; either way the object ends closed and must be
    // reopened before further use.
    if (!ok) {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        ::unlink(tempPath_.c_str());
    }
    tempPath_.clear();
    mode_ = Mode::Closed;
    columns_.clear();
    records_ = 0;
    bufRecord_ = -1;
    return ok ? 1 : 0;
}

void CODBCTable::Close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // A table being written and not saved is discarded by removing its temporary file; a table
    // opened for reading is only closed.
    if (mode_ == Mode::Writing && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    mode_ = Mode::Closed;
    columns_.clear();
    records_ = 0;
    bufRecord_ = -1;
    bufDirty_ = false;
}
