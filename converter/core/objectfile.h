#pragma once
// Object files "r42l<КВС number>.<sheet index>": a sequence of 143-byte object
// records, each followed by its n first and n second coordinates (doubles).
// The reader holds one object at a time in fixed buffers and reads the file in
// large blocks.
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zent6 {

inline constexpr std::size_t kObjectRecordSize = 143;
inline constexpr int kMaxVertices = 8192;
inline constexpr std::size_t kCodeSize = 97;
inline constexpr std::size_t kTextSize = 32;

// One object record, field by field as stored (offsets 0, 2, 10, 107, 139,
// 140, 141). code and text are cp866 bytes, zero-terminated within the field
// unless the field is full.
struct ObjectRecord {
    std::int16_t pointCount = 0;
    double value = 0;
    char code[kCodeSize] = {};
    char text[kTextSize] = {};
    std::uint8_t typeBits = 0;     // bits 0-5 semantic type, bits 6-7 scale type
    std::uint8_t graphicType = 0;
    std::uint16_t colour = 0;      // low byte: palette index
};

ObjectRecord DecodeObjectRecord(const unsigned char* bytes);      // 143 bytes
void EncodeObjectRecord(const ObjectRecord& record, unsigned char* bytes);

// Attribute values of an object, as the attribute tables receive them.
inline bool IsPoint(const ObjectRecord& r) { return r.pointCount == 1; }
inline std::int16_t VertexCount(const ObjectRecord& r) { return r.pointCount; }
inline std::int32_t GraphicType(const ObjectRecord& r) { return r.graphicType; }
inline std::int32_t ScaleType(const ObjectRecord& r) { return (r.typeBits >> 6) & 3; }
inline std::int32_t SemanticType(const ObjectRecord& r) { return r.typeBits & 63; }
inline std::int16_t ColourNumber(const ObjectRecord& r) { return static_cast<std::int16_t>(r.colour); }
inline std::uint8_t PaletteIndex(const ObjectRecord& r) { return static_cast<std::uint8_t>(r.colour & 0xFF); }
// Every coordinate a number (neither NaN nor infinite): a shape, its extent
// and a picture can be made of it.
inline bool AllFinite(std::span<const double> xs, std::span<const double> ys)
{
    for (double v : xs)
        if (!std::isfinite(v)) return false;
    for (double v : ys)
        if (!std::isfinite(v)) return false;
    return true;
}

// The code as stored (cp866, up to the zero byte or the end of the field).
std::string RawCode(const ObjectRecord& r);
// The code with its keys dropped: every ";"-separated segment without the
// part up to its first ":", each followed by one space ("A:1;B:2" -> "1 2 ").
std::string RealCode(std::string_view code);
// The same into `out`, which holds code.size() + 1 bytes; returns the length.
std::size_t RealCode(std::string_view code, char* out);
// The code and the text as stored (cp866), without copying.
std::string_view CodeField(const ObjectRecord& r);
std::string_view TextField(const ObjectRecord& r);
// RealCode of the record's code, converted to UTF-8.
std::string CodeText(const ObjectRecord& r);
// The record's text converted to UTF-8.
std::string ObjectText(const ObjectRecord& r);

// Full path of an object file in a database folder.
std::string ObjectFilePath(const std::string& folder, std::int32_t kvsNumber, std::int32_t sheetIndex);
// The object file as it is spelt on disk, whatever the case of its name
// ("R42L12.3" for r42l12.3); ObjectFilePath when there is none.
std::string ExistingObjectFilePath(const std::string& folder, std::int32_t kvsNumber, std::int32_t sheetIndex);

// Something the reader met that cut a file short. The objects before offset
// were read; nothing after it.
struct ReadWarning {
    enum class Kind {
        CannotOpen,            // the file is gone or unreadable; nothing read
        TruncatedRecord,       // the file ends inside an object record
        BadVertexCount,        // vertex count negative or above 8192
        TruncatedCoordinates,  // the file ends inside an object's coordinates
        ReadError,             // the system reported a read error
    };
    Kind kind = Kind::CannotOpen;
    std::string path;
    std::uint64_t offset = 0;    // byte offset of the object record concerned
    std::int32_t vertexCount = 0;  // for BadVertexCount and TruncatedCoordinates

    // The warning as one line of text, with the path and the offset.
    std::string Text() const;
};

class ObjectFileReader {
public:
    // bufferSize: bytes asked of the system per read (tests use small ones).
    explicit ObjectFileReader(std::size_t bufferSize = 1 << 20);
    ~ObjectFileReader();
    ObjectFileReader(const ObjectFileReader&) = delete;
    ObjectFileReader& operator=(const ObjectFileReader&) = delete;

    // Opens an object file (closing any file still open) and takes its size.
    // False, with a CannotOpen warning, when it cannot be opened.
    bool open(const std::string& path);
    // Reads the next object into record and its coordinates into xs()/ys().
    // False at the end of the file, and when the rest of the file is unusable
    // (a warning then says where).
    bool next(ObjectRecord& record);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Coordinates of the object read last (n values each; none for n = 0).
    std::span<const double> xs() const { return {xs_.get(), count_}; }
    std::span<const double> ys() const { return {ys_.get(), count_}; }

    // Byte offset just after the object read last, the file's size at open,
    // and the progress floor(position * 1000 / size), 0 to 1000.
    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }
    int progress() const;

    // Warnings of every file read since construction or clearWarnings().
    const std::vector<ReadWarning>& warnings() const { return warnings_; }
    void clearWarnings() { warnings_.clear(); }

private:
    std::size_t Fill(void* dst, std::size_t n);
    void Finish(ReadWarning::Kind kind, std::uint64_t offset, std::int32_t count);

    std::string path_;
    int fd_ = -1;
    bool finished_ = true;
    bool ioError_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    // Left uninitialised: a reader is made per layer and per random-access
    // index, mostly for small files, and zeroing 1 MB + 128 KB each time cost
    // more than reading them. Only bytes a read has filled are ever used.
    std::size_t bufferSize_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t bufferPos_ = 0, bufferEnd_ = 0;
    std::unique_ptr<double[]> xs_, ys_;
    std::size_t count_ = 0;
    std::vector<ReadWarning> warnings_;
};

} // namespace zent6
