/*
 * Binds the symbols of a library through the engine, which is loaded at run time. The constructor
 * loads the engine, resolves 41 names into m_pfn, opens the library without checking the result
 * and loads its catalogue. Each accessor then makes one GLV_CALL, picked by its Fn enumerator, and
 * returns the engine's answer: handles and numbers unchanged, lengths as raw doubles, and texts
 * converted to UTF-8 through Text. Lengths are converted to hundredths of a millimetre only when a
 * caller asks LengthToHundredths.
 */
#include "CGLYCore.h"

#include "GLYEngine.h"

#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace {
// The enumerators give the slots in m_pfn and must follow kEntryPointNames one to one: 41 names,
// with fnGetMarkerSize and fnGetPenStyleEx holding places even where no method here calls them.
enum Fn {
    fnOpenLibrary, fnCloseLibrary, fnLoadCatalog, fnGetSymbol, fnGetLayers, fnGetSymbolLayer, fnGetSymbolType, fnGetFillSymbol,
    fnGetOutlineSymbol, fnGetColorR, fnGetColorG, fnGetColorB, fnGetMarkerFont, fnGetMarkerSmb, fnGetMarkerSize,
    fnGetMarkerOffsetX, fnGetMarkerOffsetY, fnGetIsMarkerRotated, fnGetMarkerBBox, fnGetFillType, fnGetFillFlags,
    fnGetFillMarker, fnGetFillLine, fnGetFillPeriodX, fnGetFillPeriodY, fnGetFillOffsetX, fnGetFillOffsetY, fnGetFillWidth,
    fnGetPenWidth, fnGetPenOffset, fnGetPenDash, fnGetPenGap, fnGetPenDelay, fnGetPenTemplate, fnGetPenStyle, fnGetPenStyleEx,
    fnGetPenMarker, fnGetBMarker, fnGetEMarker, fnGetBOffset, fnGetEOffset,
};
// The two constants the colour queries always receive after the layer.
constexpr int32_t kColourArg = 10;
} // namespace

const char* const CGLYCore::kEntryPointNames[kEntryPoints] = {
    "glvOpenLibrary", "glvCloseLibrary", "glvLoadCatalog", "glvGetSymbol", "glvGetLayers", "glvGetSymbolLayer",
    "glvGetSymbolType", "glvGetFillSymbol", "glvGetOutlineSymbol", "glvGetColorR", "glvGetColorG",
    "glvGetColorB", "glvGetMarkerFont", "glvGetMarkerSmb", "glvGetMarkerSize", "glvGetMarkerOffsetX",
    "glvGetMarkerOffsetY", "glvGetIsMarkerRotated", "glvGetMarkerBBox", "glvGetFillType", "glvGetFillFlags",
    "glvGetFillMarker", "glvGetFillLine", "glvGetFillPeriodX", "glvGetFillPeriodY", "glvGetFillOffsetX",
    "glvGetFillOffsetY", "glvGetFillWidth", "glvGetPenWidth", "glvGetPenOffset", "glvGetPenDash",
    "glvGetPenGap", "glvGetPenDelay", "glvGetPenTemplate", "glvGetPenStyle", "glvGetPenStyleEx",
    "glvGetPenMarker", "glvGetBMarker", "glvGetEMarker", "glvGetBOffset", "glvGetEOffset",
};

namespace {
// Turns an engine text from the ANSI code page into UTF-8 and gives a null pointer as an empty
// string, so no text accessor ever returns null.
std::string Text(const char* ansi) { return ansi ? platform::AnsiToUtf8(ansi) : std::string(); }
} // namespace

CGLYCore::CGLYCore(const std::string& path) : m_strPath(path)
{
    m_hModule = moxlib::LoadEngine();
    if (!m_hModule) {
        platform::MessageBox(QString::fromStdString(moxlib::EngineMissingMessage()), QString(), platform::MB_OK);
        return;
    }
    moxlib::ResolveEntryPoints(m_hModule, kEntryPointNames, kEntryPoints, m_pfn);
    const std::string enginePath = moxlib::PathForEngine(path);
    // The result of the open is not looked at, so a library that is refused or not named still
    // leaves the binding ok.
    GLV_CALL(fnOpenLibrary, glvOpenLibrary, enginePath.c_str());
    m_hCatalog = GLV_CALL(fnLoadCatalog, glvLoadCatalog);
    m_bOk = true;
}

CGLYCore::~CGLYCore() = default;

// Forwards to moxlib::LengthToHundredths. Example: 2.5 gives 2.5 × 100 × 0.353 = 88.25, truncated
// to 88.
int CGLYCore::LengthToHundredths(double value) { return moxlib::LengthToHundredths(value); }

// Code-based lookups (GetSymbol, GetSymbolType, GetFillSymbol, GetOutlineSymbol) take a sign's
// code. The layer queries take a handle returned by GetSymbol or GetSymbolLayer.
GLVHANDLE CGLYCore::GetSymbol(int code) const { return GLV_CALL(fnGetSymbol, glvGetSymbol, code); }
int CGLYCore::GetLayers(GLVHANDLE symbol) const { return GLV_CALL(fnGetLayers, glvGetLayers, symbol); }
GLVHANDLE CGLYCore::GetSymbolLayer(GLVHANDLE symbol, int layer) const
{
    return GLV_CALL(fnGetSymbolLayer, glvGetSymbolLayer, symbol, layer);
}
// Goes through Text, so a null answer comes back as "".
std::string CGLYCore::GetSymbolType(int code) const { return Text(GLV_CALL(fnGetSymbolType, glvGetSymbolType, code)); }
GLVHANDLE CGLYCore::GetFillSymbol(int code) const { return GLV_CALL(fnGetFillSymbol, glvGetFillSymbol, code); }
GLVHANDLE CGLYCore::GetOutlineSymbol(int code) const { return GLV_CALL(fnGetOutlineSymbol, glvGetOutlineSymbol, code); }

// The colour entry points take the layer and then two further int32 arguments; kColourArg is
// passed in both places by each of the three calls.
int CGLYCore::GetColorR(GLVHANDLE layer) const { return GLV_CALL(fnGetColorR, glvGetColorR, layer, kColourArg, kColourArg); }
int CGLYCore::GetColorG(GLVHANDLE layer) const { return GLV_CALL(fnGetColorG, glvGetColorG, layer, kColourArg, kColourArg); }
int CGLYCore::GetColorB(GLVHANDLE layer) const { return GLV_CALL(fnGetColorB, glvGetColorB, layer, kColourArg, kColourArg); }

std::string CGLYCore::GetMarkerFont(GLVHANDLE layer) const { return Text(GLV_CALL(fnGetMarkerFont, glvGetMarkerFont, layer)); }
int CGLYCore::GetMarkerSmb(GLVHANDLE layer) const { return GLV_CALL(fnGetMarkerSmb, glvGetMarkerSmb, layer); }
double CGLYCore::GetMarkerOffsetX(GLVHANDLE layer) const { return GLV_CALL(fnGetMarkerOffsetX, glvGetMarkerOffsetX, layer); }
double CGLYCore::GetMarkerOffsetY(GLVHANDLE layer) const { return GLV_CALL(fnGetMarkerOffsetY, glvGetMarkerOffsetY, layer); }
int CGLYCore::GetIsMarkerRotated(GLVHANDLE layer) const
{
    return GLV_CALL(fnGetIsMarkerRotated, glvGetIsMarkerRotated, layer);
}
// The engine always writes into this local zeroed box, so callers may pass null for any corner
// they do not need. Only the outputs whose pointers are non-null are written, and a corner the
// engine leaves unwritten comes back as 0.
void CGLYCore::GetMarkerBBox(GLVHANDLE layer, float* x1, float* y1, float* x2, float* y2) const
{
    float box[4] = {0, 0, 0, 0};
    GLV_CALL(fnGetMarkerBBox, glvGetMarkerBBox, layer, &box[0], &box[1], &box[2], &box[3]);
    if (x1) *x1 = box[0];
    if (y1) *y1 = box[1];
    if (x2) *x2 = box[2];
    if (y2) *y2 = box[3];
}

int CGLYCore::GetFillType(GLVHANDLE layer) const { return GLV_CALL(fnGetFillType, glvGetFillType, layer); }
// The fill flags come back as text, converted like every other engine text, with null giving an
// empty string.
std::string CGLYCore::GetFillFlags(GLVHANDLE layer) const { return Text(GLV_CALL(fnGetFillFlags, glvGetFillFlags, layer)); }
GLVHANDLE CGLYCore::GetFillMarker(GLVHANDLE layer) const { return GLV_CALL(fnGetFillMarker, glvGetFillMarker, layer); }
GLVHANDLE CGLYCore::GetFillLine(GLVHANDLE layer) const { return GLV_CALL(fnGetFillLine, glvGetFillLine, layer); }
// Periods, offsets and width are in the engine's length unit; no conversion is done here.
double CGLYCore::GetFillPeriodX(GLVHANDLE layer) const { return GLV_CALL(fnGetFillPeriodX, glvGetFillPeriodX, layer); }
double CGLYCore::GetFillPeriodY(GLVHANDLE layer) const { return GLV_CALL(fnGetFillPeriodY, glvGetFillPeriodY, layer); }
double CGLYCore::GetFillOffsetX(GLVHANDLE layer) const { return GLV_CALL(fnGetFillOffsetX, glvGetFillOffsetX, layer); }
double CGLYCore::GetFillOffsetY(GLVHANDLE layer) const { return GLV_CALL(fnGetFillOffsetY, glvGetFillOffsetY, layer); }
double CGLYCore::GetFillWidth(GLVHANDLE layer) const { return GLV_CALL(fnGetFillWidth, glvGetFillWidth, layer); }

double CGLYCore::GetPenWidth(GLVHANDLE layer) const { return GLV_CALL(fnGetPenWidth, glvGetPenWidth, layer); }
double CGLYCore::GetPenOffset(GLVHANDLE layer) const { return GLV_CALL(fnGetPenOffset, glvGetPenOffset, layer); }
double CGLYCore::GetPenDash(GLVHANDLE layer) const { return GLV_CALL(fnGetPenDash, glvGetPenDash, layer); }
double CGLYCore::GetPenGap(GLVHANDLE layer) const { return GLV_CALL(fnGetPenGap, glvGetPenGap, layer); }
double CGLYCore::GetPenDelay(GLVHANDLE layer) const { return GLV_CALL(fnGetPenDelay, glvGetPenDelay, layer); }
// The pen template text holds the characters that ReadLine searches to decide whether to read the
// dash and the gap.
std::string CGLYCore::GetPenTemplate(GLVHANDLE layer) const { return Text(GLV_CALL(fnGetPenTemplate, glvGetPenTemplate, layer)); }
int CGLYCore::GetPenStyle(GLVHANDLE layer) const { return GLV_CALL(fnGetPenStyle, glvGetPenStyle, layer); }
GLVHANDLE CGLYCore::GetPenMarker(GLVHANDLE layer) const { return GLV_CALL(fnGetPenMarker, glvGetPenMarker, layer); }
// Begin and end marker handles are returned unchecked; a caller tests them with GetLayers before
// using them.
GLVHANDLE CGLYCore::GetBMarker(GLVHANDLE layer) const { return GLV_CALL(fnGetBMarker, glvGetBMarker, layer); }
GLVHANDLE CGLYCore::GetEMarker(GLVHANDLE layer) const { return GLV_CALL(fnGetEMarker, glvGetEMarker, layer); }
double CGLYCore::GetBOffset(GLVHANDLE layer) const { return GLV_CALL(fnGetBOffset, glvGetBOffset, layer); }
double CGLYCore::GetEOffset(GLVHANDLE layer) const { return GLV_CALL(fnGetEOffset, glvGetEOffset, layer); }
