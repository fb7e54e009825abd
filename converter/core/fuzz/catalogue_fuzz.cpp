// Fuzzes the catalogue: the five catalogue and sheet files come from the
// input (any of them may be missing), plus a few object files named after the
// КВС numbers the input holds. Whatever the bytes, opening the folder must
// not crash and must leave consistent tables.
#include "converter/core/catalogue.h"
#include "tests/support/fuzz_workfolder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = std::string(fuzzsupport::WorkFolder("zent6-fuzz-catalogue")) + "/";
    return folder;
}

// An object file name may come twice, once as a folder: then it stays one.
void Put(const std::string& name, const std::string& bytes)
{
    std::FILE* f = std::fopen((Folder() + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) std::filesystem::remove(entry.path());

    const unsigned missing = in.ConsumeIntegral<uint8_t>();  // bit i: leave file i out
    const unsigned char hasMarker = in.ConsumeBool();
    const std::string countInd = in.ConsumeRandomLengthString(8);
    const std::string kvs = in.ConsumeRandomLengthString(256);
    const std::string names = in.ConsumeRandomLengthString(2048);
    const std::string sheetCount = in.ConsumeRandomLengthString(24);
    const std::string sheets = in.ConsumeRandomLengthString(2048);
    if (hasMarker) Put(zent6::kMarkerFile, "");
    if (!(missing & 1)) Put(zent6::kKvsCountFile, countInd);
    if (!(missing & 2)) Put(zent6::kKvsFile, kvs);
    if (!(missing & 4)) Put(zent6::kKvsNameFile, names);
    if (!(missing & 8)) Put(zent6::kSheetCountFile, sheetCount);
    if (!(missing & 16)) Put(zent6::kSheetFile, sheets);
    // Object files for numbers that occur in the КВС records.
    const int files = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < files && kvs.size() >= 4; ++i) {
        const std::size_t j = in.ConsumeIntegralInRange<std::size_t>(0, kvs.size() / 4 - 1);
        const int number = static_cast<unsigned char>(kvs[4 * j]) | static_cast<unsigned char>(kvs[4 * j + 1]) << 8;
        const int sheet = in.ConsumeIntegralInRange(0, 30);
        std::error_code ec;
        if (in.ConsumeBool()) std::filesystem::create_directory(Folder() + zent6::ObjectFileName(number, sheet), ec);
        else Put(zent6::ObjectFileName(number, sheet), "");
    }

    zent6::Catalogue c;
    const auto status = c.Open(Folder());
    const std::size_t n = c.kvsNumbers().size();
    Check(c.kvsLabels().size() == n);
    Check(n <= 65535);
    if (status == zent6::Catalogue::Status::Loaded) {
        Check(c.sheetsByKvs().size() == n);
        Check(!c.sheetList().empty());
        for (std::size_t k = 0; k < n; ++k) {
            c.SelectKvs(static_cast<int>(k));
            Check(c.sheetList().size() == (c.sheetsByKvs()[k].empty() ? 1 : c.sheetsByKvs()[k].size() + 1));
            for (std::size_t p = 0; p < c.sheetList().size(); ++p) c.SheetsForRun(static_cast<int>(k), static_cast<int>(p));
            for (std::size_t s = 1; s < c.sheetsByKvs()[k].size(); ++s)
                Check(c.sheetsByKvs()[k][s - 1].index < c.sheetsByKvs()[k][s].index);
        }
    } else {
        Check(!c.errorText().empty());
    }
    zent6::ParseSheetCount(sheetCount);
    return 0;
}
