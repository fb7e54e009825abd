// Fuzzes the object-file reader: the input (after one byte that picks the
// read block size, so that records straddle block ends) is an object file.
// The reader must stay inside its buffers and account for every byte.
#include "converter/core/objectfile.h"
#include "tests/support/fuzz_workfolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Path()
{
    static const std::string path = std::string(fuzzsupport::WorkFolder("zent6-fuzz-objects")) + "/r42l1.1";
    return path;
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const std::size_t blocks[] = {1, 7, 64, 143, 144, 1000, 4096, 1 << 20};
    const std::size_t which = data[0] % std::size(blocks);
    ++data, --size;
    std::FILE* f = std::fopen(Path().c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // One reader per block size for the whole session, as the run reuses its
    // reader from file to file (and large allocations per input would slow
    // the fuzzer down tenfold).
    static zent6::ObjectFileReader* readers[std::size(blocks)] = {};
    zent6::ObjectFileReader*& slot = readers[which];
    if (!slot) slot = new zent6::ObjectFileReader(blocks[which]);
    zent6::ObjectFileReader& reader = *slot;
    reader.clearWarnings();
    Check(reader.open(Path()));
    Check(reader.size() == size);
    zent6::ObjectRecord r;
    std::uint64_t expected = 0;
    int last = 0;
    while (reader.next(r)) {
        Check(r.pointCount >= 0 && r.pointCount <= zent6::kMaxVertices);
        Check(reader.xs().size() == static_cast<std::size_t>(r.pointCount) && reader.ys().size() == reader.xs().size());
        expected += zent6::kObjectRecordSize + 16 * static_cast<std::uint64_t>(r.pointCount);
        Check(reader.position() == expected);
        Check(reader.progress() >= last && reader.progress() <= 1000);
        last = reader.progress();
        // Every derived value, as the attribute rows take them.
        (void)zent6::CodeText(r);
        (void)zent6::ObjectText(r);
        (void)zent6::ScaleType(r);
        (void)zent6::SemanticType(r);
        (void)zent6::ColourNumber(r);
        double sum = 0;
        for (double x : reader.xs()) sum += x;
        for (double y : reader.ys()) sum += y;
        (void)sum;
    }
    // The file either ended at a record boundary or exactly one warning says
    // where the unusable rest begins.
    if (reader.warnings().empty()) {
        Check(expected == size);
    } else {
        Check(reader.warnings().size() == 1);
        Check(reader.warnings()[0].offset == expected && expected < size);
        (void)reader.warnings()[0].Text();
    }
    Check(!reader.next(r));
    return 0;
}
