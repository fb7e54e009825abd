// Fuzzes the GDAL driver's open and read path: the catalogue, sheet and a few
// object files of a database folder come from the input. Whatever the bytes,
// opening the folder through GDAL and reading every layer — sequentially, by
// count and extent, and by feature id — must not crash.
#include "gdal/ogr_zent6.h"
#include "tests/support/fuzz_workfolder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = std::string(fuzzsupport::WorkFolder("zent6-fuzz-gdal")) + "/db";
    return folder;
}

void Put(const std::string& name, const std::string& bytes)
{
    std::FILE* f = std::fopen((Folder() + "/" + name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CPLSetErrorHandler(CPLQuietErrorHandler);
    RegisterOGRZENT6();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    Put("ZENTBASE", "");
    for (const char* name : {"r42ind.ind", "r42ind.dat", "r42dat.dat", "r1list.ind", "r1list.dat"})
        if (in.ConsumeBool()) Put(name, in.ConsumeRandomLengthString(4096));
    const int objectFiles = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < objectFiles; ++i) {
        const int kvs = in.ConsumeIntegralInRange(0, 3);
        const int sheet = in.ConsumeIntegralInRange(0, 3);
        Put("r42l" + std::to_string(kvs) + "." + std::to_string(sheet), in.ConsumeRandomLengthString(1 << 16));
    }

    const char* drivers[] = {"ZENT6", nullptr};
    GDALDataset* ds = GDALDataset::Open(Folder().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers);
    if (!ds) return 0;
    for (int i = 0; i < ds->GetLayerCount(); ++i) {
        OGRLayer* layer = ds->GetLayer(i);
        GIntBig read = 0;
        while (OGRFeature* f = layer->GetNextFeature()) {
            ++read;
            delete f;
        }
        const GIntBig count = layer->GetFeatureCount();
        if (count != read) std::abort();
        OGREnvelope extent;
        if (layer->GetExtent(&extent) != OGRERR_NONE && count > 0 && layer->GetGeomType() == wkbPoint) std::abort();
        for (GIntBig fid : {GIntBig{0}, count / 2, count - 1, count}) {
            OGRFeature* f = layer->GetFeature(fid);
            if ((f != nullptr) != (fid >= 0 && fid < count)) std::abort();
            delete f;
        }
    }
    GDALClose(ds);
    return 0;
}
