#pragma once
// CGLYCore: the symbols of a symbol library through the symbol engine
// (libglyeng.so, loaded at run time): symbol types, layers, colours and the
// line, area and marker parameters of each layer. One operation per entry
// point, named after it, each a direct call; lengths come back as the engine
// reports them (units of 0.353 mm), see LengthToHundredths.
//
// Texts are UTF-8 here; the engine's cp1251 is converted at this edge.
// When the engine is missing the binding is not ok and every query answers
// 0 or an empty text.
#include "moxlib/engine/glyeng.h"

#include <string>

class CGLYCore {
public:
    // Loads the engine and asks it to open the library (path in UTF-8). A
    // path that names no library file (the engine's own file name, say)
    // leaves the library opened last in place. A missing engine is reported
    // in a message box.
    explicit CGLYCore(const std::string& path);
    virtual ~CGLYCore();
    CGLYCore(const CGLYCore&) = delete;
    CGLYCore& operator=(const CGLYCore&) = delete;

    bool IsOk() const { return m_bOk; }

    GLVHANDLE GetSymbol(int code) const;
    int GetLayers(GLVHANDLE symbol) const;
    GLVHANDLE GetSymbolLayer(GLVHANDLE symbol, int layer) const;  // layer 1 … GetLayers
    std::string GetSymbolType(int code) const;  // "PEN", "FILL", "MARKER", "COMPOSITE" or ""
    GLVHANDLE GetFillSymbol(int code) const;
    GLVHANDLE GetOutlineSymbol(int code) const;  // 0 for none

    // Colour components (0 … 255), 16-bit, sign-extended.
    int GetColorR(GLVHANDLE layer) const;
    int GetColorG(GLVHANDLE layer) const;
    int GetColorB(GLVHANDLE layer) const;

    // Marker layers.
    std::string GetMarkerFont(GLVHANDLE layer) const;
    int GetMarkerSmb(GLVHANDLE layer) const;  // UTF-16 code unit, sign-extended
    double GetMarkerOffsetX(GLVHANDLE layer) const;
    double GetMarkerOffsetY(GLVHANDLE layer) const;
    int GetIsMarkerRotated(GLVHANDLE layer) const;  // 1: rotated
    void GetMarkerBBox(GLVHANDLE layer, float* x1, float* y1, float* x2, float* y2) const;

    // Area layers.
    int GetFillType(GLVHANDLE layer) const;
    std::string GetFillFlags(GLVHANDLE layer) const;
    GLVHANDLE GetFillMarker(GLVHANDLE layer) const;
    GLVHANDLE GetFillLine(GLVHANDLE layer) const;
    double GetFillPeriodX(GLVHANDLE layer) const;
    double GetFillPeriodY(GLVHANDLE layer) const;
    double GetFillOffsetX(GLVHANDLE layer) const;
    double GetFillOffsetY(GLVHANDLE layer) const;
    double GetFillWidth(GLVHANDLE layer) const;

    // Line layers.
    double GetPenWidth(GLVHANDLE layer) const;
    double GetPenOffset(GLVHANDLE layer) const;
    double GetPenDash(GLVHANDLE layer) const;
    double GetPenGap(GLVHANDLE layer) const;
    double GetPenDelay(GLVHANDLE layer) const;
    std::string GetPenTemplate(GLVHANDLE layer) const;
    int GetPenStyle(GLVHANDLE layer) const;
    GLVHANDLE GetPenMarker(GLVHANDLE layer) const;
    GLVHANDLE GetBMarker(GLVHANDLE layer) const;
    GLVHANDLE GetEMarker(GLVHANDLE layer) const;
    double GetBOffset(GLVHANDLE layer) const;
    double GetEOffset(GLVHANDLE layer) const;

    // A length of the engine in hundredths of a millimetre: value × 100 ×
    // 0.353 in double precision, truncated toward zero (0.1 → 3, −0.1 → −3).
    static int LengthToHundredths(double value);

    const std::string& GetPath() const { return m_strPath; }

    // Entry points in the order of the binding's table.
    enum { kEntryPoints = 41 };
    static const char* const kEntryPointNames[kEntryPoints];

private:
    void* m_hModule = nullptr;
    GLVHANDLE m_hCatalog = 0;
    bool m_bOk = false;
    std::string m_strPath;
    void* m_pfn[kEntryPoints] = {};
};
