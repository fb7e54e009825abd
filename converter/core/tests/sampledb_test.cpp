/*
 * Tests the sample database generator by reading its output back. A generated folder is opened
 * through Catalogue, and each object file it lists is read with ObjectFileReader and compared
 * record by record with what SampleObjects regenerates for the same options, entry and sheet.
 * Other tests check that the entry table covers absent entries, high numbers and sheet gaps, that
 * two runs with the same options write identical bytes, and that a smaller run removes the object
 * files of a larger one.
 */
#include "converter/core/catalogue.h"
#include "converter/core/objectfile.h"
#include "converter/core/sampledb.h"
#include "platform/codepage.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zent6;

// The generated database reads back through the catalogue and the reader with
// exactly the entries, sheets and objects the generator made.
TEST(SampleDatabase, ReadsBackExactly)
{
    zent_test::TempDir dir;
    SampleOptions options;
    options.objectsPerFile = 40;
    options.sheets = 4;
    options.verticesPerLine = 10;
    SampleSummary summary;
    std::string error;
    ASSERT_TRUE(WriteSampleDatabase(dir.folder(), options, &summary, &error)) << error;

    Catalogue c;
    ASSERT_EQ(c.Open(dir.folder()), Catalogue::Status::Loaded);
    // The catalogue lists only present entries, so catalogue index i corresponds to
    // entries[present[i]]; ObjectFilePath and sheetsByKvs take the catalogue index.
    const auto& entries = SampleKvsEntries();
    std::vector<int> present;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].present) present.push_back(static_cast<int>(k));
    ASSERT_EQ(c.kvsNumbers().size(), present.size());

    ObjectFileReader reader(1000);  // small blocks: records straddle block ends
    SampleObject expected;
    ObjectRecord got;
    std::uint64_t objects = 0, points = 0, longLines = 0, empty = 0;
    for (std::size_t i = 0; i < present.size(); ++i) {
        const SampleKvs& e = entries[present[i]];
        EXPECT_EQ(c.kvsNumbers()[i], e.number);
        EXPECT_EQ(c.kvsLabels()[i],
                  std::to_string(e.number) + " - " + e.name);
        // The expected sheet list skips every sheet for which SampleHasObjectFile says the
        // generator wrote no object file.
        std::vector<SheetEntry> sheets;
        for (int s = 0; s < options.sheets; ++s)
            if (SampleHasObjectFile(present[i], s)) sheets.push_back({s, SampleSheetName(s)});
        EXPECT_EQ(c.sheetsByKvs()[i], sheets);

        for (const SheetEntry& sheet : sheets) {
            ASSERT_TRUE(reader.open(c.ObjectFilePath(static_cast<int>(i), sheet.index)));
            // A fresh generator with the same options, entry and sheet yields the expected objects
            // in the order the file holds them.
            SampleObjects gen(options, present[i], sheet.index);
            while (gen.next(expected)) {
                ASSERT_TRUE(reader.next(got));
                ASSERT_EQ(got.pointCount, expected.record.pointCount);
                // Value, code and text are compared as raw bytes, so their exact bit patterns must
                // survive the round trip.
                EXPECT_EQ(std::memcmp(&got.value, &expected.record.value, 8), 0);
                EXPECT_EQ(std::memcmp(got.code, expected.record.code, kCodeSize), 0);
                EXPECT_EQ(std::memcmp(got.text, expected.record.text, kTextSize), 0);
                EXPECT_EQ(got.typeBits, expected.record.typeBits);
                EXPECT_EQ(got.graphicType, expected.record.graphicType);
                EXPECT_EQ(got.colour, expected.record.colour);
                ASSERT_TRUE(std::equal(reader.xs().begin(), reader.xs().end(), expected.xs.begin(), expected.xs.end()));
                ASSERT_TRUE(std::equal(reader.ys().begin(), reader.ys().end(), expected.ys.begin(), expected.ys.end()));
                ++objects;
                points += IsPoint(got);
                longLines += got.pointCount == kMaxVertices;
                empty += got.pointCount == 0;
            }
            // The reader must find nothing after the last generated object.
            EXPECT_FALSE(reader.next(got));
            EXPECT_EQ(reader.progress(), 1000);
        }
    }
    EXPECT_TRUE(reader.warnings().empty());
    EXPECT_EQ(objects, summary.objects);
    EXPECT_EQ(points, summary.points);
    // The options must produce at least one line of kMaxVertices points and one object with no
    // points, so both limits are read back.
    EXPECT_GT(longLines, 0u);
    EXPECT_GT(empty, 0u);
}

TEST(SampleDatabase, ShowsTheCasesUsersMeet)
{
    const auto& entries = SampleKvsEntries();
    bool absent = false, high = false;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        absent |= !entries[k].present;
        // An entry number of 32768 or more lies beyond the signed 16-bit range.
        high |= entries[k].number >= 32768;
    }
    EXPECT_TRUE(absent);
    EXPECT_TRUE(high);
    bool gap = false;
    for (std::size_t k = 0; k < entries.size(); ++k)
        gap |= entries[k].present && !SampleHasObjectFile(static_cast<int>(k), 1);
    EXPECT_TRUE(gap);
    EXPECT_EQ(SampleSheetName(0), "N-37-1");
    // Sheet index 144 starts the N-38 names, so indices 0 to 143 are the N-37 sheets.
    EXPECT_EQ(SampleSheetName(144), "N-38-1");
}

TEST(SampleDatabase, SameOptionsSameBytes)
{
    zent_test::TempDir a, b;
    SampleOptions options;
    options.objectsPerFile = 12;
    options.sheets = 2;
    ASSERT_TRUE(WriteSampleDatabase(a.folder(), options, nullptr, nullptr));
    ASSERT_TRUE(WriteSampleDatabase(b.folder(), options, nullptr, nullptr));
    for (const char* name : {"r42ind.dat", "r42dat.dat", "r1list.dat", "r42l1.0", "r42l40000.1"})
        EXPECT_EQ(a.read(name), b.read(name)) << name;
    // A smaller generation into the same folder leaves no stale object file.
    options.sheets = 1;
    ASSERT_TRUE(WriteSampleDatabase(a.folder(), options, nullptr, nullptr));
    // r42l1.1 was written by the two-sheet run; the one-sheet run must delete it.
    EXPECT_FALSE(std::filesystem::exists(a.file("r42l1.1")));
}
