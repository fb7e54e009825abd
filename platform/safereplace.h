#pragma once
// The one way the suite replaces a file that a person may own: settings,
// pictures and sheets, spreadsheet exports, companions of a shapefile.
//
//   - only a regular file is replaced: a folder, a device, a pipe or a socket
//     in its place is refused with a message that says so (replacing a device
//     node by a regular file would break the system when run as root);
//   - a symbolic link is followed only when it is this user's own, and only
//     to a regular file (or to a name where no file is yet): the file it
//     names is replaced and the link stays. A link someone else made is
//     never written through: in a folder others can write (like /tmp) it
//     may lead into any file of the user's;
//   - in a folder others can write, a file of another user (in a folder
//     with the sticky bit, where each file is its owner's) and a file with
//     other names (hard links) are refused: they are not the user's to
//     replace, or what is read from them may be another file of the user's;
//   - a read-only file (no write bit, or not writable by this user) is
//     refused rather than replaced behind the user's back by a rename;
//   - the new file is written under a hidden temporary name beside the real
//     file, flushed to the disk and renamed over it, so that the target is at
//     every instant the old file or the complete new one; it keeps the
//     permission bits of the file it replaces.
//
// Reading follows the same care: an existing file is opened without blocking
// (a pipe in its place would hang the reader) and its type checked before a
// byte is read.
//
// Paths are native byte strings; messages are UTF-8 Russian texts for the user.
#include <string>
#include <string_view>

namespace platform {

// The file a path leads to: the path itself, or where its chain of symbolic
// links ends (that file need not exist). False with errno ELOOP for a chain
// that does not end.
bool ResolveLinks(std::string path, std::string& real);

// The rules above for the name `path` alone (links and owners): false with
// a message naming the file (and the other user) when it must not be
// written through or replaced. A missing name passes.
bool CheckOwnName(const std::string& path, std::string& error);

// The login name of the user `uid`, or "uid N" when it has none.
std::string UserName(unsigned uid);

// Whether the file at `path` may be replaced (or created). On success `real`
// is the file to replace (links followed). False with a message naming the
// file (and the link that leads to it) otherwise.
bool CheckReplaceable(const std::string& path, std::string& real, std::string& error);

// Replaces (or creates) the file at `path` with `bytes`, by the rules above.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string& error);

// For writers that want a path of their own to write (an image or
// spreadsheet library): Begin checks the target and names a fresh temporary
// file beside its real file; the writer fills it; Commit flushes it and puts
// it in place. Destroyed without Commit, the temporary file is removed.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Begin(const std::string& path, std::string& error);
    const std::string& TempPath() const { return temp_; }
    bool Commit(std::string& error);
    void Discard();

private:
    std::string path_, real_, temp_;
};

// Reads a whole regular file (at most maxBytes). False with a message when
// the path is missing, not a regular file, too large or unreadable; `missing`
// tells a file that simply does not exist apart.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error, bool* missing = nullptr,
                     std::size_t maxBytes = std::size_t(1) << 30);

} // namespace platform
