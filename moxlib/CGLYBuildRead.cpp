// The painter's reading side: what it asks the engine, through its two
// bindings, and how each answer becomes a drawing record.
#include "moxlib/CGLYBuild.h"

#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/GLYEngine.h"

using moxlib::GlyHandle;
using moxlib::LineLength;
using moxlib::MarkerLength;

// Each binding loads the engine and opens a library on its own, so a missing engine brings up its
// message box once for the catalogue binding and once for the core binding.
CGLYBuild::CGLYBuild()
    // The engine's own file name where a library path is expected: an open
    // request that names no library file.
    : catalog_(new CGLYCatalog(moxlib::EngineFileName())), core_(new CGLYCore(moxlib::EngineFileName()))
{
}

CGLYBuild::~CGLYBuild()
{
    delete catalog_;
    delete core_;
}

// These one-line forwards pass the index, code or handle unchanged to the catalogue or core
// binding and return its answer as it is.
int CGLYBuild::ItemId(int index) { return catalog_->GetItemId(index); }
std::string CGLYBuild::SymbolType(int code) { return core_->GetSymbolType(code); }
GlyHandle CGLYBuild::Symbol(int code) { return core_->GetSymbol(code); }
int CGLYBuild::Layers(GlyHandle symbol) { return core_->GetLayers(symbol); }
GlyHandle CGLYBuild::SymbolLayer(GlyHandle symbol, int n) { return core_->GetSymbolLayer(symbol, n); }
GlyHandle CGLYBuild::PenMarker(GlyHandle layer) { return core_->GetPenMarker(layer); }

// Fills a line record from a pen layer. Fields this method does not assign keep the values the
// caller put there, so the caller supplies the defaults. Lengths go through LineLength, and the
// style, colours and marker handles are stored as the engine returns them.
void CGLYBuild::ReadLine(GlyHandle layer, tagLINEDATA& d)
{
    d.STYLE = core_->GetPenStyle(layer);
    d.WIDTH = LineLength(core_->GetPenWidth(layer));
    d.OFFSET = LineLength(core_->GetPenOffset(layer));
    // Template, dash, gap and delay are read only for pen style 1; any other style leaves TEMPLT,
    // DASH, GAP and DELAY untouched.
    if (d.STYLE == 1) {
        d.SetTemplate(core_->GetPenTemplate(layer));
        // True when the template holds any one of the given characters: find_first_of returns the
        // position of the first match, or npos when none of them occurs.
        const auto has = [&](const char* chars) { return d.TEMPLT.find_first_of(chars) != std::string::npos; };
        // Example: template "1306" contains '1', so DASH is read, and contains '0', so GAP is
        // read; template "22" matches neither, so only DELAY is read for it.
        if (has("1356")) d.DASH = LineLength(core_->GetPenDash(layer));
        if (has("4")) d.DASH = LineLength(core_->GetPenDash(layer));
        if (has("0")) d.GAP = LineLength(core_->GetPenGap(layer));
        d.DELAY = LineLength(core_->GetPenDelay(layer));
    }
    // A begin or end marker counts as present only when its handle reports at least one layer;
    // otherwise the has-flag, offset and handle keep the caller's values.
    const GlyHandle begin = core_->GetBMarker(layer);
    if (core_->GetLayers(begin) >= 1) {
        d.hasBeginMarker = true;
        d.beginOffset = LineLength(core_->GetBOffset(layer));
        d.beginMarker = begin;
    }
    const GlyHandle end = core_->GetEMarker(layer);
    if (core_->GetLayers(end) >= 1) {
        d.hasEndMarker = true;
        d.endOffset = LineLength(core_->GetEOffset(layer));
        d.endMarker = end;
    }
    d.red = core_->GetColorR(layer);
    d.green = core_->GetColorG(layer);
    d.blue = core_->GetColorB(layer);
}

// Fills an area record from a fill layer; as in ReadLine, fields that are not assigned keep the
// caller's values.
void CGLYBuild::ReadArea(GlyHandle layer, tagAREADATA& a)
{
    a.type = core_->GetFillType(layer);
    // Fill type 6 skips the width, periods, offsets and flags. Colours and the fill line and fill
    // marker handles are read for every type.
    if (a.type != 6) {
        a.WIDTH = LineLength(core_->GetFillWidth(layer));
        a.periodX = LineLength(core_->GetFillPeriodX(layer));
        a.periodY = LineLength(core_->GetFillPeriodY(layer));
        a.offsetX = LineLength(core_->GetFillOffsetX(layer));
        a.offsetY = LineLength(core_->GetFillOffsetY(layer));
        a.SetFlags(core_->GetFillFlags(layer));
    }
    a.red = core_->GetColorR(layer);
    a.green = core_->GetColorG(layer);
    a.blue = core_->GetColorB(layer);
    a.fillLine = core_->GetFillLine(layer);
    a.fillMarker = core_->GetFillMarker(layer);
}

// Fills a marker record: font face as a QString, the character, the rotation flag, the bounding
// box through MarkerLength, and the colours.
void CGLYBuild::ReadMarker(GlyHandle layer, tagMARKERDATA& m)
{
    m.face = QString::fromStdString(core_->GetMarkerFont(layer));
    m.character = core_->GetMarkerSmb(layer);
    // Only an engine answer of exactly 1 counts as rotated; 0, −1 or any other value reads as not
    // rotated.
    m.rotated = core_->GetIsMarkerRotated(layer) == 1;
    // The box starts at zeros, so any corner the engine leaves unwritten reads as 0.
    float b[4] = {0, 0, 0, 0};
    core_->GetMarkerBBox(layer, &b[0], &b[1], &b[2], &b[3]);
    m.b1 = MarkerLength(b[0]);
    m.b2 = MarkerLength(b[1]);
    m.b3 = MarkerLength(b[2]);
    m.b4 = MarkerLength(b[3]);
    m.red = core_->GetColorR(layer);
    m.green = core_->GetColorG(layer);
    m.blue = core_->GetColorB(layer);
}

// Reads the outline and fill symbols of a composite sign by its code, together with how many
// layers each has.
void CGLYBuild::ReadComposite(int code, tagCOMPOSITEDATA& k)
{
    k.outline = core_->GetOutlineSymbol(code);
    // An outline handle of 0 means there is no outline; its layer count is then set to 0 without
    // asking the engine.
    k.outlineLayers = k.outline != 0 ? core_->GetLayers(k.outline) : 0;
    k.fill = core_->GetFillSymbol(code);
    k.fillLayers = core_->GetLayers(k.fill);
}

