/*
 * Checks a shapefile's .shp, .shx and .dbf against each other, reading only their headers and the
 * last index entry with pread. The .shp and .dbf are opened first and the table header is
 * validated; a missing .shp is then accepted unless the table has rows. Only after the .shp header
 * fits its size is the .shx opened and compared. Each failure fills problem with one sentence and
 * returns false; the Closer guards close whatever descriptors were opened on every return.
 */
#include "converter/core/triplecheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/fileerror.h"

namespace zent6 {

namespace {

// The headers mix byte orders, hence big- and little-endian readers; they assemble values byte by
// byte, so the host's byte order does not matter.
std::uint32_t Be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t Le32(const unsigned char* p)
{
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
unsigned Le16(const unsigned char* p) { return p[0] | (unsigned(p[1]) << 8); }

// Opens a regular file for reading without hanging on a pipe; its size.
// 1 opened, 0 missing, -1 error (errno set).
int OpenRegular(const std::string& path, int& fd, std::uint64_t& size)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; a missing file counts
    // as absent, not as an error.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? 0 : -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        // fd is reset so the Closer does not close it again; st is zero-initialised, so a failed
        // fstat reports ENXIO, as a pipe or device does.
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return 1;
}

bool ReadAt(int fd, void* buf, size_t n, std::uint64_t offset)
{
    // A short read counts as failure, so callers never use a partly filled buffer.
    return ::pread(fd, buf, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
}

struct Closer {
    // A reference, so the guard closes whatever descriptor the variable holds at return, including
    // one opened after the guard was made.
    int& fd;
    ~Closer()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

bool CheckTripleInStep(const std::string& folder, const std::string& name, std::string& problem)
{
    std::string dir = folder;
    // A separator is added only when the folder lacks one; an empty folder leaves the names
    // relative to the current directory.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const std::string shpPath = dir + name + ".shp", shxPath = dir + name + ".shx", dbfPath = dir + name + ".dbf";
    int shp = -1, shx = -1, dbf = -1;
    Closer c1{shp}, c2{shx}, c3{dbf};
    std::uint64_t shpSize = 0, shxSize = 0, dbfSize = 0;
    auto cannotRead = [&](const std::string& path) {
        problem = "файл " + path + " не читается: " + platform::FileErrorText(errno);
        return false;
    };

    const int haveShp = OpenRegular(shpPath, shp, shpSize);
    if (haveShp < 0) return cannotRead(shpPath);
    const int haveDbf = OpenRegular(dbfPath, dbf, dbfSize);
    if (haveDbf < 0) return cannotRead(dbfPath);

    // The table first: its record count, and whether its size fits it.
    std::uint64_t rows = 0;
    if (haveDbf) {
        unsigned char h[32];
        if (dbfSize < 32 || !ReadAt(dbf, h, 32, 0)) {
            problem = "таблица атрибутов " + dbfPath + " повреждена: нет заголовка";
            return false;
        }
        // The row count sits at byte 4 and the header and record lengths at bytes 8 and 10, all
        // little-endian.
        rows = Le32(h + 4);
        const std::uint64_t headerLength = Le16(h + 8), recordLength = Le16(h + 10);
        const std::uint64_t expected = headerLength + rows * recordLength;
        // One extra byte is allowed for the end-of-file marker a dBASE table may carry. Example:
        // header 65, record length 20 and 3 rows give 125, so a size of 125 or 126 passes.
        if (headerLength < 33 || recordLength < 1 || (dbfSize != expected && dbfSize != expected + 1)) {
            problem = "таблица атрибутов " + dbfPath + " повреждена: в заголовке " + std::to_string(rows) +
                           " записей, а размер файла " + std::to_string(dbfSize) + " байт вместо " +
                           std::to_string(expected);
            return false;
        }
    }
    if (!haveShp) {
        if (haveDbf && rows > 0) {
            problem = "Shape файла " + shpPath + " нет, а таблица атрибутов " + dbfPath + " содержит " +
                           std::to_string(rows) + " записей";
            return false;
        }
        // Without a .shp, an absent or empty table leaves nothing to disagree with, so the check
        // passes.
        return true;
    }
    if (!haveDbf) {
        problem = "нет таблицы атрибутов " + dbfPath;
        return false;
    }

    unsigned char h[100];
    // File code 9994 (big-endian) and version 1000 (little-endian) identify a shapefile; the
    // length at byte 24 counts 16-bit words, hence the doubling.
    if (shpSize < 100 || !ReadAt(shp, h, 100, 0) || Be32(h) != 9994 || Le32(h + 28) != 1000) {
        problem = "файл " + shpPath + " не является Shape файлом или повреждён";
        return false;
    }
    const std::uint64_t shpLength = 2ull * Be32(h + 24);
    if (shpLength != shpSize) {
        problem = "длина в заголовке " + shpPath + " (" + std::to_string(shpLength) +
                       " байт) не совпадает с размером файла (" + std::to_string(shpSize) + " байт)";
        return false;
    }

    const int haveShx = OpenRegular(shxPath, shx, shxSize);
    if (haveShx < 0) return cannotRead(shxPath);
    if (!haveShx) {
        problem = "нет индексного файла " + shxPath;
        return false;
    }
    // Each .shx entry after the 100-byte header takes 8 bytes.
    if (shxSize < 100 || (shxSize - 100) % 8 != 0 || !ReadAt(shx, h, 100, 0) || Be32(h) != 9994 ||
        2ull * Be32(h + 24) != shxSize) {
        problem = "индексный файл " + shxPath + " повреждён";
        return false;
    }
    const std::uint64_t shapes = (shxSize - 100) / 8;
    // Every record of the ".shp" must be in the index: the last entry ends
    // where the main file ends (and with no shape, the main file is bare).
    std::uint64_t indexedEnd = 100;
    if (shapes > 0) {
        unsigned char e[8];
        if (!ReadAt(shx, e, 8, shxSize - 8)) return cannotRead(shxPath);
        // An entry holds the record's offset and content length in 16-bit words, plus an 8-byte
        // record header. Example: offset 50 and length 10 give 100 + 8 + 20 = 128, which must be
        // the .shp size.
        indexedEnd = 2ull * Be32(e) + 8 + 2ull * Be32(e + 4);
    }
    if (indexedEnd != shpSize) {
        problem = "индексный файл " + shxPath + " (" + std::to_string(shapes) +
                       " записей) не соответствует файлу " + shpPath;
        return false;
    }
    // One attribute row per shape; rows come from a present table, since a missing one already
    // returned above.
    if (rows != shapes) {
        problem = "в таблице атрибутов " + dbfPath + " " + std::to_string(rows) + " записей, а в Shape файле " +
                       std::to_string(shapes) + " объектов";
        return false;
    }
    return true;
}

} // namespace zent6
