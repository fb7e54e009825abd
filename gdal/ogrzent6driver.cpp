// The driver: a cheap Identify kept apart from Open, registration guarded
// against a second call, and the plugin's entry points.
#include "gdal/ogr_zent6.h"

#include "converter/core/catalogue.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace zent6gdal {

namespace {

bool IsMarkerName(const char* name)
{
    return ::strcasecmp(name, zent6::kMarkerFile) == 0;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool IsZent6Path(const char* path, bool isDirectory)
{
    if (!isDirectory) {
        return IsMarkerName(BaseName(path)) && IsRegularFile(path);
    }
    // The converter's own rule: a marker file in any case, a regular file.
    return zent6::IsDatabaseFolder(path);
}

std::string DatabaseFolderOf(const char* path, bool isDirectory)
{
    if (isDirectory) return path;
    const char* base = BaseName(path);
    if (base == path) return ".";
    return std::string(path, base - path);
}

}  // namespace zent6gdal

namespace {

int Identify(GDALOpenInfo* info)
{
    if (!info->bStatOK) return FALSE;
    return zent6gdal::IsZent6Path(info->pszFilename, info->bIsDirectory != 0) ? TRUE : FALSE;
}

GDALDataset* Open(GDALOpenInfo* info)
{
    if (!Identify(info)) return nullptr;
    if (info->eAccess == GA_Update) {
        // Refused as GDAL's read-only drivers refuse it: no dataset and no
        // error, so a program that tries an update open first (QGIS does)
        // opens the database read-only next without alarming its user. A
        // caller that insists on update is told by GDAL that nothing opened it.
        CPLDebug("ZENT6", "%s: the driver only reads; update open refused", info->pszFilename);
        return nullptr;
    }
    if ((info->nOpenFlags & GDAL_OF_VECTOR) == 0) return nullptr;
    auto ds = std::make_unique<zent6gdal::OGRZent6DataSource>();
    const std::string folder = zent6gdal::DatabaseFolderOf(info->pszFilename, info->bIsDirectory != 0);
    if (!ds->Open(folder.c_str(), info->papszOpenOptions)) return nullptr;
    ds->SetDescription(info->pszFilename);
    return ds.release();
}

}  // namespace

extern "C" void RegisterOGRZENT6()
{
    if (GDALGetDriverByName("ZENT6") != nullptr) return;

    auto* driver = new GDALDriver();
    driver->SetDescription("ZENT6");
    driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
    driver->SetMetadataItem(GDAL_DMD_LONGNAME, "ZENT 6 map database (ЗЕНТ 6), read-only");
    driver->SetMetadataItem(GDAL_DMD_SUPPORTED_SQL_DIALECTS, "OGRSQL SQLITE");
    driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST,
                            "<OpenOptionList>"
                            "  <Option name='PALETTE' type='string' description='Palette file (768 bytes) "
                            "that gives COLORREF; the suite default when not set'/>"
                            "  <Option name='SRS' type='string' description='Coordinate system of the "
                            "layers, e.g. EPSG:28407, or AUTO: the system the sheet names and coordinates suggest; "
                            "none when not set'/>"
                            "  <Option name='SWAP_XY' type='boolean' default='NO' description='The database "
                            "stores X north and Y east: the second coordinate becomes X (with SRS=AUTO, the order the "
                            "coordinates suggest when not set)'/>"
                            "  <Option name='FRAMES' type='boolean' default='NO' description='Also a layer "
                            "sheet_frames: the frame of every sheet named in the map nomenclature, in the SRS'/>"
                            "</OpenOptionList>");
    driver->pfnIdentify = Identify;
    driver->pfnOpen = Open;
    GetGDALDriverManager()->RegisterDriver(driver);
}

// GDAL looks for this name in every plugin it loads.
extern "C" void GDALRegisterMe()
{
    RegisterOGRZENT6();
}
