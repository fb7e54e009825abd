#pragma once
// Writing the files of an old database folder, byte for byte as the readers
// expect them. The converter itself never writes a database; the sample
// generator and the tests do.
#include "converter/core/objectfile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zent6 {

// Copies text into a fixed field: zero-padded, cut at the field size (a text
// as long as the field fills it with no zero byte).
void SetField(char* field, std::size_t size, std::string_view text);

struct KvsEntryData {
    std::uint16_t number = 0;
    std::string oemName;        // cp866, at most 65 bytes
    bool present = true;
    std::uint8_t flags = 0;     // the flag byte nobody reads
};

struct SheetData {
    std::string name;                    // as stored, at most 17 bytes
    std::array<double, 8> values{};      // the eight values after the name
};

// Each returns false when a file cannot be written completely; errorText
// then names it.
bool WriteMarker(const std::string& folder, std::string* errorText = nullptr);
bool WriteKvsCatalogue(const std::string& folder, const std::vector<KvsEntryData>& entries,
                       std::string* errorText = nullptr);
// countText is written to "r1list.ind" as it is; by default the number of sheets.
bool WriteSheetList(const std::string& folder, const std::vector<SheetData>& sheets,
                    std::string* errorText = nullptr, const std::string* countText = nullptr);

// The bytes of one object: its record and its coordinates (xs and ys must
// hold the same number of values; pointCount is written as given).
std::string EncodeObject(const ObjectRecord& record, std::span<const double> xs, std::span<const double> ys);

// Writes an object file sequentially through a large buffer.
class ObjectFileWriter {
public:
    ObjectFileWriter() = default;
    ~ObjectFileWriter();
    ObjectFileWriter(const ObjectFileWriter&) = delete;
    ObjectFileWriter& operator=(const ObjectFileWriter&) = delete;

    bool open(const std::string& path);
    bool add(const ObjectRecord& record, std::span<const double> xs, std::span<const double> ys);
    // True when every byte reached the file.
    bool close();
    std::uint64_t bytesWritten() const { return bytes_; }

private:
    std::FILE* f_ = nullptr;
    bool ok_ = false;
    std::uint64_t bytes_ = 0;
    std::vector<char> buffer_;
};

} // namespace zent6
