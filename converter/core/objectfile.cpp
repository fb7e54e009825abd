/*
 * Encodes and decodes the fixed 143-byte object records, pulls the code and text fields out of
 * them and converts them from cp866 to UTF-8, finds object files on disk, and reads object files
 * one object at a time. A reader is used by calling open and then next repeatedly. Each next fills
 * a record and the shared xs_/ys_ arrays, so xs() and ys() describe only the object read last. The
 * first failure calls Finish, which adds a warning and stops all reads until the next open;
 * warnings pile up across files until cleared.
 */
#include "converter/core/objectfile.h"

#include "converter/core/catalogue.h"
#include "converter/core/fileio.h"
#include "platform/codepage.h"
#include "platform/folders.h"

#include <cctype>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zent6 {

namespace {
// The field's length runs to the first zero byte, or is the whole size when the field is full and
// has no terminator.
std::string_view FieldText(const char* field, std::size_t size)
{
    const void* zero = std::memchr(field, 0, size);
    return {field, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : size};
}
} // namespace

ObjectRecord DecodeObjectRecord(const unsigned char* b)
{
    ObjectRecord r;
    // The count is stored as 16 unsigned bits and read back as signed, so a stored 0xFFFF becomes
    // -1; next then rejects it as BadVertexCount.
    r.pointCount = static_cast<std::int16_t>(ReadU16(b));
    r.value = ReadF64(b + 2);
    // The code takes bytes 10 to 106 and the text bytes 107 to 138. Then come the type bits at
    // 139, the graphic type at 140 and the colour at 141 to 142, which makes 143 bytes in all.
    std::memcpy(r.code, b + 10, kCodeSize);
    std::memcpy(r.text, b + 107, kTextSize);
    r.typeBits = b[139];
    r.graphicType = b[140];
    r.colour = ReadU16(b + 141);
    return r;
}

void EncodeObjectRecord(const ObjectRecord& r, unsigned char* b)
{
    WriteU16(b, static_cast<std::uint16_t>(r.pointCount));
    WriteF64(b + 2, r.value);
    std::memcpy(b + 10, r.code, kCodeSize);
    std::memcpy(b + 107, r.text, kTextSize);
    b[139] = r.typeBits;
    b[140] = r.graphicType;
    WriteU16(b + 141, r.colour);
}

std::string RawCode(const ObjectRecord& r) { return std::string(FieldText(r.code, kCodeSize)); }

// Each segment, whether it ends at ';' or at the end, is copied without its key and followed by
// one space. "A:1;B:2" gives "1 2 " (4 bytes), and an empty code gives " " (1 byte). The output
// never exceeds code.size() + 1, because each dropped ';' pays for one of the added spaces.
std::size_t RealCode(std::string_view code, char* out)
{
    char* const begin = out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = code.find(';', start);
        std::string_view segment = code.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t colon = segment.find(':');
        // Only the part up to the first colon is dropped: "A:1:2" keeps "1:2", and a segment
        // without a colon is kept whole.
        if (colon != std::string_view::npos) segment.remove_prefix(colon + 1);
        if (!segment.empty()) std::memcpy(out, segment.data(), segment.size());
        out += segment.size();
        *out++ = ' ';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return static_cast<std::size_t>(out - begin);
}

std::string RealCode(std::string_view code)
{
    // Sized for the worst case shown above, then cut to the length actually written.
    std::string out(code.size() + 1, '\0');
    out.resize(RealCode(code, out.data()));
    return out;
}

std::string_view CodeField(const ObjectRecord& r) { return FieldText(r.code, kCodeSize); }
std::string_view TextField(const ObjectRecord& r) { return FieldText(r.text, kTextSize); }

// The keys are stripped while the code is still cp866, and only the result is converted.
std::string CodeText(const ObjectRecord& r) { return platform::OemToUtf8(RealCode(FieldText(r.code, kCodeSize))); }
std::string ObjectText(const ObjectRecord& r) { return platform::OemToUtf8(FieldText(r.text, kTextSize)); }

std::string ObjectFilePath(const std::string& folder, std::int32_t kvsNumber, std::int32_t sheetIndex)
{
    return WithSeparator(folder) + ObjectFileName(kvsNumber, sheetIndex);
}

std::string ExistingObjectFilePath(const std::string& folder, std::int32_t kvsNumber, std::int32_t sheetIndex)
{
    // As the old system spells it, then all in capitals (a copy from a FAT
    // disk); only then the folder is listed for any other spelling.
    const std::string name = ObjectFileName(kvsNumber, sheetIndex);
    const std::string exact = WithSeparator(folder) + name;
    if (::access(exact.c_str(), F_OK) == 0) return exact;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (::access((WithSeparator(folder) + upper).c_str(), F_OK) == 0) return WithSeparator(folder) + upper;
    return platform::FolderNames(WithSeparator(folder)).PathOf(name);
}

std::string ReadWarning::Text() const
{
    const std::string at = std::to_string(offset);
    std::string s;
    switch (kind) {
    case Kind::CannotOpen:
        s = "Не удалось открыть файл объектов " + path + "; файл пропущен";
        break;
    case Kind::TruncatedRecord:
        s = "Файл объектов " + path + " обрывается внутри записи объекта (смещение " + at +
            "); объекты до неё прочитаны";
        break;
    case Kind::BadVertexCount:
        s = "Файл объектов " + path + ": недопустимое число точек " + std::to_string(vertexCount) +
            " в записи объекта (смещение " + at + "); остаток файла пропущен";
        break;
    case Kind::TruncatedCoordinates:
        s = "Файл объектов " + path + " обрывается внутри координат объекта из " + std::to_string(vertexCount) +
            " точек (смещение " + at + "); остаток файла пропущен";
        break;
    case Kind::ReadError:
        s = "Ошибка чтения файла объектов " + path + " (смещение " + at + "); остаток файла пропущен";
        break;
    }
    return s;
}

// The buffer is at least one byte, so a read into it always asks for something. xs_ and ys_ hold
// kMaxVertices values each, the most that next accepts.
ObjectFileReader::ObjectFileReader(std::size_t bufferSize)
    : bufferSize_(std::max<std::size_t>(bufferSize, 1)),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(bufferSize_)),
      xs_(std::make_unique_for_overwrite<double[]>(kMaxVertices)),
      ys_(std::make_unique_for_overwrite<double[]>(kMaxVertices))
{
}

ObjectFileReader::~ObjectFileReader() { close(); }

bool ObjectFileReader::open(const std::string& path)
{
    close();
    path_ = path;
    fd_ = OpenRegularFile(path);
    struct stat st {};
    // A failed fstat counts as a failed open: close() sets fd_ to -1, so the branch below records
    // CannotOpen. path_ survives close(), so the warning still names the file.
    if (fd_ >= 0 && ::fstat(fd_, &st) != 0) close();
    if (fd_ < 0) {
        Finish(ReadWarning::Kind::CannotOpen, 0, 0);
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = static_cast<std::uint64_t>(st.st_size);
    finished_ = false;
    return true;
}

void ObjectFileReader::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    finished_ = true;
    ioError_ = false;
    size_ = position_ = 0;
    bufferPos_ = bufferEnd_ = 0;
    count_ = 0;
}

int ObjectFileReader::progress() const
{
    if (size_ == 0) return 0;
    // For example, position 500 of a 2000-byte file gives 250.
    double p = static_cast<double>(position_) * 1000.0 / static_cast<double>(size_);
    return p >= 1000.0 ? 1000 : static_cast<int>(p);  // the file may have grown since open
}

// Copies up to n bytes of the file into dst: first what the buffer holds,
// then large reads. A request larger than the buffer goes straight to dst.
std::size_t ObjectFileReader::Fill(void* dst, std::size_t n)
{
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < n) {
        if (bufferPos_ < bufferEnd_) {
            std::size_t take = std::min(n - done, bufferEnd_ - bufferPos_);
            std::memcpy(out + done, buffer_.get() + bufferPos_, take);
            bufferPos_ += take;
            done += take;
            continue;
        }
        // When the rest of the request fills at least a whole buffer, it is read straight into
        // dst. For example, with a 16-byte test buffer, most of a 143-byte record skips the
        // buffer.
        const bool direct = n - done >= bufferSize_;
        unsigned char* target = direct ? out + done : buffer_.get();
        const std::size_t want = direct ? n - done : bufferSize_;
        ssize_t got = ::read(fd_, target, want);
        // An interrupted read is retried. Any other error sets ioError_ and ends the loop, as does
        // the end of the file. The caller then sees fewer than n bytes.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ioError_ = true;
        if (got <= 0) break;
        if (direct) {
            done += static_cast<std::size_t>(got);
        } else {
            bufferPos_ = 0;
            bufferEnd_ = static_cast<std::size_t>(got);
        }
    }
    return done;
}

void ObjectFileReader::Finish(ReadWarning::Kind kind, std::uint64_t offset, std::int32_t count)
{
    // Clearing count_ leaves xs() and ys() empty after a failure.
    finished_ = true;
    count_ = 0;
    warnings_.push_back({kind, path_, offset, count});
}

bool ObjectFileReader::next(ObjectRecord& record)
{
    // Once finished, next keeps returning false until open is called again.
    if (finished_ || fd_ < 0) return false;
    count_ = 0;
    const std::uint64_t start = position_;

    unsigned char bytes[kObjectRecordSize];
    const std::size_t got = Fill(bytes, sizeof bytes);
    // Zero bytes with no error is the clean end of the file and adds no warning. A partial record
    // is reported as truncated.
    if (got != sizeof bytes) {
        if (ioError_) Finish(ReadWarning::Kind::ReadError, start, 0);
        else if (got > 0) Finish(ReadWarning::Kind::TruncatedRecord, start, 0);
        else finished_ = true;  // the normal end of the file
        return false;
    }
    const ObjectRecord r = DecodeObjectRecord(bytes);
    // The upper bound protects the fixed xs_ and ys_ arrays, which hold kMaxVertices values each.
    if (r.pointCount < 0 || r.pointCount > kMaxVertices) {
        Finish(ReadWarning::Kind::BadVertexCount, start, r.pointCount);
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(r.pointCount);
    // All n first coordinates come before all n second coordinates. For n = 0 both fills ask for 0
    // bytes and succeed.
    if (Fill(xs_.get(), n * sizeof(double)) != n * sizeof(double) ||
        Fill(ys_.get(), n * sizeof(double)) != n * sizeof(double)) {
        Finish(ioError_ ? ReadWarning::Kind::ReadError : ReadWarning::Kind::TruncatedCoordinates, start, r.pointCount);
        return false;
    }
    LittleEndianDoublesInPlace(xs_.get(), n);
    LittleEndianDoublesInPlace(ys_.get(), n);
    count_ = n;
    // Each vertex takes two 8-byte doubles. For example, n = 3 puts the next record at start + 143
    // + 48.
    position_ = start + kObjectRecordSize + 16 * n;
    record = r;
    return true;
}

} // namespace zent6
