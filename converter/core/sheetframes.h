#pragma once
// Sheet frames in a chosen coordinate system: the index grid beside the data
// (a polygon shapefile, one polygon per sheet) and the check, after a run,
// that the objects of each sheet lie inside that sheet's frame.
//
// A frame is fixed in latitude and longitude of the Pulkovo 1942 datum; it
// is carried into the chosen system by PROJ, with points along its edges
// (meridians and parallels are curves in a projection). Texts are UTF-8.
#include "converter/core/frameprojector.h"
#include "converter/core/nomenclature.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zent6 {

// Counts, per sheet, the objects that lie outside their own sheet's frame by
// more than a tolerance (1 km at 1:100 000, in proportion to the scale).
class SheetPlacementCheck {
public:
    struct File {
        std::string path;   // the object file, as the run opens it
        std::string sheet;  // its sheet's name
    };
    // `definition`: the system the shapes are in. Sheets whose names are no
    // nomenclature are not checked.
    SheetPlacementCheck(const std::string& definition, const std::vector<File>& files);
    ~SheetPlacementCheck();

    // One object of `path`, in the shapes' coordinates (after any swap).
    void Object(const std::string& path, std::span<const double> xs, std::span<const double> ys);

    struct SheetCount {
        std::string sheet;
        double toleranceMetres = 0;
        std::int64_t objects = 0, outside = 0;
    };
    // The sheets with objects outside, in the order of the files.
    std::vector<SheetCount> Outside() const;
    // One warning per such sheet: «Лист N-37-1: 12 объектов из 360 лежат вне
    // рамки листа (дальше 1000 м) — проверьте систему координат и порядок осей».
    std::vector<std::string> WarningTexts() const;

private:
    struct Sheet;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<std::pair<std::string, Sheet*>> byPath_;
    std::string lastPath_;
    bool lastKnown_ = false;
    Sheet* last_ = nullptr;
};

// The index grid of a database's sheets as a polygon shapefile `shpPath`
// (with .shx, .dbf in the given encoding — 0 cp866, 1 cp1251 — .cpg and the
// .prj of `esriWkt`), in the system `definition`: one polygon per sheet whose
// name is nomenclature, with the fields SHEET (the name as stored), NOMEN
// (its usual spelling) and SCALE (the denominator). Written all or nothing
// beside the target and switched in. False with `error`; `skipped` receives
// the names that are no nomenclature.
bool WriteSheetFrames(const std::string& shpPath, const std::vector<std::string>& sheetNames,
                      const std::string& definition, const std::string& esriWkt, int encoding, std::string& error,
                      std::vector<std::string>* skipped = nullptr, int* written = nullptr);

}  // namespace zent6
