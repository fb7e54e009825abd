#pragma once
// Shape I/O: one KVStoSHP object gathers the shapes of one shapefile (points
// or lines) during a conversion pass and writes them as an ESRI shapefile
// (".shp" main file and ".shx" index; the ".dbf" is Ledgra's).
//
// Order of use: construct; in append mode ReadFromSHP; AddPoint or AddLine
// per object; WriteToSHP (once or after every sheet); destroy.
//
// Shapes are streamed to disk as they are added, so memory stays small
// whatever their number. Once StartWriting has named the target they go
// straight into new files beside it, which the first WriteToSHP completes
// and renames into place; without it they go to an anonymous spool file in
// the temporary folder ($TMPDIR or /tmp) until the first WriteToSHP, which
// builds the shapefile beside the target under a temporary name and renames
// it into place; later shapes are appended to it
// directly and every later WriteToSHP only completes the headers. So each
// WriteToSHP leaves a complete, valid shapefile with every shape read and
// added so far, and the total cost grows with the number of shapes only.
//
// Folders end with a separator ("/"; one is added when missing); names have
// no extension. Texts (errors) are UTF-8.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basalt/geometry.h"
#include "components/morvel/FinalDraw.h"

namespace platform { class ManualResetEvent; }

// Shape types, with the standard's codes.
enum kvsObjType : int {
    kvsNone = 0,      // no shapes, or no readable shapefile
    kvsPoint = 1,
    kvsLine = 3,      // polyline (arc)
    kvsPolygon = 5,
    kvsMultiPoint = 8,
};

// Progress of the long operations (reading an existing shapefile, the first
// write). The component sets the range and moves the position itself; it
// calls from the thread it runs on.
class KVSProgress {
public:
    virtual ~KVSProgress() = default;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetPos(int pos) = 0;
};

class KVStoSHP {
public:
    struct Point {
        int id = 0;         // set by AddPoint: the shape's 0-based record number
        int subId = 0;
        XY xy;              // the point
        int reserved1 = 0, reserved2 = 0, reserved3 = 0;
        int kind = 0;
        EasyDraw draw1, draw2, draw3;
        FinalDraw finalDraw;
    };
    struct Line {
        int id = 0;              // set by AddLine: the shape's 0-based record number
        Box box{false};          // not used for writing: the extent is computed
        std::vector<XY> points;  // the vertices; consecutive equal ones are written once
        int parts = 1;
        EasyDraw draw;
    };

    KVStoSHP();
    virtual ~KVStoSHP();
    KVStoSHP(const KVStoSHP&) = delete;
    KVStoSHP& operator=(const KVStoSHP&) = delete;

    // Shape type in the header of folder + name + ".shp": 1 point, 3 line,
    // 5 polygon, ...; kvsNone (0) when the file is missing or is not a
    // shapefile.
    static kvsObjType GetTypeSHP(const std::string& folder, const std::string& name);
    // True when folder + name + ".shp" exists and its header counts more
    // bytes than the header itself, i.e. it holds shapes that a rewrite
    // would replace.
    static bool HoldsShapes(const std::string& folder, const std::string& name);

    // Append mode, before any shape is added: checks the existing shapefile
    // folder + name (".shp" and ".shx") record by record, so that WriteToSHP
    // can carry its shapes over; new shapes then get the identifiers after
    // them. `type` holds the expected type (kvsLine or kvsPoint); on success
    // `count` receives the number of existing shapes and `type` their type;
    // `ranges` is emptied (nothing else is put there). The flags are kept
    // for the callers' signature. `progress` (may be null) runs 0-1000; a set
    // `cancel` (may be null) makes it give up. False with `error` set when
    // the file is missing, damaged, of another type, or reading was stopped.
    bool ReadFromSHP(const std::string& folder, const std::string& name, kvsObjType& type, int& count,
                     std::vector<std::pair<int, int>>& ranges, std::string& error, bool flag1,
                     KVSProgress* progress, bool flag2, platform::ManualResetEvent* cancel, bool flag3);

    // Optional, after ReadFromSHP and before the first shape is added: names
    // the target of the coming WriteToSHP calls, so that the shapes go
    // straight into new files beside folder + name (an existing shapefile
    // read by ReadFromSHP is copied into them first) instead of through a
    // spool file in the temporary folder. The target is untouched until the
    // first WriteToSHP, which then only completes the headers and renames
    // the new files into place. False with `error` set when the files cannot
    // be created; the shapes then go through the spool as without the call.
    bool StartWriting(const std::string& folder, const std::string& name, std::string& error);

    // Adds one shape; its `id` becomes the shape's 0-based record number (the
    // row of its attribute table), -1 when it was not added. False with
    // `error` set when the component holds the other kind of shape or a write
    // failed. A line without vertices is written as a Null shape; a line
    // whose vertices are all the same point as a line of two equal vertices.
    bool AddPoint(Point& point, std::string& error);
    bool AddLine(Line& line, std::string& error);
    // A polygon of one ring (closed, clockwise: the outside of the shape),
    // for a shapefile of polygons; the same rules as AddLine.
    bool AddPolygon(Line& ring, std::string& error);

    // Completes folder + name as a shapefile of `type` holding the shapes
    // read by ReadFromSHP and every shape added so far, in order (with no
    // shape at all: an empty shapefile). May be called again after more
    // shapes were added. `count` and `ids` are not used (the caller may pass
    // an unset count) and the flag is kept for the signature. The write is
    // finished even when `cancel` is set: the caller saves a table row for
    // every added shape, and the shapefile must not end up shorter than its
    // table. False with `error` set when it cannot be written; the files on
    // disk then are those of the previous successful call (or untouched).
    bool WriteToSHP(const std::string& folder, const std::string& name, kvsObjType type, int count,
                    std::vector<int>& ids, std::string& error, KVSProgress* progress, bool flag,
                    platform::ManualResetEvent* cancel);

    // Shapes held (read and added).
    int GetCount() const;
    // Text of the last failure.
    const std::string& GetLastError() const;

private:
    bool AddParts(Line& line, kvsObjType shapeType, std::string& error);

    struct Impl;
    std::unique_ptr<Impl> d_;
};
