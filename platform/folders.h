#pragma once
// Where the running program lives. "Zent10.ini", the default palette and the
// help pages are found there.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The folder the process was started in (its current folder when the
// program loaded), with a trailing '/'. Nothing in the suite changes the
// current folder, but a path the user typed is always read against this one.
std::string StartFolder();
// A path the user gave, made absolute against StartFolder() and cleaned of
// "." and ".." steps; an empty path stays empty.
std::string AbsolutePath(const std::string& path);

// The entries of one folder, listed once and found regardless of ASCII case:
// the old system's files come from FAT disks spelt in any case ("ZENTBASE",
// "R42IND.IND", "r42l12.3").
class FolderNames {
public:
    explicit FolderNames(const std::string& folder);
    // False when the folder could not be listed.
    // The entry's real name: `name` when an entry is spelt so, otherwise the
    // first whose name equals it regardless of ASCII case, otherwise "".
    std::string Find(const std::string& name) const;
    // The folder + the real name, or folder + name when there is no such entry.
    std::string PathOf(const std::string& name) const;
    const std::vector<std::string>& names() const { return names_; }

private:
    std::string folder_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> byFolded_;  // ASCII lower case -> first index
    std::unordered_set<std::string> exact_;
};

// Lower-cases the ASCII letters of a name.
std::string FoldAsciiCase(std::string name);

// The rule by which a name given in one case finds a file spelt in another
// (the converter's targets, the driver's companions): the name's Unicode
// simple case folding. False, with nothing to compare, for a name that is not
// valid UTF-8: such a name (cp1251 or cp866 bytes from an old disk) matches
// only itself, byte for byte.
bool FoldNameCase(std::string_view name, std::string& folded);

// An existing file that `path` names regardless of the case of its name
// ("ROADS.SHP" for "/x/roads.shp", by FoldNameCase): its path as spelt on
// disk. The path itself when it exists as given or nothing matches.
std::string ExistingSpelling(const std::string& path);

} // namespace platform
