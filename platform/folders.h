#pragma once
// Where the running program lives. "Zent10.ini", the default palette and the
// help pages are found there.
#include <string>

namespace platform {

// The running executable's folder with a trailing '/'.
std::string ProgramFolder();
// Tests point the program folder elsewhere; an empty text restores the real one.
void SetProgramFolderForTesting(const std::string& folder);

// Whether the program folder can be written: not so for an installed suite,
// whose settings file there then only holds the installed defaults. Tests
// force an answer (1 writable, 0 not); -1 asks the file system again.
bool ProgramFolderWritable();
void SetProgramFolderWritableForTesting(int writable);
// The user's own folder of the suite: $XDG_CONFIG_HOME (else ~/.config)
// + "/Zent10/", with a trailing '/'.
std::string UserConfigFolder();

// Joins a folder and a name, adding one separator when the folder has none.
std::string JoinPath(const std::string& folder, const std::string& name);
// The position just after the last '/' or '\\' (0 when there is none).
std::size_t FileNameStart(const std::string& path);

} // namespace platform
