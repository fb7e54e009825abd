#pragma once
// How a run replaces the files of one target shapefile (".shp", ".shx",
// ".dbf", ".cpg") so that, whatever happens, the target is either its old
// files or the complete new ones.
//
//   TargetCommit t(folder, name);
//   t.Lock(error);          // one writer per target, across processes
//   t.CleanUp();            // what a killed run left behind
//   t.CheckReplaceable(error);
//   ... the components write folder + t.TempName() + ".shp" etc. ...
//   t.Commit(error);        // or t.Discard() (the destructor discards too)
//
// The new files are written under hidden names unique to the run beside the
// target (".NAME.zent6-PID-RANDOM.shp"); nothing of the target changes
// until Commit. Commit flushes them to the disk (fsync), records the switch
// in a small journal, renames them over the target files in a fixed order
// (".cpg", ".dbf", ".shx", ".shp"), flushes the folder and removes the
// journal. A run killed inside the renames leaves the journal: the next run
// on the target completes the switch before it does anything else. A rename
// that fails puts back the files already switched.
//
// A target file that is a symbolic link of the user's own is written
// through: the new file goes beside the link's real file, which is
// replaced; the link stays. A link someone else made is never followed (in
// a folder others can write it may lead anywhere into the user's files):
// CheckNames refuses it before anything is read or written. Replaced files
// keep their permission bits (and, where allowed, owner).
//
// Paths are native byte strings; texts (errors) are UTF-8.
#include "platform/folders.h"
#include <string>
#include <vector>

namespace zent6 {

class TargetCommit {
public:
    // folder: with or without a trailing separator; name: without extension.
    TargetCommit(const std::string& folder, const std::string& name);
    ~TargetCommit();  // discards uncommitted files, releases the lock
    TargetCommit(const TargetCommit&) = delete;
    TargetCommit& operator=(const TargetCommit&) = delete;

    // The extensions of a target, in the order Commit switches them: the
    // companions (style, metadata, coordinate system) first, ".shp" last.
    static const std::vector<std::string>& Extensions();

    // A file of the target that this run neither checks, writes nor removes
    // (a user's own style beside the shapefile).
    void LeaveAlone(const std::string& extension) { leftAlone_.push_back(extension); }
    bool LeftAlone(const std::string& extension) const;
    // A file of the target that the switch removes (a ".prj" the run turned
    // off), as part of the switch: it is gone exactly when the new files are
    // in place, and back if the switch fails.
    void RemoveOnCommit(const std::string& extension) { removed_.push_back(extension); }

    // Takes the target's writer lock without waiting (an advisory lock on a
    // hidden file beside the target, which the system releases when the
    // process ends, however it ends). False with `error` naming the file when
    // another run (this or another process) writes the target, or when the
    // lock cannot be taken.
    bool Lock(std::string& error);
    bool Locked() const { return lockFd_ >= 0; }

    // Under the lock: completes a switch an earlier run was killed in and
    // removes the hidden files a killed run left beside the target. A journal
    // is replayed only when it is a regular file of this user that nobody
    // else can write and it moves only this target's files (the target's
    // names, our hidden names beside them); any other is left alone, and the
    // returned notice (empty otherwise) says so.
    std::string CleanUp();

    // Under the lock, before any file of the target is read: whether every
    // name of the target (and its journal) is the user's to write, by the
    // rules of platform::CheckOwnName — no link of another user's, no file
    // of another user's in a shared folder with the sticky bit, no file with
    // other names (hard links) in a folder others can write. False with
    // `error` naming the file and its owner.
    bool CheckNames(std::string& error) const;

    // Whether every existing file of the target can be replaced: a regular
    // file (a symbolic link counts as its real file), not read-only, in a
    // folder that can be written. False with `error` naming the file.
    bool CheckReplaceable(std::string& error) const;

    // The name (in the target's folder, without extension) under which the
    // run writes the new files.
    const std::string& TempName() const { return tempName_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Name() const { return name_; }
    // folder + name + extension.
    // An existing file keeps the spelling it has on disk ("ROADS.SHP").
    std::string TargetPath(const std::string& extension) const
    {
        return platform::ExistingSpelling(folder_ + name_ + extension);
    }
    std::string TempPath(const std::string& extension) const { return folder_ + tempName_ + extension; }

    // Makes the new files the target's. The files written under TempName()
    // replace the target's; a target file without a new one is left alone.
    // False with `error` when the switch could not be made: the target then
    // is its old files and the new ones are removed.
    bool Commit(std::string& error);
    // Removes the files written under TempName().
    void Discard();

private:
    void Unlock();
    // Journal fields, three per step (new file, real file, backup).
    bool StepsAreOurs(const std::vector<std::string>& fields) const;

    std::string folder_, name_, stem_, tempName_;
    std::vector<std::string> leftAlone_, removed_;
    std::string lockPath_;
    int lockFd_ = -1;
    bool committed_ = false;
};

} // namespace zent6
