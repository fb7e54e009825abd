#include "components/vexor/KVStoSHP.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/fileerror.h"
#include "platform/folders.h"
#include "platform/event.h"
#include "platform/writefault.h"
#include "platform/writeback.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFEull;  // the header counts 16-bit words in 32 bits

std::string Reason(int err) { return platform::FileErrorText(err); }

void PutBe32(unsigned char* p, uint32_t v) { p[0] = v >> 24; p[1] = (v >> 16) & 0xFF; p[2] = (v >> 8) & 0xFF; p[3] = v & 0xFF; }
void PutLe32(unsigned char* p, uint32_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = v >> 24; }
void PutLeDouble(unsigned char* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) p[i] = (bits >> (8 * i)) & 0xFF;
}
// One vertex as the file stores it: X then Y, little-endian doubles (on a
// little-endian machine the bytes of an XY as they are).
static_assert(sizeof(XY) == 16 && offsetof(XY, y) == 8);
void PutVertex(unsigned char* p, const XY& v)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 16);
    } else {
        PutLeDouble(p, v.x);
        PutLeDouble(p + 8, v.y);
    }
}
uint32_t GetBe32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t GetLe32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::string WithSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

// Append-only file with its own buffer; the header is patched in place.
struct OutFile {
    int fd = -1;
    std::vector<unsigned char> buf;
    uint64_t size = 0;  // bytes written, buffered ones included
    int err = 0;
    platform::Writeback writeback;  // the disk starts on the bytes written while more are made
    bool durable = true;            // flushed to the disk when complete (not a scratch file)

    bool Open(int f, uint64_t existing, bool toKeep = true)
    {
        fd = f;
        size = existing;
        durable = toKeep;
        writeback.Reset();
        buf.clear();
        buf.reserve(kBufferSize);
        err = 0;
        return fd >= 0;
    }
    bool Flush()
    {
        if (!buf.empty()) {
            if (const int injected = platform::InjectedWriteError()) {
                err = injected;
                buf.clear();
                return false;
            }
        }
        size_t done = 0;
        while (done < buf.size()) {
            ssize_t n = ::write(fd, buf.data() + done, buf.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : ENOSPC;
                buf.clear();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        buf.clear();
        if (durable) writeback.Wrote(fd, size);
        return true;
    }
    bool Append(const unsigned char* p, size_t n)
    {
        if (buf.size() + n > kBufferSize && !Flush()) return false;
        if (n > kBufferSize) {
            buf.assign(p, p + n);
            size += n;
            return Flush();
        }
        buf.insert(buf.end(), p, p + n);
        size += n;
        return true;
    }
    bool PWrite(uint64_t offset, const unsigned char* p, size_t n)
    {
        if (const int injected = platform::InjectedWriteError()) {
            err = injected;
            return false;
        }
        if (::pwrite(fd, p, n, static_cast<off_t>(offset)) != static_cast<ssize_t>(n)) {
            err = errno ? errno : EIO;
            return false;
        }
        return true;
    }
    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
        buf.clear();
        buf.shrink_to_fit();
        size = 0;
    }
};

// A spatial index of a replaced shapefile no longer fits it.
void DropSpatialIndex(const std::string& base)
{
    for (const char* ext : {".qix", ".sbn", ".sbx"}) ::unlink((base + ext).c_str());
}

// An anonymous file in the temporary folder, gone when closed.
int OpenSpool()
{
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string tmpl = WithSeparator(folder) + "kvstoshp-XXXXXX";
    fd = ::mkstemp(tmpl.data());
    if (fd >= 0) ::unlink(tmpl.c_str());
    return fd;
}

int CreateTempBeside(const std::string& path, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + file + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// New files beside `shpPath` and `shxPath`, open in `shp` and `shx`; 0, or
// the errno of the one that could not be made (`atShx` tells which).
int CreatePairBeside(const std::string& shpPath, const std::string& shxPath, OutFile& shp, OutFile& shx,
                     std::string& tempShp, std::string& tempShx, bool& atShx)
{
    atShx = false;
    int fd = CreateTempBeside(shpPath, tempShp);
    if (fd < 0) return errno;
    shp.Open(fd, 0);
    atShx = true;
    fd = CreateTempBeside(shxPath, tempShx);
    if (fd < 0) return errno;
    shx.Open(fd, 0);
    return 0;
}

// Closes and removes what CreatePairBeside made.
void DropPair(OutFile& shp, OutFile& shx, const std::string& tempShp, const std::string& tempShx)
{
    shp.Close();
    shx.Close();
    if (!tempShp.empty()) ::unlink(tempShp.c_str());
    if (!tempShx.empty()) ::unlink(tempShx.c_str());
}

// Copies `length` bytes from offset `from` of `src` to the end of `dst`.
bool CopyRange(int src, uint64_t from, uint64_t length, OutFile& dst, KVSProgress* progress, uint64_t& done, uint64_t total)
{
    if (!dst.Flush()) return false;
    off_t in = static_cast<off_t>(from);
    uint64_t left = length;
    std::vector<unsigned char> chunk;
    while (left > 0) {
        if (const int injected = platform::InjectedWriteError()) {
            dst.err = injected;
            return false;
        }
        const size_t step = static_cast<size_t>(std::min<uint64_t>(left, 64u << 20));
        ssize_t n = ::copy_file_range(src, &in, dst.fd, nullptr, step, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            // Fall back to reading and writing.
            chunk.resize(std::min<size_t>(step, kBufferSize));
            n = ::pread(src, chunk.data(), chunk.size(), in);
            if (n > 0) {
                if (::write(dst.fd, chunk.data(), static_cast<size_t>(n)) != n) n = -1;
                else in += n;
            }
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            dst.err = n < 0 ? errno : EIO;
            return false;
        }
        left -= static_cast<uint64_t>(n);
        dst.size += static_cast<uint64_t>(n);
        done += static_cast<uint64_t>(n);
        if (progress && total) progress->SetPos(static_cast<int>(done * 1000 / total));
    }
    return true;
}

// Reads a file front to back through a window of its own: At(offset, n)
// is cheap while the offsets grow, and works for any offset.
class SequentialReader {
public:
    bool Open(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
        size_ = static_cast<uint64_t>(st.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        buf_.resize(kBufferSize);
        return true;
    }
    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buf_.clear();
        buf_.shrink_to_fit();
    }
    uint64_t Size() const { return size_; }
    // The n bytes at `offset`, or nullptr when the file ends before them or
    // cannot be read.
    const unsigned char* At(uint64_t offset, size_t n)
    {
        if (offset >= start_ && offset + n <= start_ + length_) return buf_.data() + (offset - start_);
        if (n > buf_.size()) buf_.resize(n);  // one record larger than the window
        size_t got = 0;
        while (got < buf_.size()) {
            const ssize_t r = ::pread(fd_, buf_.data() + got, buf_.size() - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        start_ = offset;
        length_ = got;
        return n <= got ? buf_.data() : nullptr;
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::vector<unsigned char> buf_;
    uint64_t start_ = 0;
    size_t length_ = 0;
};

double GetLeDouble(const unsigned char* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

struct Extent {
    bool any = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    void Add(double x0, double y0, double x1, double y1)
    {
        if (!any) {
            xmin = x0, ymin = y0, xmax = x1, ymax = y1, any = true;
            return;
        }
        xmin = std::min(xmin, x0), ymin = std::min(ymin, y0);
        xmax = std::max(xmax, x1), ymax = std::max(ymax, y1);
    }
};


// Checks one record of `length` bytes (shape type first) of a shapefile of
// `fileType` and adds the bounds it gives to `extent`: a point its
// coordinates, a line, polygon or multipoint the box it stores, when it has
// vertices. Only the first min(length, kRecordCheckBytes) bytes of the record
// are needed at `rec`. False when the record is neither a Null shape nor of
// the file's type, or is too short for what it says it holds.
constexpr uint64_t kRecordCheckBytes = 44;
bool AddToExtent(const unsigned char* rec, size_t length, int fileType, Extent& extent)
{
    const int type = static_cast<int>(GetLe32(rec));
    if (type == 0) return true;  // Null shape
    if (type != fileType) return false;
    switch (type) {
    case 1: case 11: case 21: {  // points
        if (length < 20) return false;
        const double x = GetLeDouble(rec + 4), y = GetLeDouble(rec + 12);
        extent.Add(x, y, x, y);
        return true;
    }
    case 3: case 5: case 13: case 15: case 23: case 25: {  // lines and polygons
        if (length < 44) return false;
        const uint32_t parts = GetLe32(rec + 36), points = GetLe32(rec + 40);
        if (parts > 10000000u || points > 50000000u || 44ull + 4ull * parts + 16ull * points > length) return false;
        if (points > 0) extent.Add(GetLeDouble(rec + 4), GetLeDouble(rec + 12), GetLeDouble(rec + 20), GetLeDouble(rec + 28));
        return true;
    }
    case 8: case 18: case 28: {  // multipoints
        if (length < 40) return false;
        const uint32_t points = GetLe32(rec + 36);
        if (points > 50000000u || 40ull + 16ull * points > length) return false;
        if (points > 0) extent.Add(GetLeDouble(rec + 4), GetLeDouble(rec + 12), GetLeDouble(rec + 20), GetLeDouble(rec + 28));
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

struct KVStoSHP::Impl {
    int type = kvsNone;
    int count = 0;           // shapes held: existing + added
    uint64_t shpLen = 100;   // main file length with every held shape
    Extent extent;

    // Existing shapefile checked by ReadFromSHP, copied by the first write.
    bool haveSource = false;
    std::string sourceShp, sourceShx;
    uint64_t sourceShpLen = 0, sourceShxLen = 0;

    // Until the first write: the records and index entries, as they will
    // stand in the files after the part carried over from the source.
    OutFile spoolShp, spoolShx;
    uint64_t spoolBase = 100;

    // After StartWriting: shp and shx are new files beside the target
    // (stageShp, stageShx), complete but for their headers, which the first
    // write completes and renames into place.
    bool staged = false;
    std::string stageTarget, stageShp, stageShx;

    // After the first write: the target files themselves.
    bool direct = false;
    std::string targetShp, targetShx;
    OutFile shp, shx;
    uint64_t committedShp = 0, committedShx = 0;

    bool failed = false;
    std::string error;
    std::vector<unsigned char> record;  // the record being built (never shrinks)

    OutFile& Main() { return direct || staged ? shp : spoolShp; }
    OutFile& Index() { return direct || staged ? shx : spoolShx; }

    bool Fail(std::string text, std::string& out)
    {
        error = std::move(text);
        out = error;
        return false;
    }
    bool AppendRecord(const unsigned char* content, size_t contentBytes, std::string& out);
    bool WriteHeaders(OutFile& main, OutFile& index);
    void RollBack();
    void DropStage();
};

KVStoSHP::KVStoSHP() : d_(std::make_unique<Impl>()) {}

KVStoSHP::~KVStoSHP()
{
    // Shapes added after the last write are not part of the shapefile.
    d_->RollBack();
    d_->DropStage();
    d_->shp.Close();
    d_->shx.Close();
    d_->spoolShp.Close();
    d_->spoolShx.Close();
}

int KVStoSHP::GetCount() const { return d_->count; }
const std::string& KVStoSHP::GetLastError() const { return d_->error; }

namespace {
// The first `want` bytes of folder + name + ".shp" (any case of its name);
// how many were read, 0 when the file is missing or not a regular file. The
// open does not block, so a pipe of that name does not hang the caller.
size_t ReadShpHead(const std::string& folder, const std::string& name, unsigned char* h, size_t want)
{
    const std::string path = platform::ExistingSpelling(WithSeparator(folder) + name + ".shp");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return 0;
    struct stat st {};
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, h, want, 0);
    ::close(fd);
    return got > 0 ? static_cast<size_t>(got) : 0;
}
}  // namespace

kvsObjType KVStoSHP::GetTypeSHP(const std::string& folder, const std::string& name)
{
    unsigned char h[100];
    if (ReadShpHead(folder, name, h, 100) != 100 || GetBe32(h) != 9994 || GetLe32(h + 28) != 1000) return kvsNone;
    return static_cast<kvsObjType>(GetLe32(h + 32));
}

bool KVStoSHP::HoldsShapes(const std::string& folder, const std::string& name)
{
    unsigned char h[28];
    return ReadShpHead(folder, name, h, sizeof h) == sizeof h && 2ull * GetBe32(h + 24) > 100;
}

void KVStoSHP::Impl::DropStage()
{
    if (!staged) return;
    shp.Close();
    shx.Close();
    ::unlink(stageShp.c_str());
    ::unlink(stageShx.c_str());
    staged = false;
}

void KVStoSHP::Impl::RollBack()
{
    if (!direct) return;
    shp.buf.clear();
    shx.buf.clear();
    if (shp.fd >= 0 && ::ftruncate(shp.fd, static_cast<off_t>(committedShp)) == 0) shp.size = committedShp;
    if (shx.fd >= 0 && ::ftruncate(shx.fd, static_cast<off_t>(committedShx)) == 0) shx.size = committedShx;
    if (shp.fd >= 0) ::lseek(shp.fd, 0, SEEK_END);
    if (shx.fd >= 0) ::lseek(shx.fd, 0, SEEK_END);
}

bool KVStoSHP::Impl::AppendRecord(const unsigned char* content, size_t contentBytes, std::string& out)
{
    if (count == 0x7FFFFFFE || shpLen + 8 + contentBytes > kMaxFileBytes) {
        failed = true;
        return Fail("Превышен предельный размер Shape-файла (4 ГБ)", out);
    }
    if (!direct && !staged && spoolShp.fd < 0) {
        if (!spoolShp.Open(OpenSpool(), 0, false) || !spoolShx.Open(OpenSpool(), 0, false)) {
            const int err = errno;
            spoolShp.Close();
            spoolShx.Close();
            failed = true;
            return Fail(std::string("Не удалось создать временный файл: ") + Reason(err), out);
        }
    }
    unsigned char head[8], entry[8];
    PutBe32(head, static_cast<uint32_t>(count + 1));
    PutBe32(head + 4, static_cast<uint32_t>(contentBytes / 2));
    PutBe32(entry, static_cast<uint32_t>(shpLen / 2));
    PutBe32(entry + 4, static_cast<uint32_t>(contentBytes / 2));
    OutFile& main = Main();
    OutFile& index = Index();
    if (!main.Append(head, 8) || !main.Append(content, contentBytes) || !index.Append(entry, 8)) {
        failed = true;
        const bool named = direct || staged;
        const std::string file = direct ? targetShp : staged ? stageTarget : std::string("временный файл");
        return Fail(std::string("Ошибка записи в ") + (named ? "файл \"" + file + "\"" : file) + ": " +
                        Reason(main.err ? main.err : index.err), out);
    }
    shpLen += 8 + contentBytes;
    ++count;
    return true;
}

bool KVStoSHP::StartWriting(const std::string& folder, const std::string& name, std::string& error)
{
    Impl& d = *d_;
    const std::string base = WithSeparator(folder) + name;
    const std::string shpPath = base + ".shp", shxPath = base + ".shx";
    if (d.failed || d.direct || d.staged || d.spoolShp.fd >= 0)
        return d.Fail(std::string("Shape-файл \"") + shpPath + "\": запись уже начата", error);
    std::string tempShp, tempShx;
    OutFile newShp, newShx;
    auto fail = [&](int err) {
        DropPair(newShp, newShx, tempShp, tempShx);
        return d.Fail(std::string("Не удалось записать файл \"") + shpPath + "\": " + Reason(err), error);
    };
    bool atShx;
    if (const int err = CreatePairBeside(shpPath, shxPath, newShp, newShx, tempShp, tempShx, atShx)) return fail(err);
    // What precedes the new shapes: the existing shapefile as it is, or room
    // for the headers.
    bool ok;
    if (d.haveSource) {
        const int srcShp = ::open(d.sourceShp.c_str(), O_RDONLY | O_CLOEXEC);
        const int srcShx = ::open(d.sourceShx.c_str(), O_RDONLY | O_CLOEXEC);
        uint64_t done = 0;
        if (srcShp < 0 || srcShx < 0) {
            newShp.err = errno;
            ok = false;
        } else {
            ok = CopyRange(srcShp, 0, d.sourceShpLen, newShp, nullptr, done, 0) &&
                 CopyRange(srcShx, 0, d.sourceShxLen, newShx, nullptr, done, 0);
        }
        if (srcShp >= 0) ::close(srcShp);
        if (srcShx >= 0) ::close(srcShx);
    } else {
        unsigned char blank[100] = {};
        ok = newShp.Append(blank, 100) && newShx.Append(blank, 100);
    }
    if (!ok) return fail(newShp.err ? newShp.err : newShx.err);
    d.shp = std::move(newShp);
    d.shx = std::move(newShx);
    d.shp.buf.reserve(kBufferSize);
    d.shx.buf.reserve(kBufferSize);
    d.staged = true;
    d.stageTarget = shpPath;
    d.stageShp = tempShp;
    d.stageShx = tempShx;
    return true;
}

bool KVStoSHP::AddPoint(Point& point, std::string& error)
{
    point.id = -1;
    Impl& d = *d_;
    if (d.failed) return d.Fail(d.error, error);
    if (d.type == kvsNone) d.type = kvsPoint;
    if (d.type != kvsPoint) return d.Fail(std::string("Точку нельзя добавить в Shape-файл другого типа"), error);
    if (!std::isfinite(point.xy.x) || !std::isfinite(point.xy.y))
        return d.Fail(std::string("Точка с недопустимыми координатами (не число или бесконечность) не добавлена"), error);
    unsigned char content[20];
    PutLe32(content, kvsPoint);
    PutLeDouble(content + 4, point.xy.x);
    PutLeDouble(content + 12, point.xy.y);
    const int id = d.count;
    if (!d.AppendRecord(content, sizeof content, error)) return false;
    d.extent.Add(point.xy.x, point.xy.y, point.xy.x, point.xy.y);
    point.id = id;
    return true;
}

bool KVStoSHP::AddLine(Line& line, std::string& error)
{
    return AddParts(line, kvsLine, error);
}

bool KVStoSHP::AddPolygon(Line& ring, std::string& error)
{
    return AddParts(ring, kvsPolygon, error);
}

// A line and a polygon of one ring are stored alike: the record's shape type
// tells them apart.
bool KVStoSHP::AddParts(Line& line, kvsObjType shapeType, std::string& error)
{
    line.id = -1;
    Impl& d = *d_;
    if (d.failed) return d.Fail(d.error, error);
    if (d.type == kvsNone) d.type = shapeType;
    if (d.type != shapeType)
        return d.Fail(shapeType == kvsLine ? "Линию нельзя добавить в Shape-файл другого типа"
                                           : "Многоугольник нельзя добавить в Shape-файл другого типа",
                      error);

    // One pass over what the caller hands (a vertex may come twice in a row): the first of
    // each run of equal vertices goes straight into the record, X and Y as
    // they lie in XY, and the extent is taken on the way.
    const size_t given = line.points.size();
    const int id = d.count;
    if (given == 0) {
        unsigned char content[4];
        PutLe32(content, 0);  // Null shape
        if (!d.AppendRecord(content, sizeof content, error)) return false;
        line.id = id;
        return true;
    }
    const size_t room = 48 + 16 * (given + 1);
    if (d.record.size() < room) d.record.resize(room);
    unsigned char* p = d.record.data();
    unsigned char* q = p + 48;
    const XY* v = line.points.data();
    // A vertex equal to the one before is as finite as that one: checking
    // the kept ones checks them all.
    auto bad = [&]() {
        return d.Fail("Линия с недопустимыми координатами (не число или бесконечность) не добавлена", error);
    };
    if (!std::isfinite(v[0].x) || !std::isfinite(v[0].y)) return bad();
    double xmin = v[0].x, xmax = v[0].x, ymin = v[0].y, ymax = v[0].y;
    XY last = v[0];
    PutVertex(q, last);
    q += 16;
    for (size_t i = 1; i < given; ++i) {
        const XY& pt = v[i];
        if (pt.x == last.x && pt.y == last.y) continue;
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return bad();
        last = pt;
        PutVertex(q, pt);
        q += 16;
        // The first smallest and the last largest, as std::minmax_element.
        if (pt.x < xmin) xmin = pt.x;
        if (!(pt.x < xmax)) xmax = pt.x;
        if (pt.y < ymin) ymin = pt.y;
        if (!(pt.y < ymax)) ymax = pt.y;
    }
    size_t n = static_cast<size_t>(q - (p + 48)) / 16;
    if (n == 1) {  // a part needs two points
        std::memcpy(q, p + 48, 16);
        q += 16;
        n = 2;
    }
    if (n > (kMaxFileBytes - 100) / 16) return d.Fail("Слишком много вершин в линии", error);
    const size_t bytes = static_cast<size_t>(q - p);
    PutLe32(p, static_cast<uint32_t>(shapeType));
    PutLeDouble(p + 4, xmin);
    PutLeDouble(p + 12, ymin);
    PutLeDouble(p + 20, xmax);
    PutLeDouble(p + 28, ymax);
    PutLe32(p + 36, 1);                         // parts
    PutLe32(p + 40, static_cast<uint32_t>(n));  // points
    PutLe32(p + 44, 0);                         // the part starts at point 0
    if (!d.AppendRecord(p, bytes, error)) return false;
    d.extent.Add(xmin, ymin, xmax, ymax);
    line.id = id;
    return true;
}

bool KVStoSHP::ReadFromSHP(const std::string& folder, const std::string& name, kvsObjType& type, int& count,
                           std::vector<std::pair<int, int>>& ranges, std::string& error, bool,
                           KVSProgress* progress, bool, platform::ManualResetEvent* cancel, bool)
{
    Impl& d = *d_;
    ranges.clear();
    const std::string base = WithSeparator(folder) + name;
    // An existing "ROADS.SHP" is the target as it stands, whatever its case.
    const std::string shpPath = platform::ExistingSpelling(base + ".shp");
    const std::string shxPath = platform::ExistingSpelling(base + ".shx");
    if (d.count > 0 || d.haveSource || d.direct || d.staged)
        return d.Fail(std::string("Shape-файл \"") + shpPath + "\" можно прочитать только до добавления объектов", error);
    struct stat st{};
    if (::stat(shpPath.c_str(), &st) != 0) return d.Fail(std::string("Shape-файл \"") + shpPath + std::string("\" не найден"), error);
    const std::string damaged = std::string("Файл \"") + shpPath + std::string("\" не является Shape-файлом или повреждён");
    if (!S_ISREG(st.st_mode)) return d.Fail(damaged, error);  // a pipe or device would hang the reading
    if (::stat(shxPath.c_str(), &st) != 0) return d.Fail(std::string("Не найден индексный файл \"") + shxPath + "\"", error);
    if (!S_ISREG(st.st_mode)) return d.Fail(std::string("Индексный файл \"") + shxPath + std::string("\" повреждён"), error);

    // The header first: its length is what is carried over.
    unsigned char h[100];
    int fd = ::open(shpPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const bool headerRead = fd >= 0 && ::pread(fd, h, 100, 0) == 100 && ::fstat(fd, &st) == 0;
    if (fd >= 0) ::close(fd);
    if (!headerRead || GetBe32(h) != 9994 || GetLe32(h + 28) != 1000) return d.Fail(damaged, error);
    const uint64_t shpLen = 2ull * GetBe32(h + 24);
    if (shpLen < 100 || shpLen > static_cast<uint64_t>(st.st_size)) return d.Fail(damaged, error);

    const int shapeType = static_cast<int>(GetLe32(h + 32));
    const int expected = type;
    if (expected != kvsNone && shapeType != expected) {
        type = static_cast<kvsObjType>(shapeType);
        return d.Fail(std::string("Shape-файл \"") + shpPath + "\" содержит объекты типа " + std::to_string(shapeType) +
                          std::string(", а нужен тип ") + std::to_string(expected),
                      error);
    }

    // The index and the records are read front to back through two 1 MiB
    // windows: memory stays the same whatever the number of shapes.
    SequentialReader shx, shp;
    auto closeBoth = [&]() {
        shx.Close();
        shp.Close();
    };
    if (!shx.Open(shxPath) || !shp.Open(shpPath)) {
        closeBoth();
        return d.Fail(damaged, error);
    }
    const unsigned char* ih = shx.At(0, 100);
    if (!ih || GetBe32(ih) != 9994) {
        closeBoth();
        return d.Fail(damaged, error);
    }
    const uint64_t shxLen = 2ull * GetBe32(ih + 24);
    if (shxLen < 100 || shxLen > shx.Size()) {
        closeBoth();
        return d.Fail(damaged, error);
    }
    const uint64_t records64 = (shxLen - 100) / 8;
    if (records64 > 0x7FFFFFFEull) {
        closeBoth();
        return d.Fail(damaged, error);
    }
    const int records = static_cast<int>(records64);
    if (progress) {
        progress->SetRange(0, 1000);
        progress->SetPos(0);
    }
    Extent extent;
    int lastPos = 0;
    for (int i = 0; i < records; ++i) {
        if (cancel && (i & 1023) == 0 && cancel->IsSet()) {
            closeBoth();
            return d.Fail(std::string("Чтение Shape-файла \"") + shpPath + "\" прервано", error);
        }
        const unsigned char* entry = shx.At(100 + 8ull * static_cast<uint64_t>(i), 8);
        const uint64_t offset = entry ? 2ull * GetBe32(entry) : 0;
        const uint64_t length = entry ? 2ull * GetBe32(entry + 4) : 0;
        const unsigned char* rec = nullptr;
        if (entry && offset >= 100 && length >= 4 && offset + 8 + length <= shpLen)
            rec = shp.At(offset + 8, static_cast<size_t>(std::min<uint64_t>(length, kRecordCheckBytes)));
        if (!rec || !AddToExtent(rec, static_cast<size_t>(length), shapeType, extent)) {
            closeBoth();
            return d.Fail(std::string("Shape-файл \"") + shpPath + "\" повреждён: запись " + std::to_string(i + 1) + " не читается", error);
        }
        const int pos = static_cast<int>((i + 1) * 1000LL / records);
        if (progress && pos != lastPos) progress->SetPos(lastPos = pos);
    }
    closeBoth();

    d.haveSource = true;
    d.sourceShp = shpPath;
    d.sourceShx = shxPath;
    d.sourceShpLen = shpLen;
    d.sourceShxLen = 100 + 8ull * static_cast<uint64_t>(records);
    d.type = shapeType;
    d.count = records;
    d.shpLen = shpLen;
    d.spoolBase = shpLen;
    d.extent = extent;
    type = static_cast<kvsObjType>(shapeType);
    count = records;
    return true;
}

bool KVStoSHP::Impl::WriteHeaders(OutFile& main, OutFile& index)
{
    unsigned char h[100] = {};
    PutBe32(h, 9994);
    PutLe32(h + 28, 1000);
    PutLe32(h + 32, static_cast<uint32_t>(type));
    if (extent.any) {
        PutLeDouble(h + 36, extent.xmin);
        PutLeDouble(h + 44, extent.ymin);
        PutLeDouble(h + 52, extent.xmax);
        PutLeDouble(h + 60, extent.ymax);
    }
    PutBe32(h + 24, static_cast<uint32_t>(main.size / 2));
    if (!main.PWrite(0, h, 100)) return false;
    PutBe32(h + 24, static_cast<uint32_t>(index.size / 2));
    return index.PWrite(0, h, 100);
}

bool KVStoSHP::WriteToSHP(const std::string& folder, const std::string& name, kvsObjType type, int,
                          std::vector<int>&, std::string& error, KVSProgress* progress, bool,
                          platform::ManualResetEvent*)
{
    Impl& d = *d_;
    const std::string base = WithSeparator(folder) + name;
    // An existing "ROADS.SHP" is the target as it stands, whatever its case.
    const std::string shpPath = platform::ExistingSpelling(base + ".shp");
    const std::string shxPath = platform::ExistingSpelling(base + ".shx");
    if (d.failed) {
        d.RollBack();
        return d.Fail(d.error, error);
    }
    if (d.type == kvsNone) d.type = type;
    if (d.type != type)
        return d.Fail(std::string("Shape-файл \"") + shpPath + "\": тип объектов " + std::to_string(d.type) +
                          std::string(" не совпадает с заданным ") + std::to_string(type),
                      error);

    if (d.staged && d.stageTarget == shpPath) {
        // The first call on the target StartWriting named: the records are
        // in the new files already; complete them and put them in place.
        bool ok = d.shp.Flush() && d.shx.Flush();
        if (ok && (d.shp.size != d.shpLen || d.shx.size != 100 + 8ull * static_cast<uint64_t>(d.count))) {
            d.shp.err = EIO;
            ok = false;
        }
        ok = ok && d.WriteHeaders(d.shp, d.shx);
        if (ok && (std::rename(d.stageShx.c_str(), shxPath.c_str()) != 0 ||
                   std::rename(d.stageShp.c_str(), shpPath.c_str()) != 0)) {
            d.shp.err = errno;
            ok = false;
        }
        if (!ok) {
            const int err = d.shp.err ? d.shp.err : d.shx.err;
            d.failed = true;
            d.DropStage();
            return d.Fail(std::string("Не удалось записать файл \"") + shpPath + "\": " + Reason(err), error);
        }
        DropSpatialIndex(base);
        d.staged = false;
        d.direct = true;
        d.targetShp = shpPath;
        d.targetShx = shxPath;
        d.committedShp = d.shp.size;
        d.committedShx = d.shx.size;
        return true;
    }

    if (d.direct && d.targetShp == shpPath) {
        // Later calls: the records are in place; complete the headers.
        if (!d.shp.Flush() || !d.shx.Flush() || !d.WriteHeaders(d.shp, d.shx)) {
            const int err = d.shp.err ? d.shp.err : d.shx.err;
            d.failed = true;
            d.RollBack();
            return d.Fail(std::string("Ошибка записи в файл \"") + shpPath + "\": " + Reason(err), error);
        }
        d.committedShp = d.shp.size;
        d.committedShx = d.shx.size;
        return true;
    }

    // First call (or another target): build the files under temporary names
    // beside the target, then rename them into place.
    std::string tempShp, tempShx;
    OutFile newShp, newShx;
    auto cleanUp = [&](const std::string& path, int err) {
        DropPair(newShp, newShx, tempShp, tempShx);
        return d.Fail(std::string("Не удалось записать файл \"") + path + "\": " + Reason(err), error);
    };
    bool atShx;
    if (const int err = CreatePairBeside(shpPath, shxPath, newShp, newShx, tempShp, tempShx, atShx))
        return cleanUp(atShx ? shxPath : shpPath, err);

    // What precedes the new records: the files written so far, or the
    // existing shapefile, or bare headers.
    int srcShp = -1, srcShx = -1;
    uint64_t carriedShp = 100, carriedShx = 100;
    bool opened = false;
    if (d.direct || d.staged) {
        if (!d.shp.Flush() || !d.shx.Flush())
            return cleanUp(d.direct ? d.targetShp : d.stageTarget, d.shp.err ? d.shp.err : d.shx.err);
        srcShp = d.shp.fd, srcShx = d.shx.fd;
        carriedShp = d.shp.size, carriedShx = d.shx.size;
    } else if (d.haveSource) {
        srcShp = ::open(d.sourceShp.c_str(), O_RDONLY | O_CLOEXEC);
        srcShx = ::open(d.sourceShx.c_str(), O_RDONLY | O_CLOEXEC);
        opened = true;
        carriedShp = d.sourceShpLen, carriedShx = d.sourceShxLen;
        if (srcShp < 0 || srcShx < 0) {
            const int err = errno;
            if (srcShp >= 0) ::close(srcShp);
            if (srcShx >= 0) ::close(srcShx);
            return cleanUp(d.sourceShp, err);
        }
    }
    const bool spooled = !d.direct && !d.staged && d.spoolShp.fd >= 0;
    if (spooled && (!d.spoolShp.Flush() || !d.spoolShx.Flush())) {
        if (opened) ::close(srcShp), ::close(srcShx);
        return cleanUp(std::string("временный файл"), d.spoolShp.err ? d.spoolShp.err : d.spoolShx.err);
    }
    const uint64_t total = carriedShp + carriedShx + (spooled ? d.spoolShp.size + d.spoolShx.size : 0);
    uint64_t done = 0;
    if (progress) {
        progress->SetRange(0, 1000);
        progress->SetPos(0);
    }
    bool ok = true;
    if (srcShp >= 0) {
        ok = CopyRange(srcShp, 0, carriedShp, newShp, progress, done, total) &&
             CopyRange(srcShx, 0, carriedShx, newShx, progress, done, total);
    } else {
        unsigned char blank[100] = {};
        ok = newShp.Append(blank, 100) && newShx.Append(blank, 100) && newShp.Flush() && newShx.Flush();
    }
    if (opened) ::close(srcShp), ::close(srcShx);
    if (ok && spooled)
        ok = CopyRange(d.spoolShp.fd, 0, d.spoolShp.size, newShp, progress, done, total) &&
             CopyRange(d.spoolShx.fd, 0, d.spoolShx.size, newShx, progress, done, total);
    if (ok && (newShp.size != d.shpLen || newShx.size != 100 + 8ull * static_cast<uint64_t>(d.count))) {
        newShp.err = EIO;  // the source changed under us
        ok = false;
    }
    ok = ok && d.WriteHeaders(newShp, newShx);
    if (!ok) return cleanUp(newShp.err ? shpPath : shxPath, newShp.err ? newShp.err : newShx.err);
    if (std::rename(tempShx.c_str(), shxPath.c_str()) != 0 || std::rename(tempShp.c_str(), shpPath.c_str()) != 0)
        return cleanUp(shpPath, errno);
    DropSpatialIndex(base);

    d.DropStage();  // named another target than StartWriting: copied from it
    d.shp.Close();
    d.shx.Close();
    d.spoolShp.Close();
    d.spoolShx.Close();
    d.shp = std::move(newShp);
    d.shx = std::move(newShx);
    d.shp.buf.reserve(kBufferSize);
    d.shx.buf.reserve(kBufferSize);
    d.direct = true;
    d.targetShp = shpPath;
    d.targetShx = shxPath;
    d.committedShp = d.shp.size;
    d.committedShx = d.shx.size;
    return true;
}
