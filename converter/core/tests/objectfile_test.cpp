/*
 * Tests the fixed-size object record and the reader of object files. A file holds records of
 * kObjectRecordSize bytes (143 in the arithmetic below), each followed by its vertices as pairs of
 * doubles, 16 bytes per vertex. Records are built here with EncodeObject and read back with
 * ObjectFileReader: open, then repeated next, with xs()/ys() giving the current vertices and
 * progress() the share read in thousandths. warnings() collects failed opens and damaged tails;
 * damage ends a file at the record where it starts, and the warning carries the path, the offset
 * and the vertex count read.
 */
#include "converter/core/dbwriter.h"
#include "converter/core/objectfile.h"
#include "platform/codepage.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using namespace zent6;

namespace {

// Code and text are given in UTF-8 and stored in their fixed fields in the OEM code page, as the
// files hold them.
ObjectRecord Record(int n, const char* codeUtf8 = "", const char* textUtf8 = "")
{
    ObjectRecord r;
    r.pointCount = static_cast<std::int16_t>(n);
    SetField(r.code, kCodeSize, platform::Utf8ToOem(codeUtf8));
    SetField(r.text, kTextSize, platform::Utf8ToOem(textUtf8));
    return r;
}

// Gives n vertices with x = first+i and y = -(first+i), so each coordinate shows where it came
// from.
std::string Object(int n, double first = 0)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) xs.push_back(first + i), ys.push_back(-first - i);
    return EncodeObject(Record(n), xs, ys);
}

struct Read {
    std::vector<ObjectRecord> records;
    std::vector<std::vector<double>> xs, ys;
    std::vector<int> progress;
    std::vector<ReadWarning> warnings;
};

// The vertex vectors are copied after every next so that each record keeps its own, and warnings
// are taken even when open fails.
Read ReadAll(const std::string& path, std::size_t bufferSize = 1 << 20)
{
    ObjectFileReader reader(bufferSize);
    Read out;
    if (reader.open(path)) {
        ObjectRecord r;
        while (reader.next(r)) {
            out.records.push_back(r);
            out.xs.emplace_back(reader.xs().begin(), reader.xs().end());
            out.ys.emplace_back(reader.ys().begin(), reader.ys().end());
            out.progress.push_back(reader.progress());
        }
    }
    out.warnings = reader.warnings();
    return out;
}

} // namespace

// Field offsets checked against bytes laid out by hand.
TEST(ObjectFile, RecordLayoutAndDerivedValues)
{
    // The layout used here: bytes 0–1 hold the vertex count, 2–9 the value, the code starts at 10
    // and the text at 107. Bytes 139 to 142 hold the type bits, the graphic type and the colour's
    // two bytes.
    unsigned char b[kObjectRecordSize] = {};
    b[0] = 1;                                   // one vertex
    const double value = 123.25;
    std::memcpy(b + 2, &value, 8);              // little-endian machine
    std::memcpy(b + 10, "A:1;B:2", 7);
    const std::string text = platform::Utf8ToOem("Река");
    std::memcpy(b + 107, text.data(), text.size());
    b[139] = 0xC5;
    b[140] = 12;
    b[141] = 0x07;
    b[142] = 0x01;

    const ObjectRecord r = DecodeObjectRecord(b);
    EXPECT_TRUE(IsPoint(r));
    EXPECT_EQ(VertexCount(r), 1);
    EXPECT_EQ(r.value, 123.25);
    EXPECT_EQ(RawCode(r), "A:1;B:2");
    // CodeText is RealCode applied to the raw code.
    EXPECT_EQ(CodeText(r), "1 2 ");
    EXPECT_EQ(ObjectText(r), "Река");
    EXPECT_EQ(ScaleType(r), 3);
    EXPECT_EQ(SemanticType(r), 5);
    EXPECT_EQ(GraphicType(r), 12);
    // The bytes 0x07 and 0x01 read little-endian give 0x0107 = 263, and the palette index is its
    // low byte, 7.
    EXPECT_EQ(ColourNumber(r), 263);
    EXPECT_EQ(PaletteIndex(r), 7);

    unsigned char again[kObjectRecordSize];
    EncodeObjectRecord(r, again);
    // Encoding the decoded record reproduces every byte, including the zeroed gaps.
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);

    ObjectRecord big;
    big.colour = 0xFF07;
    big.typeBits = 0x47;
    // 0xFF07 read as a signed 16-bit number is -249, so the colour number is signed.
    EXPECT_EQ(ColourNumber(big), -249);
    EXPECT_EQ(ScaleType(big), 1);
    EXPECT_EQ(SemanticType(big), 7);
}

TEST(ObjectFile, RealCodeDropsKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A:1;B:2", "1 2 "}, {"12", "12 "}, {"", " "}, {"K:5;;M:7", "5  7 "}, {"a:b:c", "b:c "}, {";", "  "},
    };
    for (auto [code, text] : cases) EXPECT_EQ(RealCode(code), text) << code;
    ObjectRecord r = Record(0, "ГР:Лес");
    EXPECT_EQ(CodeText(r), "Лес ");
    std::memset(r.code, 'x', kCodeSize);  // no zero byte: the whole field
    EXPECT_EQ(RawCode(r), std::string(kCodeSize, 'x'));
}

TEST(ObjectFile, ReadsPointsAndLinesWithProgress)
{
    zent_test::TempDir dir;
    // The three records take 143, 159 and 191 bytes, 493 in all. Progress after each record is
    // bytes read ×1000 / 493, which gives 290, 612 and 1000.
    const std::string bytes = Object(0) + Object(1, 10) + Object(3, 20);
    dir.write("r42l1.0", bytes);
    // A 7-byte buffer is smaller than a record and a 143-byte buffer equals one, so records and
    // coordinates are read across buffer refills.
    for (std::size_t buffer : {std::size_t{1} << 20, std::size_t{7}, std::size_t{143}}) {
        const Read got = ReadAll(dir.file("r42l1.0"), buffer);
        ASSERT_EQ(got.records.size(), 3u) << buffer;
        EXPECT_EQ(got.records[0].pointCount, 0);
        EXPECT_TRUE(got.xs[0].empty());
        EXPECT_TRUE(IsPoint(got.records[1]));
        EXPECT_EQ(got.xs[1], std::vector<double>{10});
        EXPECT_EQ(got.ys[1], std::vector<double>{-10});
        EXPECT_EQ(VertexCount(got.records[2]), 3);
        EXPECT_EQ(got.xs[2], (std::vector<double>{20, 21, 22}));
        EXPECT_EQ(got.ys[2], (std::vector<double>{-20, -21, -22}));
        const int total = static_cast<int>(bytes.size());
        EXPECT_EQ(got.progress, (std::vector<int>{143 * 1000 / total, (2 * 143 + 16) * 1000 / total, 1000}));
        EXPECT_TRUE(got.warnings.empty());
    }
}

TEST(ObjectFile, SinglePointFile)
{
    zent_test::TempDir dir;
    dir.write("p", Object(1, 5));
    ASSERT_EQ(dir.read("p").size(), 143u + 16u);
    const Read got = ReadAll(dir.file("p"));
    ASSERT_EQ(got.records.size(), 1u);
    EXPECT_TRUE(IsPoint(got.records[0]));
    EXPECT_EQ(got.xs[0][0], 5);
    EXPECT_EQ(got.ys[0][0], -5);
}

// What ends a file early, and where the warning says it happened.
TEST(ObjectFile, DamagedFilesEndWhereTheDamageIs)
{
    std::string badCount = Object(2);
    // The bytes 0x01 and 0x20 read little-endian are 0x2001 = 8193.
    badCount[0] = static_cast<char>(0x01), badCount[1] = static_cast<char>(0x20);  // 8193
    std::string negative = Object(0);
    // 0xFFFF read as a signed 16-bit count is -1.
    negative[0] = negative[1] = static_cast<char>(0xFF);                           // -1
    const std::string two = Object(1) + Object(2);
    // Every case damages the third record, which starts right after the two good ones at 159 + 175
    // = 334 bytes.
    const std::size_t offset = two.size();
    struct Case {
        const char* what;
        std::string tail;
        ReadWarning::Kind kind;
        std::int32_t count;
    };
    // 43 bytes stop inside a record header, and 60 of the 64 coordinate bytes of four vertices
    // stop inside the coordinates. Each bad count is followed by a valid record that must not be
    // read.
    const Case cases[] = {
        {"last 100 bytes of a record", Object(0).substr(0, 43), ReadWarning::Kind::TruncatedRecord, 0},
        {"coordinates cut short", Object(4).substr(0, 143 + 60), ReadWarning::Kind::TruncatedCoordinates, 4},
        {"vertex count 8193", badCount + Object(1), ReadWarning::Kind::BadVertexCount, 8193},
        {"vertex count -1", negative + Object(1), ReadWarning::Kind::BadVertexCount, -1},
    };
    zent_test::TempDir dir;
    for (const Case& c : cases) {
        dir.write("r42l7.2", two + c.tail);
        // The 64-byte buffer is smaller than one record.
        const Read got = ReadAll(dir.file("r42l7.2"), 64);
        EXPECT_EQ(got.records.size(), 2u) << c.what;
        ASSERT_EQ(got.warnings.size(), 1u) << c.what;
        EXPECT_EQ(got.warnings[0].kind, c.kind) << c.what;
        EXPECT_EQ(got.warnings[0].offset, offset) << c.what;
        EXPECT_EQ(got.warnings[0].vertexCount, c.count) << c.what;
        EXPECT_EQ(got.warnings[0].path, dir.file("r42l7.2"));
        EXPECT_NE(got.warnings[0].Text().find(dir.file("r42l7.2")), std::string::npos);
        EXPECT_NE(got.warnings[0].Text().find(std::to_string(offset)), std::string::npos);
    }
}

TEST(ObjectFile, MaximumVertexCountFits)
{
    zent_test::TempDir dir;
    // kMaxVertices itself is accepted and the record after it is still read, so the limit is
    // inclusive.
    dir.write("big", Object(kMaxVertices, 1) + Object(1));
    const Read got = ReadAll(dir.file("big"), 4096);
    ASSERT_EQ(got.records.size(), 2u);
    EXPECT_EQ(got.xs[0].size(), static_cast<std::size_t>(kMaxVertices));
    EXPECT_EQ(got.xs[0].back(), kMaxVertices);
    EXPECT_EQ(got.ys[0].back(), -kMaxVertices);
}

TEST(ObjectFile, VanishedFileIsAWarningNotARead)
{
    zent_test::TempDir dir;
    ObjectFileReader reader;
    EXPECT_FALSE(reader.open(dir.file("r42l1.9")));
    EXPECT_FALSE(reader.open(dir.path().string()));  // a folder is no object file
    ASSERT_EQ(::mkfifo(dir.file("r42l1.8").c_str(), 0600), 0);
    EXPECT_FALSE(reader.open(dir.file("r42l1.8")));  // nor a pipe (and opening it must not hang)
    ObjectRecord r;
    EXPECT_FALSE(reader.next(r));
    // Each of the three failed opens leaves its own warning; the first is CannotOpen for the
    // missing path.
    ASSERT_EQ(reader.warnings().size(), 3u);
    EXPECT_EQ(reader.warnings()[0].kind, ReadWarning::Kind::CannotOpen);
    EXPECT_EQ(reader.warnings()[0].path, dir.file("r42l1.9"));
    EXPECT_EQ(reader.progress(), 0);
}

TEST(ObjectFile, ReopeningStartsAfresh)
{
    zent_test::TempDir dir;
    dir.write("a", Object(2) + Object(0).substr(0, 10));
    dir.write("b", Object(1));
    ObjectFileReader reader(16);
    ObjectRecord r;
    ASSERT_TRUE(reader.open(dir.file("a")));
    EXPECT_TRUE(reader.next(r));
    EXPECT_FALSE(reader.next(r));
    // Opening a second file resets the position to 0, while the warnings from the first file
    // remain.
    ASSERT_TRUE(reader.open(dir.file("b")));
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_TRUE(reader.next(r));
    EXPECT_TRUE(IsPoint(r));
    EXPECT_FALSE(reader.next(r));
    EXPECT_EQ(reader.warnings().size(), 1u);  // the cut record of "a"
    reader.close();
    EXPECT_FALSE(reader.next(r));
}
