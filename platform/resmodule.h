#pragma once
// The module whose resources (dialog tables, images, texts) are in use right
// now. Each library and program names itself with a constant string; the
// program itself is nullptr. One process-wide value, shared by every module,
// switched for a scope with GUICResourceSwitcher (tessel/support/Locks.h).
namespace platform {

using ResourceModule = const char*;

ResourceModule CurrentResourceModule();
// Installs `module` and returns the module that was current before.
ResourceModule SetCurrentResourceModule(ResourceModule module);

} // namespace platform
