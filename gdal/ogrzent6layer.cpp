// A layer: the objects of one kind (points: exactly one vertex; lines: every
// other object) of one КВС entry, sheet after sheet in the order of the sheet
// list, objects in file order — the order in which the converter writes its
// shapefiles, so feature ids match the shapes' record numbers.
#include "gdal/ogr_zent6.h"

#include "converter/core/qmlstyle.h"

#include "converter/core/fileio.h"
#include "platform/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>

namespace zent6gdal {

namespace {

enum Field { kN, kZ, kCode, kText, kSemantic, kScale, kGraphic, kColour, kColourRef, kSheet };

struct FieldSpec {
    const char* name;
    OGRFieldType type;
    int width, precision;
};

// The converter's default field set as its tables store it, then the sheet.
// Z has no fixed number of decimals: a reader shows the stored value itself
// ("19.68", not "19.680000000000000"), and a table written from the layer
// picks its own width.
constexpr FieldSpec kFields[] = {
    {"N", OFTInteger64, 11, 0},        {"Z", OFTReal, 0, 0},
    {"Code", OFTString, 100, 0},       {"Text", OFTString, 32, 0},
    {"SemanticT", OFTInteger64, 11, 0}, {"ScaleT", OFTInteger64, 11, 0},
    {"GraphicT", OFTInteger64, 11, 0},  {"Color", OFTInteger64, 11, 0},
    {"COLORREF", OFTInteger64, 11, 0},  {"Sheet", OFTString, 17, 0},
};

// A cp866 field cut to the table's width, without the trailing blanks a
// table cell does not keep, in UTF-8.
std::string CellText(std::string cp866, std::size_t width)
{
    if (cp866.size() > width) cp866.resize(width);
    while (!cp866.empty() && cp866.back() == ' ') cp866.pop_back();
    return platform::OemToUtf8(cp866);
}

bool AllFinite(std::span<const double> xs, std::span<const double> ys)
{
    for (std::size_t i = 0; i < xs.size(); ++i)
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
    return true;
}

FileStamp StampOf(const struct stat& st)
{
    return {true, ContentStampOf(st)};
}

// An object file opened for random reads: never waits on a pipe put in its
// place, and only a regular file counts.
class Fd {
public:
    explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY))
    {
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) stamp_ = StampOf(st);
    }
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool ok() const { return fd_ >= 0; }
    const FileStamp& stamp() const { return stamp_; }
    // The file's stamp now (unknown when it cannot be asked).
    FileStamp StampNow() const
    {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
        return StampOf(st);
    }
    bool readAt(void* dst, std::size_t n, std::uint64_t offset) const
    {
        auto* p = static_cast<char*>(dst);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int fd_;
    FileStamp stamp_;
};

}  // namespace

OGRZent6Layer::OGRZent6Layer(const std::string& name, bool points, std::vector<LayerFile> files,
                             std::shared_ptr<const zent6::Palette> palette, const OGRSpatialReference* srs,
                             bool swapXY, std::shared_ptr<EntrySummary> summary)
    : points_(points), swapXY_(swapXY), files_(std::move(files)), palette_(std::move(palette)),
      summary_(std::move(summary)), warned_(files_.size(), false)
{
    defn_ = new OGRFeatureDefn(name.c_str());
    defn_->Reference();
    defn_->SetGeomType(points ? wkbPoint : wkbLineString);
    if (srs) defn_->GetGeomFieldDefn(0)->SetSpatialRef(const_cast<OGRSpatialReference*>(srs));
    for (const FieldSpec& spec : kFields) {
        OGRFieldDefn field(spec.name, spec.type);
        field.SetWidth(spec.width);
        field.SetPrecision(spec.precision);
        defn_->AddFieldDefn(&field);
    }
    SetDescription(defn_->GetName());
}

OGRZent6Layer::~OGRZent6Layer()
{
    defn_->Release();
}

void OGRZent6Layer::MakeStyle(const char* domain)
{
    if (styleMade_ || !domain || !EQUAL(domain, "QGIS")) return;
    styleMade_ = true;
    // The style the converter writes beside its shapefiles, for the QGIS
    // plugin to apply: one style for both routes into QGIS.
    static const std::string pointStyle = zent6::QgisStyle(zent6::StyleGeometry::Points, "COLORREF", "Text");
    static const std::string lineStyle = zent6::QgisStyle(zent6::StyleGeometry::Lines, "COLORREF", "Text");
    OGRLayer::SetMetadataItem("STYLE", (points_ ? pointStyle : lineStyle).c_str(), "QGIS");
}

const char* OGRZent6Layer::GetMetadataItem(const char* name, const char* domain)
{
    MakeStyle(domain);
    return OGRLayer::GetMetadataItem(name, domain);
}

char** OGRZent6Layer::GetMetadata(const char* domain)
{
    MakeStyle(domain);
    return OGRLayer::GetMetadata(domain);
}

char** OGRZent6Layer::GetMetadataDomainList()
{
    MakeStyle("QGIS");
    return OGRLayer::GetMetadataDomainList();
}

void OGRZent6Layer::ResetReading()
{
    if (reader_) reader_->close();
    fileIndex_ = 0;
    opened_ = false;
    nextFid_ = 0;
}

int OGRZent6Layer::TestCapability(const char* capability)
{
    if (EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCStringsAsUTF8)) return TRUE;
    const bool unfiltered = m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
    // Counted and bounded by walking record headers, without making a feature.
    if (EQUAL(capability, OLCFastFeatureCount)) return unfiltered;
    if (EQUAL(capability, OLCFastGetExtent)) return TRUE;
    return FALSE;
}

bool OGRZent6Layer::KindMatches(const zent6::ObjectRecord& record) const
{
    return zent6::IsPoint(record) == points_;
}

void OGRZent6Layer::ReportWarnings(zent6::ObjectFileReader& reader, std::size_t fileIndex)
{
    if (!warned_[fileIndex]) {
        for (const auto& warning : reader.warnings())
            CPLError(CE_Warning, CPLE_AppDefined, "ZENT6: лист %s: %s", files_[fileIndex].sheetName.c_str(),
                     warning.Text().c_str());
        warned_[fileIndex] = true;
    }
    reader.clearWarnings();
}

bool OGRZent6Layer::NextObject(zent6::ObjectFileReader& reader, std::size_t& fileIndex, bool& opened,
                               zent6::ObjectRecord& record, std::uint64_t* offset)
{
    while (fileIndex < files_.size()) {
        if (!opened) {
            opened = true;
            if (!reader.open(files_[fileIndex].path)) {
                ReportWarnings(reader, fileIndex);
                ++fileIndex;
                opened = false;
                continue;
            }
        }
        const std::uint64_t before = reader.position();
        if (!reader.next(record)) {
            ReportWarnings(reader, fileIndex);
            reader.close();
            ++fileIndex;
            opened = false;
            continue;
        }
        if (!KindMatches(record)) continue;
        if (!AllFinite(reader.xs(), reader.ys())) {
            // The converter skips such an object too: a shapefile cannot hold it.
            if (!warned_[fileIndex])
                CPLError(CE_Warning, CPLE_AppDefined,
                         "ZENT6: %s: object at offset %llu has a coordinate that is not a number; skipped",
                         files_[fileIndex].path.c_str(), static_cast<unsigned long long>(before));
            continue;
        }
        if (offset) *offset = before;
        return true;
    }
    return false;
}

OGRFeature* OGRZent6Layer::MakeFeature(GIntBig fid, std::size_t fileIndex, const zent6::ObjectRecord& record,
                                       std::span<const double> xs, std::span<const double> ys) const
{
    auto* feature = new OGRFeature(defn_);
    feature->SetFID(fid);
    feature->SetField(kN, static_cast<GIntBig>(zent6::VertexCount(record)));
    // A value the converter's table cannot hold (not finite) is an empty
    // cell there: null here.
    if (std::isfinite(record.value)) feature->SetField(kZ, record.value);
    else feature->SetFieldNull(kZ);
    feature->SetField(kCode, CellText(zent6::RealCode(zent6::RawCode(record)), 100).c_str());
    std::string text(record.text, ::strnlen(record.text, zent6::kTextSize));
    feature->SetField(kText, CellText(std::move(text), 32).c_str());
    feature->SetField(kSemantic, static_cast<GIntBig>(zent6::SemanticType(record)));
    feature->SetField(kScale, static_cast<GIntBig>(zent6::ScaleType(record)));
    feature->SetField(kGraphic, static_cast<GIntBig>(zent6::GraphicType(record)));
    feature->SetField(kColour, static_cast<GIntBig>(zent6::ColourNumber(record)));
    const zent6::PaletteColour& colour = palette_->Colour(record.colour);
    feature->SetField(kColourRef, static_cast<GIntBig>(colour.colourRef));
    feature->SetStyleString(StyleString(colour).c_str());
    feature->SetField(kSheet, files_[fileIndex].sheetName.c_str());

    OGRGeometry* geometry = nullptr;
    if (points_) {
        geometry = new OGRPoint(xs[0], ys[0]);
    } else {
        auto* line = new OGRLineString();
        line->setNumPoints(static_cast<int>(xs.size()), FALSE);
        for (std::size_t i = 0; i < xs.size(); ++i) line->setPoint(static_cast<int>(i), xs[i], ys[i]);
        geometry = line;
    }
    geometry->assignSpatialReference(defn_->GetGeomFieldDefn(0)->GetSpatialRef());
    feature->SetGeometryDirectly(geometry);
    return feature;
}

OGRFeature* OGRZent6Layer::GetNextRawFeature()
{
    zent6::ObjectRecord record;
    if (!reader_) reader_ = std::make_unique<zent6::ObjectFileReader>();
    if (!NextObject(*reader_, fileIndex_, opened_, record, nullptr)) return nullptr;
    if (swapXY_) return MakeFeature(nextFid_++, fileIndex_, record, reader_->ys(), reader_->xs());
    return MakeFeature(nextFid_++, fileIndex_, record, reader_->xs(), reader_->ys());
}

std::string OGRZent6Layer::StyleString(const zent6::PaletteColour& colour) const
{
    // The colour as COLORREF holds it (0x00BBGGRR), so that a program that
    // draws by the style string shows what the converter's .qml shows.
    char rgb[8];
    std::snprintf(rgb, sizeof rgb, "#%02X%02X%02X", colour.colourRef & 0xFFu, (colour.colourRef >> 8) & 0xFFu,
                  (colour.colourRef >> 16) & 0xFFu);
    // Points: the filled circle of GDAL's standard symbols, as our .qml draws them.
    return points_ ? std::string("SYMBOL(id:\"ogr-sym-3\",c:") + rgb + ")" : std::string("PEN(c:") + rgb + ")";
}

namespace {

// An object file read in large blocks for a walk from record header to
// record header: a block is read only when the wanted bytes are not in the
// one held, so the coordinates of objects that are skipped are often never
// read at all.
class BlockWalk {
public:
    // The block is no larger than the file and left uninitialised: most
    // object files are small, and zeroing a quarter megabyte for each cost
    // more than walking them.
    explicit BlockWalk(const std::string& path) : file_(path)
    {
        if (file_.ok()) size_ = file_.stamp().content.size;
        blockSize_ = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{1} << 18, std::max<std::uint64_t>(size_, 1)));
        block_ = std::make_unique_for_overwrite<unsigned char[]>(blockSize_);
    }
    bool ok() const { return file_.ok(); }
    const Fd& file() const { return file_; }
    // The n bytes at offset (n at most the block's size), valid until the
    // next call; null when the file ends before them or cannot be read.
    const unsigned char* At(std::uint64_t offset, std::size_t n)
    {
        if (offset + n > size_ || n > blockSize_) return nullptr;
        if (offset < start_ || offset + n > start_ + length_) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size_ - offset));
            if (!file_.readAt(block_.get(), want, offset)) {
                length_ = 0;
                return nullptr;
            }
            start_ = offset;
            length_ = want;
        }
        return block_.get() + (offset - start_);
    }

private:
    Fd file_;
    std::size_t blockSize_ = 0;
    std::unique_ptr<unsigned char[]> block_;
    std::uint64_t size_ = 0, start_ = 0, length_ = 0;
};

// The smallest and largest of n coordinates stored little-endian at p;
// false when one of them is not a number. v - v is 0 for a finite value and
// not a number for an infinite one or a NaN, so one sum tells whether all
// are finite without a branch per value; the minimum and maximum are taken
// two values at a time where the processor allows.
bool RangeOf(const unsigned char* p, std::size_t n, double& low, double& high)
{
    double lo = HUGE_VAL, hi = -HUGE_VAL, bad = 0.0;
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        __m128d vlo = _mm_set1_pd(HUGE_VAL), vhi = _mm_set1_pd(-HUGE_VAL), vbad = _mm_setzero_pd();
        for (; i + 2 <= n; i += 2) {
            const __m128d v = _mm_loadu_pd(reinterpret_cast<const double*>(p + 8 * i));
            vbad = _mm_add_pd(vbad, _mm_sub_pd(v, v));
            vlo = _mm_min_pd(v, vlo);
            vhi = _mm_max_pd(v, vhi);
        }
        double l[2], h[2], b[2];
        _mm_storeu_pd(l, vlo);
        _mm_storeu_pd(h, vhi);
        _mm_storeu_pd(b, vbad);
        lo = std::min(l[0], l[1]);
        hi = std::max(h[0], h[1]);
        bad = b[0] + b[1];
    }
#endif
    for (; i < n; ++i) {
        double v;
        if constexpr (std::endian::native == std::endian::little) std::memcpy(&v, p + 8 * i, sizeof v);
        else v = zent6::ReadF64(p + 8 * i);
        bad += v - v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    if (bad != 0.0 || std::isnan(bad)) return false;
    low = lo;
    high = hi;
    return true;
}

void Widen(KindSummary& kind, const double lo[2], const double hi[2])
{
    for (int axis = 0; axis < 2; ++axis) {
        kind.lo[axis] = std::min(kind.lo[axis], lo[axis]);
        kind.hi[axis] = std::max(kind.hi[axis], hi[axis]);
    }
}

// Each record says how many vertices follow it, so the next record's offset
// is known without decoding this one. The walk stops where the reader stops
// (a record or its coordinates cut short, a vertex count out of range, a read
// error); it reads each object's coordinates to leave out those the full
// read leaves out (a coordinate that is not a number) and to take the
// bounds.
FileSummary WalkObjects(BlockWalk& walk)
{
    FileSummary summary;
    std::uint64_t offset = 0;
    while (const unsigned char* head = walk.At(offset, zent6::kObjectRecordSize)) {
        const auto vertices = static_cast<std::int16_t>(head[0] | head[1] << 8);
        if (vertices < 0 || vertices > zent6::kMaxVertices) break;
        const std::size_t n = static_cast<std::size_t>(vertices);
        const std::uint64_t coordinates = offset + zent6::kObjectRecordSize;
        const unsigned char* bytes = walk.At(coordinates, 16 * n);
        if (bytes == nullptr) break;  // the coordinates run past the end of the file
        offset = coordinates + 16 * n;
        double lo[2], hi[2];
        if (!RangeOf(bytes, n, lo[0], hi[0]) || !RangeOf(bytes + 8 * n, n, lo[1], hi[1]))
            continue;  // a coordinate that is not a number
        KindSummary& kind = n == 1 ? summary.points : summary.lines;
        ++kind.count;
        if (n > 0) Widen(kind, lo, hi);
    }
    return summary;
}

std::int64_t NowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string BaseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// One walk serves both layers of the entry; a file whose summary is
// remembered from an earlier open with the same contents is not read again.
// The other files are walked by a few threads at once (reading a large
// database is mostly copying from the page cache, which spreads over
// cores). A file the reader cannot open counts nothing. Warnings are the
// full read's to give.
const EntrySummary::Kind& OGRZent6Layer::Summary()
{
    EntrySummary& summary = *summary_;
    if (summary.known) return points_ ? summary.points : summary.lines;

    SummaryCache cache(summary.databaseFolder, summary.kvsNumber);
    const std::int64_t now = NowNs();
    struct PerFile {
        bool counted = false;
        FileSummary summary;
        FileStamp stamp;
    };
    std::vector<PerFile> perFile(files_.size());
    std::vector<std::size_t> toWalk;
    std::uint64_t bytesToWalk = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        struct stat st {};
        if (::stat(files_[i].path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (const FileSummary* remembered = cache.Find(BaseNameOf(files_[i].path), ContentStampOf(st))) {
            perFile[i] = {true, *remembered, StampOf(st)};
        } else {
            toWalk.push_back(i);
            bytesToWalk += static_cast<std::uint64_t>(st.st_size);
        }
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < toWalk.size();) {
            PerFile& result = perFile[toWalk[k]];
            BlockWalk walk(files_[toWalk[k]].path);
            if (!walk.ok()) continue;
            result.summary = WalkObjects(walk);
            result.counted = true;
            // Remembered only when the file did not change while it was read.
            if (walk.file().StampNow() == walk.file().stamp()) result.stamp = walk.file().stamp();
        }
    };
    // A thread for every few megabytes: starting one costs about what
    // walking a few hundred kilobytes does.
    constexpr std::uint64_t kBytesPerThread = std::uint64_t{4} << 20;
    const std::size_t threads = std::min<std::size_t>(
        {toWalk.size(), std::max(1u, std::thread::hardware_concurrency()), 4,
         static_cast<std::size_t>(std::max<std::uint64_t>(1, bytesToWalk / kBytesPerThread))});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();

    summary.points = summary.lines = EntrySummary::Kind{};
    const int x = swapXY_ ? 1 : 0;
    std::vector<std::string> present;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const PerFile& file = perFile[i];
        if (!file.counted) continue;
        present.push_back(BaseNameOf(files_[i].path));
        if (file.stamp.known) cache.Store(present.back(), file.stamp.content, file.summary, now);
        for (const auto& [from, to] : {std::pair{&file.summary.points, &summary.points},
                                       std::pair{&file.summary.lines, &summary.lines}}) {
            to->count += from->count;
            if (from->count == 0 || from->lo[0] > from->hi[0]) continue;
            to->extent.Merge(from->lo[x], from->lo[1 - x]);
            to->extent.Merge(from->hi[x], from->hi[1 - x]);
        }
    }
    cache.KeepOnly(present);
    cache.Save();
    summary.known = true;
    return points_ ? summary.points : summary.lines;
}

GIntBig OGRZent6Layer::GetFeatureCount(int force)
{
    if (m_poFilterGeom != nullptr || m_poAttrQuery != nullptr) return OGRLayer::GetFeatureCount(force);
    return Summary().count;
}

OGRErr OGRZent6Layer::GetExtent(OGREnvelope* extent, int /*force*/)
{
    const OGREnvelope& bounds = Summary().extent;
    if (!bounds.IsInit()) return OGRERR_FAILURE;
    *extent = bounds;
    return OGRERR_NONE;
}

bool OGRZent6Layer::BuildIndex()
{
    if (indexBuilt_) return true;
    zent6::ObjectFileReader reader;
    std::size_t fileIndex = 0;
    bool opened = false;
    zent6::ObjectRecord record;
    std::uint64_t offset = 0;
    index_.clear();
    // The files as they are now; a file that changes while it is read
    // differs from its stamp and is refused by GetFeature.
    stamps_.assign(files_.size(), FileStamp{});
    for (std::size_t i = 0; i < files_.size(); ++i) {
        struct stat st {};
        if (::stat(files_[i].path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stamps_[i] = StampOf(st);
    }
    while (NextObject(reader, fileIndex, opened, record, &offset))
        index_.push_back({static_cast<std::uint32_t>(fileIndex), offset, record.pointCount});
    indexBuilt_ = true;
    return true;
}

OGRFeature* OGRZent6Layer::GetFeature(GIntBig fid)
{
    BuildIndex();
    if (fid < 0 || static_cast<std::uint64_t>(fid) >= index_.size()) return nullptr;
    const FeatureLocation where = index_[static_cast<std::size_t>(fid)];
    const std::string& path = files_[where.file].path;
    Fd file(path);
    // The index holds offsets into the files as they were: a file replaced,
    // grown, cut or rewritten since (or a pipe in its place) gives an error,
    // never another object or a wait.
    if (!file.ok() || !stamps_[where.file].known || !(file.stamp() == stamps_[where.file])) {
        CPLError(CE_Failure, CPLE_FileIO,
                 "ZENT6: %s: the object file changed after the layer was read; open the database again", path.c_str());
        return nullptr;
    }
    unsigned char bytes[zent6::kObjectRecordSize];
    if (!file.readAt(bytes, sizeof bytes, where.offset)) {
        CPLError(CE_Failure, CPLE_FileIO, "ZENT6: %s: cannot read the object at offset %llu", path.c_str(),
                 static_cast<unsigned long long>(where.offset));
        return nullptr;
    }
    const zent6::ObjectRecord record = zent6::DecodeObjectRecord(bytes);
    if (record.pointCount != where.vertices || !KindMatches(record)) {
        CPLError(CE_Failure, CPLE_FileIO,
                 "ZENT6: %s: the object file changed after the layer was read; open the database again", path.c_str());
        return nullptr;
    }
    const std::size_t n = record.pointCount > 0 ? static_cast<std::size_t>(record.pointCount) : 0;
    std::vector<double> xs(n), ys(n);
    const std::uint64_t coordinates = where.offset + zent6::kObjectRecordSize;
    if (n > 0 && (!file.readAt(xs.data(), n * sizeof(double), coordinates) ||
                  !file.readAt(ys.data(), n * sizeof(double), coordinates + n * sizeof(double)))) {
        CPLError(CE_Failure, CPLE_FileIO, "ZENT6: %s: the object at offset %llu is cut short",
                 files_[where.file].path.c_str(), static_cast<unsigned long long>(where.offset));
        return nullptr;
    }
    if (swapXY_) return MakeFeature(fid, where.file, record, ys, xs);
    return MakeFeature(fid, where.file, record, xs, ys);
}

}  // namespace zent6gdal
