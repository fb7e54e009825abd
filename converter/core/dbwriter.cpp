/*
 * Writes the files of an old database folder byte for byte: a marker file, the КВС catalogue as
 * three files (count, fixed-size records, fixed-size names), the sheet list with its count text,
 * and object files. Whole files go through WriteWhole in a single write. An object file is
 * streamed record by record through ObjectFileWriter, which must be opened before add and is
 * closed by its destructor. Each multi-file writer stops at the first file that fails, so the
 * files after it are not written.
 */
#include "converter/core/dbwriter.h"

#include "converter/core/catalogue.h"
#include "converter/core/fileio.h"

#include <algorithm>
#include <cstring>

namespace zent6 {

namespace {

bool WriteWhole(const std::string& path, std::string_view bytes, std::string* errorText)
{
    // "wb" truncates an existing file, so a write that fails part-way leaves a shorter file rather
    // than the old one.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes reach the file only at fclose, so a full disk can first show here; its result
    // therefore counts.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok && errorText) *errorText = "cannot write " + path;
    return ok;
}

} // namespace

void SetField(char* field, std::size_t size, std::string_view text)
{
    std::memset(field, 0, size);
    // A longer text is cut to the field, and one exactly as long fills it with no terminating
    // zero.
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

bool WriteMarker(const std::string& folder, std::string* errorText)
{
    return WriteWhole(WithSeparator(folder) + kMarkerFile, "", errorText);
}

bool WriteKvsCatalogue(const std::string& folder, const std::vector<KvsEntryData>& entries, std::string* errorText)
{
    const std::string f = WithSeparator(folder);
    char count[2];
    // The count is narrowed to 16 bits, while every entry's record and name are still appended.
    WriteU16(count, static_cast<std::uint16_t>(entries.size()));
    std::string records, names;
    for (const KvsEntryData& e : entries) {
        char rec[kKvsRecordSize];
        WriteU16(rec, e.number);
        rec[2] = static_cast<char>(e.flags);
        rec[3] = e.present ? 1 : 0;
        records.append(rec, sizeof rec);
        char name[kKvsNameSize];
        SetField(name, sizeof name, e.oemName);
        names.append(name, sizeof name);
    }
    return WriteWhole(f + kKvsCountFile, std::string_view(count, 2), errorText) &&
           WriteWhole(f + kKvsFile, records, errorText) && WriteWhole(f + kKvsNameFile, names, errorText);
}

bool WriteSheetList(const std::string& folder, const std::vector<SheetData>& sheets, std::string* errorText,
                    const std::string* countText)
{
    const std::string f = WithSeparator(folder);
    std::string records;
    for (const SheetData& s : sheets) {
        char rec[kSheetRecordSize];
        SetField(rec, kSheetNameSize, s.name);
        for (int i = 0; i < 8; ++i) WriteF64(rec + kSheetNameSize + 8 * i, s.values[i]);
        records.append(rec, sizeof rec);
    }
    // The default count is the decimal number and a newline, e.g. "3\n" for three sheets.
    const std::string count = countText ? *countText : std::to_string(sheets.size()) + "\n";
    return WriteWhole(f + kSheetCountFile, count, errorText) && WriteWhole(f + kSheetFile, records, errorText);
}

std::string EncodeObject(const ObjectRecord& record, std::span<const double> xs, std::span<const double> ys)
{
    // Size is the record plus 8 bytes per coordinate: for three points, kObjectRecordSize + 48,
    // with all xs first and then all ys.
    std::string out(kObjectRecordSize + 8 * (xs.size() + ys.size()), '\0');
    auto* b = reinterpret_cast<unsigned char*>(out.data());
    EncodeObjectRecord(record, b);
    b += kObjectRecordSize;
    for (double x : xs) WriteF64(b, x), b += 8;
    for (double y : ys) WriteF64(b, y), b += 8;
    return out;
}

ObjectFileWriter::~ObjectFileWriter() { close(); }

bool ObjectFileWriter::open(const std::string& path)
{
    close();
    f_ = std::fopen(path.c_str(), "wb");
    ok_ = f_ != nullptr;
    bytes_ = 0;
    if (f_) {
        // The 1 MiB buffer is installed before any write, as setvbuf requires. It lives in
        // buffer_, which close releases from the stream before the member is destroyed.
        buffer_.resize(1 << 20);
        std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
    }
    return ok_;
}

bool ObjectFileWriter::add(const ObjectRecord& record, std::span<const double> xs, std::span<const double> ys)
{
    if (!f_) return false;
    const std::string bytes = EncodeObject(record, xs, ys);
    // A short write clears ok_ for the rest of the file. bytes_ counts the encoded bytes, not what
    // reached the file.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) ok_ = false;
    bytes_ += bytes.size();
    return ok_;
}

bool ObjectFileWriter::close()
{
    // Calling close again without an open file returns the last result unchanged.
    if (!f_) return ok_;
    if (std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    return ok_;
}

} // namespace zent6
