/*
 * Binds the symbol library's catalogue to the run-time loaded engine. The constructor loads the
 * engine, resolves every name of kEntryPointNames into m_pfn, opens the library and keeps the
 * handle of its catalogue. Each query afterwards calls one table entry through GLV_CALL, picked by
 * a Fn enumerator. Per-item queries first turn the index into an item handle with item(). Engine
 * texts are converted from the ANSI code page to UTF-8.
 */
#include "CGLYCatalog.h"

#include "GLYEngine.h"

#include "platform/codepage.h"
#include "platform/msgbox.h"

#include <dlfcn.h>

namespace {
// Each enumerator is the position of the entry of the same name in kEntryPointNames; the two lists
// must keep the same order and length (kEntryPoints, 16).
enum Fn {
    fnOpenLibrary, fnLoadCatalog, fnGetCatalogSize, fnGetCatalogItem, fnGetItemLevel, fnGetItemId, fnGetItemShortDsc,
    fnGetItemFullDsc, fnDisposeString, fnGetItemType, fnGetTableDimension, fnGetDimensionName, fnGetDimensionSize,
    fnGetRowColName, fnGetCellSize, fnGetTableItem,
};
} // namespace

const char* const CGLYCatalog::kEntryPointNames[kEntryPoints] = {
    "glvOpenLibrary", "glvLoadCatalog", "glvGetCatalogSize", "glvGetCatalogItem", "glvGetItemLevel",
    "glvGetItemId", "glvGetItemShortDsc", "glvGetItemFullDsc", "glvDisposeString", "glvGetItemType",
    "glvGetTableDimension", "glvGetDimensionName", "glvGetDimensionSize", "glvGetRowColName",
    "glvGetCellSize", "glvGetTableItem",
};

CGLYCatalog::CGLYCatalog(const std::string& path) : m_strPath(path)
{
    m_hModule = moxlib::LoadEngine();
    if (!m_hModule) {
        platform::MessageBox(QString::fromStdString(moxlib::EngineMissingMessage()), QString(), platform::MB_OK);
        return;
    }
    // Fills m_pfn from the names, so slot fnX holds the entry point called glvX.
    moxlib::ResolveEntryPoints(m_hModule, kEntryPointNames, kEntryPoints, m_pfn);
    const std::string enginePath = moxlib::PathForEngine(path);
    int32_t opened = GLV_CALL(fnOpenLibrary, glvOpenLibrary, enginePath.c_str());
    // glvGetLastError is looked up with dlsym on its own rather than through the table, so an
    // engine without it leaves the open error empty.
    if (opened == 0) {  // refused (not: ignored, -1)
        if (auto lastError = reinterpret_cast<decltype(&glvGetLastError)>(::dlsym(m_hModule, "glvGetLastError")))
            m_strError = platform::AnsiToUtf8(lastError());
    }
    // The catalogue is loaded whatever the open returned, and the binding counts as ok once the
    // engine is loaded and its table resolved.
    m_hCatalog = GLV_CALL(fnLoadCatalog, glvLoadCatalog);
    m_bOk = true;
}

CGLYCatalog::~CGLYCatalog() = default;

// Fetches the engine handle of the index-th catalogue item; nothing is kept, so every per-index
// query fetches it again.
GLVHANDLE CGLYCatalog::item(int index) const { return GLV_CALL(fnGetCatalogItem, glvGetCatalogItem, m_hCatalog, index); }

int CGLYCatalog::GetSize() const { return GLV_CALL(fnGetCatalogSize, glvGetCatalogSize, m_hCatalog); }

int CGLYCatalog::GetItemLevel(int index) const { return GLV_CALL(fnGetItemLevel, glvGetItemLevel, item(index)); }

int CGLYCatalog::GetItemId(int index) const { return GLV_CALL(fnGetItemId, glvGetItemId, item(index)); }

std::string CGLYCatalog::GetShortDescription(int index) const
{
    // A null text gives an empty string. Otherwise the text is converted into a std::string before
    // glvDisposeString is given the pointer, so nothing reads it after it has been handed back.
    const char* text = GLV_CALL(fnGetItemShortDsc, glvGetItemShortDsc, item(index));
    if (!text)
        return std::string();
    std::string copy = platform::AnsiToUtf8(text);
    GLV_CALL(fnDisposeString, glvDisposeString, text);
    return copy;
}

int CGLYCatalog::GetItemType(int index) const { return GLV_CALL(fnGetItemType, glvGetItemType, item(index)); }

int CGLYCatalog::GetTableDimension(int index) const
{
    return GLV_CALL(fnGetTableDimension, glvGetTableDimension, item(index));
}

int CGLYCatalog::GetDimensionSize(int index, int dimension) const
{
    return GLV_CALL(fnGetDimensionSize, glvGetDimensionSize, item(index), dimension);
}

// i, k and j address one cell of the table at catalogue position index; the answer is the number
// of entries in that cell.
int CGLYCatalog::GetCellSize(int index, int i, int k, int j) const
{
    return GLV_CALL(fnGetCellSize, glvGetCellSize, item(index), i, k, j);
}

int CGLYCatalog::GetTableItemId(int index, int i, int k, int j, int entry) const
{
    // Two engine calls: the entry handle of the cell, then the code of that entry.
    GLVHANDLE e = GLV_CALL(fnGetTableItem, glvGetTableItem, item(index), i, k, j, entry);
    return GLV_CALL(fnGetItemId, glvGetItemId, e);
}

std::string CGLYCatalog::GetTableItemName(int index, int i, int k, int j, int entry) const
{
    GLVHANDLE e = GLV_CALL(fnGetTableItem, glvGetTableItem, item(index), i, k, j, entry);
    // A null short description gives an empty string.
    const char* text = GLV_CALL(fnGetItemShortDsc, glvGetItemShortDsc, e);
    return text ? platform::AnsiToUtf8(text) : std::string();
}
