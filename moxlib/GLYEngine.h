#pragma once
// Loading of the symbol engine (libglyeng.so) shared by the two bindings.
#include <string>

// Inside a binding: calls entry point F of its table m_pfn with the prototype
// of the engine function `proto`; a missing entry point answers with the
// default value of the result.
#define GLV_CALL(F, proto, ...)                                          \
    (m_pfn[F] ? reinterpret_cast<decltype(&proto)>(m_pfn[F])(__VA_ARGS__) \
              : decltype(proto(__VA_ARGS__))())

namespace moxlib {

// The engine's file name on this platform.
std::string EngineFileName();

// Loads the engine: from the program folder first, then through the library
// search path. Every call loads it anew (the loader counts references); it is
// never unloaded. Null when it cannot be found.
void* LoadEngine();

// The message a binding shows, once, when the engine cannot be found.
std::string EngineMissingMessage();

// Resolves `count` entry points by name into `table`; an entry point the
// engine lacks stays null (the bindings then answer 0 or an empty text).
void ResolveEntryPoints(void* module, const char* const* names, int count, void** table);

// The library path as the engine's interface wants it: cp1251 when every
// character has a place there, else the UTF-8 text unchanged (the engine
// accepts both).
std::string PathForEngine(const std::string& utf8Path);

// Length reported by the engine (units of 0.353 mm) in hundredths of a
// millimetre: value × 100 × 0.353 in double precision, truncated toward zero
// (0.1 gives 3, −0.1 gives −3). Values beyond the int range saturate.
int LengthToHundredths(double value);

// Tests point the engine at another file name ("" restores the real one).
void SetEngineFileNameForTesting(const std::string& name);

} // namespace moxlib
