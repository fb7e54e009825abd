#pragma once
// CGLYBuild: paints a small sample of one sign of the open symbol library —
// lines with their patterns and markers, area fills (marker grids, hatching,
// solid fills), point markers drawn as font characters, composite signs —
// and puts the picture on the clipboard. The browser's hover preview uses it
// at 160 × 100 pixels; the program «МОКС» for its larger samples, single
// renderings and contact sheets.
//
// The painter reads each layer through the engine bindings into a drawing
// record, converts lengths to pixels (lines and areas one pixel per 0.1 mm,
// markers one pixel per 0.2 mm) and draws on a GlyDC (see GlyDC.h for the
// pixel rules).
//
// Random placement (the jitter of grid markers, the random turn of spun
// markers) comes from a generator that every sample starts afresh from the
// same state, so a sign looks the same each time it is drawn.
//
// Whatever a damaged library holds, a sample ends: a pattern pass that does
// not move on is drawn once, a period under one pixel leaves its fill out,
// patterns keep their first 19 characters and face names their first 31.
#include "moxlib/GLYEngine.h"
#include "moxlib/GlyDC.h"

#include <QString>

#include <cstdint>
#include <string>

class CGLYCatalog;
class CGLYCore;
class QImage;
class QPainter;

namespace moxlib {

// An engine handle (catalogue items, symbols, layers): opaque, passed back
// unchanged; a symbol handle of 0 is no symbol.
using GlyHandle = std::uint32_t;

// Engine lengths become hundredths of a millimetre with LengthToHundredths
// (GLYEngine.h). Hundredths → pixels: lines and areas at 0.1 mm (× 0.1), markers at 0.2 mm
// (× 0.05), truncated toward zero; held within ±10^6 pixels.
int HundredthsToLinePixels(int hundredths);
int HundredthsToMarkerPixels(int hundredths);
inline int LineLength(double units) { return HundredthsToLinePixels(LengthToHundredths(units)); }
inline int MarkerLength(double units) { return HundredthsToMarkerPixels(LengthToHundredths(units)); }

// The longest pattern a line record keeps.
inline constexpr int kTemplateLimit = 19;

} // namespace moxlib

// One line layer, lengths in pixels.
struct tagLINEDATA {
    int STYLE = 0;   // 0 solid, any other value patterned
    int WIDTH = 0;   // pen width
    int OFFSET = 0;  // distance of the drawn line below the base line
    int DASH = 0;    // element length of the pattern
    int GAP = 0;     // gap length of the pattern
    bool hasBeginMarker = false;
    bool hasEndMarker = false;
    int beginOffset = 0;  // distance of the begin marker before the start
    int endOffset = 0;    // distance of the end marker beyond the end
    moxlib::GlyHandle beginMarker = 0;
    moxlib::GlyHandle endMarker = 0;
    int DELAY = 0;        // distance before the pattern starts
    std::string TEMPLT;   // the pattern, at most 19 element characters
    int red = 0, green = 0, blue = 0;

    // Keeps the first kTemplateLimit characters.
    void SetTemplate(const std::string& t) { TEMPLT = t.substr(0, moxlib::kTemplateLimit); }
};

// One area layer, lengths in pixels.
struct tagAREADATA {
    int type = 0;  // fill type 0–9
    int periodX = 0, periodY = 0;
    int offsetX = 0, offsetY = 0;
    bool jitter = false;     // markers at random heights within their row
    bool spin = false;       // each marker turned by a random angle
    bool wallpaper = false;  // chessboard rows a full period apart
    int WIDTH = 0;           // pen width of hatching
    moxlib::GlyHandle fillLine = 0;    // line symbol of horizontal hatching
    moxlib::GlyHandle fillMarker = 0;  // marker symbol of the grids
    int red = 0, green = 0, blue = 0;

    // Takes the flags from the engine's flag text (positions 3 to 5; '1' is set).
    void SetFlags(const std::string& flags);
};

// One marker layer: bounding box in pixels at 0.2 mm.
struct tagMARKERDATA {
    int b1 = 0, b2 = 0, b3 = 0, b4 = 0;
    bool rotated = false;
    int character = 0;  // a Unicode code point of the face
    QString face;
    int red = 0, green = 0, blue = 0;
};

struct tagCOMPOSITEDATA {
    moxlib::GlyHandle outline = 0;
    int outlineLayers = 0;
    moxlib::GlyHandle fill = 0;
    int fillLayers = 0;
};

class CGLYBuild {
public:
    // Binds the engine without naming a library: the painter draws from the
    // library the browser opened last.
    CGLYBuild();
    virtual ~CGLYBuild();
    CGLYBuild(const CGLYBuild&) = delete;
    CGLYBuild& operator=(const CGLYBuild&) = delete;

    // Paints the sign of catalogue item `index` on `dc` in the area
    // (0, 0)–(cx, cy) and copies that area to the clipboard as an image
    // (when the painter's device is an image or a pixmap).
    void DrawSample(QPainter& dc, int index, int cx, int cy);
    // The same for the sign with this code (table entries have codes but no
    // catalogue index); copies to the clipboard only when asked.
    void DrawSymbolSample(QPainter& dc, int code, int cx, int cy, bool toClipboard = false);

    // Reading the engine's layers into records.
    virtual void ReadLine(moxlib::GlyHandle layer, tagLINEDATA& d);
    virtual void ReadArea(moxlib::GlyHandle layer, tagAREADATA& a);
    virtual void ReadMarker(moxlib::GlyHandle layer, tagMARKERDATA& m);
    virtual void ReadComposite(int code, tagCOMPOSITEDATA& k);

    // Layers 1 to count of a symbol.
    void DrawLineLayers(moxlib::GlyDC& dc, moxlib::GlyHandle symbol, int cx, int cy, int y, int x0);
    void DrawOutlineLayers(moxlib::GlyDC& dc, moxlib::GlyHandle symbol, int cx, int cy, int y, int x0);
    void DrawAreaLayers(moxlib::GlyDC& dc, moxlib::GlyHandle symbol, int cx, int cy);
    // With no layer, a 2 × 2 dot (x − 1, y − 1)–(x + 1, y + 1) in `colour`.
    void DrawMarkerLayers(moxlib::GlyDC& dc, moxlib::GlyHandle symbol, moxlib::GlyColor colour, int x, int y,
                          int w, int h, bool centreX, bool centreY, int aw, int ah, bool randomTurn);
    void DrawComposite(moxlib::GlyDC& dc, int code, int cx, int cy);

    // One layer from its record.
    // penMarker: the layer's pen marker, drawn by the pattern element '4'.
    void DrawLineRecord(moxlib::GlyDC& dc, const tagLINEDATA& d, moxlib::GlyHandle penMarker, int cx, int cy, int y,
                        int x0);
    void DrawOutlineRecord(moxlib::GlyDC& dc, const tagLINEDATA& d, int cx, int cy, int y, int x0);
    void DrawAreaRecord(moxlib::GlyDC& dc, const tagAREADATA& a, int cx, int cy);
    // colour 0: the marker's own colour.
    void DrawMarkerRecord(moxlib::GlyDC& dc, const tagMARKERDATA& m, moxlib::GlyColor colour, int x, int y, int w,
                          int h, bool centreX, bool centreY, int aw, int ah, bool randomTurn);

    // The random generator: 0 … 32767; every sample restarts it.
    int Random();
    void RestartRandom() { seed_ = 1; }

protected:
    // A painter that reads its symbols from somewhere other than the engine
    // (it overrides the reading operations below).
    struct NoEngine {};
    explicit CGLYBuild(NoEngine);

    // The engine queries the painter makes, one each.
    virtual int ItemId(int index);
    virtual std::string SymbolType(int code);
    virtual moxlib::GlyHandle Symbol(int code);
    virtual int Layers(moxlib::GlyHandle symbol);
    virtual moxlib::GlyHandle SymbolLayer(moxlib::GlyHandle symbol, int n);
    virtual moxlib::GlyHandle PenMarker(moxlib::GlyHandle layer);

private:
    void DrawSign(QPainter& painter, int code, int cx, int cy);
    void CopyToClipboard(QPainter& painter, int cx, int cy);
    // The largest width or height of the markers a symbol draws (a dot: 2).
    int MarkerExtent(moxlib::GlyHandle symbol);

    CGLYCatalog* catalog_ = nullptr;
    CGLYCore* core_ = nullptr;
    std::uint32_t seed_ = 1;
};
