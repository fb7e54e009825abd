#pragma once
// Small helpers for the binary files of the old database: a FILE* that closes
// itself, and little-endian numbers read from and written to bytes whatever
// the byte order of the machine.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zent6 {

// Opens a regular file for reading (a folder, pipe or device is refused as
// the old system's files never are one); the descriptor, or -1.
int OpenRegularFile(const std::string& path);

// A regular file opened for binary reading ("rb"); false when it cannot be
// opened.
class File {
public:
    explicit File(const std::string& path);
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    explicit operator bool() const { return f_ != nullptr; }
    std::FILE* get() const { return f_; }
    // Bytes actually read (fewer at the end of the file or on an error).
    std::size_t Read(void* buffer, std::size_t size);
    bool Seek(std::uint64_t offset);
    void Close();

private:
    std::FILE* f_ = nullptr;
};

// True when the path names a regular file that can be opened for reading.
bool CanOpenForReading(const std::string& path);

inline std::uint16_t ReadU16(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint64_t ReadU64(const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

inline double ReadF64(const void* p) { return std::bit_cast<double>(ReadU64(p)); }

inline void WriteU16(void* p, std::uint16_t v)
{
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}

inline void WriteU64(void* p, std::uint64_t v)
{
    auto* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void WriteF64(void* p, double v) { WriteU64(p, std::bit_cast<std::uint64_t>(v)); }

// Turns n doubles stored little-endian (as read into the buffer) into native
// doubles in place; nothing to do on a little-endian machine.
inline void LittleEndianDoublesInPlace(double* values, std::size_t n)
{
    if constexpr (std::endian::native != std::endian::little) {
        for (std::size_t i = 0; i < n; ++i) values[i] = ReadF64(&values[i]);
    } else {
        (void)values;
        (void)n;
    }
}

} // namespace zent6
