#pragma once
// CGLYCatalog: the catalogue of a symbol library through the symbol engine
// (libglyeng.so, loaded at run time). The catalogue is a flat list of items
// 0 … GetSize() − 1 in outline order; item 0 is the library itself. Tables
// (items of type 1) have up to three dimensions and cells (i, k, j) of
// entries. Nothing is cached: every call asks the engine.
//
// Texts are UTF-8 here; the engine's cp1251 is converted at this edge.
// When the engine is missing the binding is not ok and every query answers
// 0 or an empty text.
#include "moxlib/engine/glyeng.h"

#include <string>

class CGLYCatalog {
public:
    // Loads the engine, opens the library (path in UTF-8) and takes its
    // catalogue. A missing engine is reported in a message box.
    explicit CGLYCatalog(const std::string& path);
    virtual ~CGLYCatalog();
    CGLYCatalog(const CGLYCatalog&) = delete;
    CGLYCatalog& operator=(const CGLYCatalog&) = delete;

    bool IsOk() const { return m_bOk; }

    int GetSize() const;
    int GetItemLevel(int index) const;  // 16-bit, sign-extended
    int GetItemId(int index) const;     // the item's code (B_CODE)
    std::string GetShortDescription(int index) const;
    int GetItemType(int index) const;   // 16-bit, sign-extended
    int GetTableDimension(int index) const;
    int GetDimensionSize(int index, int dimension) const;
    int GetCellSize(int index, int i, int k, int j) const;
    int GetTableItemId(int index, int i, int k, int j, int entry) const;
    std::string GetTableItemName(int index, int i, int k, int j, int entry) const;

    // Why the engine refused the library named at construction (the place in
    // the file and the fault, in Russian); empty when it opened or when the
    // path names no library file.
    const std::string& GetOpenError() const { return m_strError; }
    const std::string& GetPath() const { return m_strPath; }

    // Entry points in the order of the binding's table.
    enum { kEntryPoints = 16 };
    static const char* const kEntryPointNames[kEntryPoints];

private:
    GLVHANDLE item(int index) const;

    void* m_hModule = nullptr;
    GLVHANDLE m_hCatalog = 0;
    bool m_bOk = false;
    std::string m_strPath;
    void* m_pfn[kEntryPoints] = {};
    std::string m_strError;
};
