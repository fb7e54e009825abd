#ifndef ZENT_GLYENG_H
#define ZENT_GLYENG_H
/*
 * glyeng — the symbol engine of the suite: opens a symbol library (".gly",
 * see docs/symbol-library-format.md) and answers queries about its catalogue
 * and its symbols. Programs load it at run time (libglyeng.so) and look every
 * entry point up by name.
 *
 * Conventions
 * - Handles are opaque 32-bit values; 0 is "none". A handle that does not
 *   belong to the open library is answered with 0, an empty text or no-op.
 * - Texts are zero-terminated and in the ANSI code page (cp1251); characters
 *   the code page lacks arrive as '?'. Paths may also be given as UTF-8.
 * - 16-bit results are int16_t (the caller sign-extends them).
 * - Every length is a double in units of 0.353 mm (one typographic point).
 * - Colour components are 0..255, returned as 16-bit values.
 * - Marker character numbers are UTF-16 code units of the marker's font, so
 *   characters above U+7FFF arrive negative: take them modulo 65536.
 * - Process-wide state: the queries answer for the library opened last.
 *   glvOpenLibrary with a path that names no library file (no ".gly" ending,
 *   for example the engine's own file name) leaves the open library in place.
 *   A library that cannot be opened or fails validation is refused; the
 *   engine then answers as for an empty catalogue and glvGetLastError tells
 *   why and where in the file.
 * - Every entry point may be called from any thread; calls are serialised.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define GLV_API __attribute__((visibility("default")))
#else
#define GLV_API
#endif

typedef uint32_t GLVHANDLE;

/* ---- library and catalogue ------------------------------------------ */

/* Opens a library file. 1: opened; 0: refused (see glvGetLastError);
 * -1: the path names no library file and was ignored. */
GLV_API int32_t glvOpenLibrary(const char* path);
/* Closes the open library; the engine then answers as for an empty one. */
GLV_API int32_t glvCloseLibrary(void);
/* Catalogue handle of the open library, 0 when none is open. */
GLV_API GLVHANDLE glvLoadCatalog(void);
GLV_API int32_t glvGetCatalogSize(GLVHANDLE catalogue);
GLV_API GLVHANDLE glvGetCatalogItem(GLVHANDLE catalogue, int32_t index);
GLV_API int16_t glvGetItemLevel(GLVHANDLE item);
/* Code (B_CODE) of a catalogue item or a table entry. */
GLV_API int32_t glvGetItemId(GLVHANDLE item);
/* Name of a catalogue item or table entry. The text stays valid until it is
 * passed to glvDisposeString or another library is opened; passing it to
 * glvDisposeString is allowed, not required. */
GLV_API const char* glvGetItemShortDsc(GLVHANDLE item);
/* Longer description of an item (its name when the file gives none); same
 * lifetime rules as glvGetItemShortDsc. */
GLV_API const char* glvGetItemFullDsc(GLVHANDLE item);
/* Releases a text of glvGetItemShortDsc / glvGetItemFullDsc; ignores null
 * and anything else. */
GLV_API void glvDisposeString(const char* text);
GLV_API int16_t glvGetItemType(GLVHANDLE item);

/* ---- tables (catalogue items of type 1) ------------------------------ */

GLV_API int32_t glvGetTableDimension(GLVHANDLE item);
/* Texts owned by the engine, valid while the library stays open. */
GLV_API const char* glvGetDimensionName(GLVHANDLE item, int32_t dimension);
GLV_API int32_t glvGetDimensionSize(GLVHANDLE item, int32_t dimension);
GLV_API const char* glvGetRowColName(GLVHANDLE item, int32_t dimension, int32_t index);
/* Cells are addressed (i, k, j) over dimensions 0, 1, 2; a dimension the
 * table does not have has size 1 and index 0. */
GLV_API int32_t glvGetCellSize(GLVHANDLE item, int32_t i, int32_t k, int32_t j);
GLV_API GLVHANDLE glvGetTableItem(GLVHANDLE item, int32_t i, int32_t k, int32_t j, int32_t entry);

/* ---- symbols ---------------------------------------------------------- */

GLV_API GLVHANDLE glvGetSymbol(int32_t code);
/* Number of layers; a composite symbol has the layers of its outline. */
GLV_API int32_t glvGetLayers(GLVHANDLE symbol);
/* Layer 1 … glvGetLayers(symbol). */
GLV_API GLVHANDLE glvGetSymbolLayer(GLVHANDLE symbol, int32_t layer);
/* "PEN", "FILL", "MARKER", "COMPOSITE", or "" for an unknown code. Static. */
GLV_API const char* glvGetSymbolType(int32_t code);
GLV_API GLVHANDLE glvGetFillSymbol(int32_t code);
GLV_API GLVHANDLE glvGetOutlineSymbol(int32_t code);

/* Colour of any layer. The two trailing arguments are reserved (callers pass
 * 10, 10) and ignored. */
GLV_API int16_t glvGetColorR(GLVHANDLE layer, int32_t reserved1, int32_t reserved2);
GLV_API int16_t glvGetColorG(GLVHANDLE layer, int32_t reserved1, int32_t reserved2);
GLV_API int16_t glvGetColorB(GLVHANDLE layer, int32_t reserved1, int32_t reserved2);

/* Marker layers. Texts are owned by the engine, valid while the library stays open. */
GLV_API const char* glvGetMarkerFont(GLVHANDLE layer);
GLV_API int16_t glvGetMarkerSmb(GLVHANDLE layer);
GLV_API double glvGetMarkerSize(GLVHANDLE layer);
GLV_API double glvGetMarkerOffsetX(GLVHANDLE layer);
GLV_API double glvGetMarkerOffsetY(GLVHANDLE layer);
GLV_API int16_t glvGetIsMarkerRotated(GLVHANDLE layer);
/* Fills the box (x1, y1, x2, y2); any pointer may be null. 1 for a marker
 * layer, else 0 with the box set to zeros. */
GLV_API int32_t glvGetMarkerBBox(GLVHANDLE layer, float* x1, float* y1, float* x2, float* y2);

/* Area layers. */
GLV_API int16_t glvGetFillType(GLVHANDLE layer);
GLV_API const char* glvGetFillFlags(GLVHANDLE layer);
GLV_API GLVHANDLE glvGetFillMarker(GLVHANDLE layer);
GLV_API GLVHANDLE glvGetFillLine(GLVHANDLE layer);
GLV_API double glvGetFillPeriodX(GLVHANDLE layer);
GLV_API double glvGetFillPeriodY(GLVHANDLE layer);
GLV_API double glvGetFillOffsetX(GLVHANDLE layer);
GLV_API double glvGetFillOffsetY(GLVHANDLE layer);
GLV_API double glvGetFillWidth(GLVHANDLE layer);

/* Line layers. */
GLV_API double glvGetPenWidth(GLVHANDLE layer);
GLV_API double glvGetPenOffset(GLVHANDLE layer);
GLV_API double glvGetPenDash(GLVHANDLE layer);
GLV_API double glvGetPenGap(GLVHANDLE layer);
GLV_API double glvGetPenDelay(GLVHANDLE layer);
GLV_API const char* glvGetPenTemplate(GLVHANDLE layer);
GLV_API int16_t glvGetPenStyle(GLVHANDLE layer);
/* The style with its extension bits; this engine has none, so it equals glvGetPenStyle. */
GLV_API int16_t glvGetPenStyleEx(GLVHANDLE layer);
GLV_API GLVHANDLE glvGetPenMarker(GLVHANDLE layer);
GLV_API GLVHANDLE glvGetBMarker(GLVHANDLE layer);
GLV_API GLVHANDLE glvGetEMarker(GLVHANDLE layer);
GLV_API double glvGetBOffset(GLVHANDLE layer);
GLV_API double glvGetEOffset(GLVHANDLE layer);

/* ---- diagnostics ------------------------------------------------------ */

/* Why the last glvOpenLibrary of a library file was refused: the place in
 * the file and the fault, in Russian (cp1251); "" after a successful open.
 * Owned by the engine, valid until the next glvOpenLibrary. */
GLV_API const char* glvGetLastError(void);
/* Format version this engine reads and writes. */
GLV_API int32_t glvGetFormatVersion(void);

#ifdef __cplusplus
}
#endif

#endif
