/*
 * Tests TargetCommit, which switches the whole set of a shapefile target's files, one per
 * extension from Extensions(), to new ones in one step. A run calls Lock, writes its new files as
 * TempName() plus each extension, may call CheckReplaceable, and then Commit renames them over the
 * target; destroying the object without Commit removes the new files and keeps the old ones.
 * CleanUp, called by the next run after Lock, finishes a switch recorded in the folder's journal
 * and removes hidden leftovers of killed runs, replaying only a journal that passes its checks.
 * While a TargetCommit lives, the folder holds its lock file.
 */
#include "converter/core/targetcommit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/codepage.h"
#include "temp_dir.h"

using zent6::TargetCommit;
namespace fs = std::filesystem;

namespace {

// The files of a target named `name`, one per extension a commit switches.
std::set<std::string> TargetFiles(const std::string& name)
{
    // Expected folder contents after a switch: exactly one file per extension and no hidden files.
    std::set<std::string> files;
    for (const std::string& ext : zent6::TargetCommit::Extensions()) files.insert(name + ext);
    return files;
}


std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    // Collects names only and does not recurse, so a subfolder counts as a single entry.
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}


// The four new files of a run, each holding `text` + its extension.
void WriteNew(const zent_test::TempDir& dir, const TargetCommit& t, const std::string& text)
{
    // Each file's content ends in its extension, so a check can tell which file landed under which
    // name.
    for (const std::string& ext : TargetCommit::Extensions()) dir.write(t.TempName() + ext, text + ext);
}

void WriteOld(const zent_test::TempDir& dir, const std::string& name, const std::string& text)
{
    for (const std::string& ext : TargetCommit::Extensions()) dir.write(name + ext, text + ext);
}

} // namespace

TEST(TargetCommit, OneWriterPerTargetAndTheRefusalNamesTheFile)
{
    zent_test::TempDir dir;
    std::string error;
    // Held in a unique_ptr so it can be destroyed partway through the test, releasing the lock.
    auto first = std::make_unique<TargetCommit>(dir.folder(), "roads");
    ASSERT_TRUE(first->Lock(error)) << error;
    {
        TargetCommit second(dir.folder(), "roads");
        // Refused even within one process; the message names the target's .shp and says another
        // conversion run is using it.
        EXPECT_FALSE(second.Lock(error));
        EXPECT_NE(error.find(dir.folder() + "roads.shp"), std::string::npos) << error;
        EXPECT_NE(error.find("другой запуск конвертации"), std::string::npos) << error;
        TargetCommit other(dir.folder(), "rivers");  // another target is free
        EXPECT_TRUE(other.Lock(error)) << error;
    }
    // Destroying the holder releases the lock, so a third writer gets it.
    first.reset();
    TargetCommit third(dir.folder(), "roads");
    EXPECT_TRUE(third.Lock(error)) << error;
}

TEST(TargetCommit, CommitReplacesEveryFileAndLeavesNothingBehind)
{
    zent_test::TempDir dir;
    WriteOld(dir, "roads", "old");
    // .qix is not among the switched extensions; it belongs to the old shapes, so the commit must
    // remove it.
    dir.write("roads.qix", "index of the old shapes");
    ::chmod(dir.file("roads.dbf").c_str(), 0640);
    ::chmod(dir.file("roads.shp").c_str(), 0604);
    // The modes set above must carry over to the new files.
    const std::set<std::string> before = Entries(dir.folder());
    {
        TargetCommit t(dir.folder(), "roads");
        std::string error;
        ASSERT_TRUE(t.Lock(error));
        WriteNew(dir, t, "new");
        // Nothing of the target changes before the commit.
        for (const std::string& ext : TargetCommit::Extensions()) EXPECT_EQ(dir.read("roads" + ext), "old" + ext);
        ASSERT_TRUE(t.Commit(error)) << error;
    }
    for (const std::string& ext : TargetCommit::Extensions()) EXPECT_EQ(dir.read("roads" + ext), "new" + ext);
    struct stat st {};
    ::stat(dir.file("roads.dbf").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ::stat(dir.file("roads.shp").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // The TargetCommit is gone by here, so neither its lock file nor any new file remains; only
    // the .qix has left.
    std::set<std::string> after = before;
    after.erase("roads.qix");
    EXPECT_EQ(Entries(dir.folder()), after);
}

TEST(TargetCommit, DiscardKeepsTheOldFiles)
{
    zent_test::TempDir dir;
    WriteOld(dir, "roads", "old");
    const std::set<std::string> before = Entries(dir.folder());
    {
        TargetCommit t(dir.folder(), "roads");
        std::string error;
        ASSERT_TRUE(t.Lock(error));
        WriteNew(dir, t, "new");
        // A file named like a component's temporary file of the run, a dot in front of TempName();
        // destruction removes it along with the new files.
        dir.write("." + t.TempName() + ".dbf.77.0.tmp", "a component's own temporary file");
    }  // destroyed without a commit
    EXPECT_EQ(Entries(dir.folder()), before);
    for (const std::string& ext : TargetCommit::Extensions()) EXPECT_EQ(dir.read("roads" + ext), "old" + ext);
}

// A symbolic link is written through: its real file gets the new content,
// the link stays a link.
TEST(TargetCommit, ALinkedTargetIsWrittenThrough)
{
    zent_test::TempDir dir;
    fs::create_directories(dir.folder() + "real");
    fs::create_directories(dir.folder() + "work");
    WriteOld(dir, "real/data", "old");
    // Each target file is a relative link into the sibling real folder.
    for (const std::string& ext : TargetCommit::Extensions())
        fs::create_symlink("../real/data" + ext, dir.folder() + "work/roads" + ext);
    TargetCommit t(dir.folder() + "work", "roads");
    std::string error;
    ASSERT_TRUE(t.Lock(error));
    ASSERT_TRUE(t.CheckReplaceable(error)) << error;
    for (const std::string& ext : TargetCommit::Extensions()) dir.write("work/" + t.TempName() + ext, "new" + ext);
    ASSERT_TRUE(t.Commit(error)) << error;
    for (const std::string& ext : TargetCommit::Extensions()) {
        EXPECT_TRUE(fs::is_symlink(dir.folder() + "work/roads" + ext)) << ext;
        EXPECT_EQ(dir.read("real/data" + ext), "new" + ext);
    }
    // No temporary or backup file is left beside the real files.
    EXPECT_EQ(Entries(dir.folder() + "real"), TargetFiles("data"));
}

TEST(TargetCommit, WhatCannotBeReplacedIsRefusedBeforehand)
{
    struct Case {
        const char* what;
        std::function<void(const zent_test::TempDir&)> make;
        const char* expected;
    };
    // Each case spoils one file of the target; Lock still succeeds, but CheckReplaceable must
    // refuse with the matching reason and a path under the folder plus roads.
    const Case cases[] = {
        {"read-only table",
         [](const zent_test::TempDir& d) {
             d.write("roads.dbf", "x");
             ::chmod(d.file("roads.dbf").c_str(), 0444);
         },
         "только для чтения"},
        {"a pipe in place of the index", [](const zent_test::TempDir& d) { ::mkfifo(d.file("roads.shx").c_str(), 0644); },
         "не обычный файл"},
        {"a folder in place of the code page file",
         [](const zent_test::TempDir& d) { fs::create_directories(d.folder() + "roads.cpg/x"); },
         "на месте файла стоит папка"},
        {"a link that loops",
         [](const zent_test::TempDir& d) {
             // roads.shp and a.shp point at each other, so resolving either never ends.
             fs::create_symlink("a.shp", d.folder() + "roads.shp");
             fs::create_symlink("roads.shp", d.folder() + "a.shp");
         },
         "циклическая ссылка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir dir;
        c.make(dir);
        TargetCommit t(dir.folder(), "roads");
        std::string error;
        ASSERT_TRUE(t.Lock(error));
        EXPECT_FALSE(t.CheckReplaceable(error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_NE(error.find(dir.folder() + "roads."), std::string::npos) << error;
    }
}

// A rename that fails in the middle of the switch puts back what was
// already switched: the target stays its old files.
TEST(TargetCommit, AFailedSwitchPutsTheOldFilesBack)
{
    zent_test::TempDir dir;
    WriteOld(dir, "roads", "old");
    // The old .shp is removed so that a folder can take its name; the other three extensions still
    // hold old files.
    fs::remove(dir.folder() + "roads.shp");
    TargetCommit t(dir.folder(), "roads");
    std::string error;
    ASSERT_TRUE(t.Lock(error));
    WriteNew(dir, t, "new");
    fs::create_directories(dir.folder() + "roads.shp/x");  // the last rename (".shp") cannot succeed
    EXPECT_FALSE(t.Commit(error));
    EXPECT_NE(error.find("roads.shp"), std::string::npos) << error;
    // The renames already done for .cpg, .dbf and .shx were undone.
    for (const char* ext : {".cpg", ".dbf", ".shx"}) EXPECT_EQ(dir.read(std::string("roads") + ext), std::string("old") + ext);
    std::set<std::string> expected = TargetFiles("roads");
    expected.insert(".roads.zent6-lock");
    // The new files are removed too; the folder named roads.shp counts as that entry, and the lock
    // file stays while t lives.
    EXPECT_EQ(Entries(dir.folder()), expected);
}

// What a killed run leaves is recognised by the next run on the target: an
// unfinished switch is completed, hidden files are removed, files of the
// user that merely look alike are left alone.
TEST(TargetCommit, TheNextRunCleansUpAfterAKilledOne)
{
    zent_test::TempDir dir;
    WriteOld(dir, "roads", "old");
    // Names that resemble a run's files but differ in target, suffix or the shape of the number
    // and id; they must survive cleanup.
    const char* users[] = {"roads_TEMP.dbf", "roads_TEMP.cpg", ".roads.zent6-notes.txt", ".roads.zent6-12-xyz.shp",
                           ".rivers.zent6-123-0123456789abcdef.shp"};
    for (const char* u : users) dir.write(u, "user");
    // Hidden files of a killed run: its new files, named with a number and a 16-digit hexadecimal
    // id, and temporary files derived from them.
    const char* leftovers[] = {".roads.zent6-4242-0123456789abcdef.shp", ".roads.zent6-4242-0123456789abcdef.dbf",
                               "..roads.zent6-4242-0123456789abcdef.shp.4242.0.tmp",
                               ".roads.zent6-4242-0123456789abcdef.cpg.tmp"};
    for (const char* l : leftovers) dir.write(l, "left");
    // A switch recorded in the journal, killed after its first rename.
    const std::string run = ".roads.zent6-777-00000000000000ff";
    // Journal layout: the header string, then for each step the new file, the target file and a
    // backup, each NUL-terminated, with an empty backup meaning none, and end as the last field.
    std::string journal("zent6-commit 1");
    journal.push_back('\0');
    for (const char* ext : {".dbf", ".shp"}) {
        dir.write(run + ext, std::string("new") + ext);
        for (const std::string& f : {dir.folder() + run + ext, dir.folder() + "roads" + ext, std::string()}) {
            journal += f;
            journal.push_back('\0');
        }
    }
    journal += "end";
    journal.push_back('\0');
    dir.write(".roads.zent6-commit", journal);
    // The .dbf rename already happened; the .shp one did not.
    fs::rename(dir.folder() + run + ".dbf", dir.folder() + "roads.dbf");

    TargetCommit t(dir.folder(), "roads");
    std::string error;
    ASSERT_TRUE(t.Lock(error));
    // Replays the journal: the .dbf step is already done, the .shp step is carried out, and .shx,
    // absent from the journal, keeps its old content.
    t.CleanUp();
    EXPECT_EQ(dir.read("roads.dbf"), "new.dbf");
    EXPECT_EQ(dir.read("roads.shp"), "new.shp");
    EXPECT_EQ(dir.read("roads.shx"), "old.shx");
    // The journal, the leftovers and the run's files are all gone; the look-alike user files stay.
    std::set<std::string> expected = TargetFiles("roads");
    expected.insert(".roads.zent6-lock");
    for (const char* u : users) expected.insert(u);
    EXPECT_EQ(Entries(dir.folder()), expected);
}

namespace {

// A journal as a run writes it: per step new file, real file, backup.
std::string JournalOf(const std::vector<std::array<std::string, 3>>& steps)
{
    std::string j("zent6-commit 1");
    j.push_back('\0');
    for (const auto& step : steps)
        for (const std::string& f : step) j += f, j.push_back('\0');
    j += "end";
    j.push_back('\0');
    return j;
}

struct PlantedJournal {
    const char* what;
    // Makes the shared folder's journal (and anything it needs); `victim` is
    // a folder of another user's files.
    std::function<void(const zent_test::TempDir& shared, const zent_test::TempDir& victim)> plant;
};

} // namespace

// A journal in a folder others can write is input like any other file: only
// this user's own journal that moves only the target's files is replayed.
// Nothing a planted one names is ever renamed or removed.
TEST(TargetCommit, AJournalThatIsNotOursIsNeitherReplayedNorRemoved)
{
    const std::string run = ".roads.zent6-777-00000000000000ff";
    // Each case breaks one rule a replayed journal must meet: paths inside the target's folder,
    // only the target's own files, sources that are a run's new files, a mode not writable by all,
    // no link, and the user's own file.
    const std::vector<PlantedJournal> cases{
        {"names files outside the target's folder",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir& victim) {
             shared.write(".roads.zent6-commit",
                          JournalOf({{victim.file("secret.txt"), shared.file("loot.txt"), ""},
                                     {shared.file("evil"), victim.file("profile"), ""}}));
         }},
        {"names another target of the same folder",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir&) {
             shared.write(run + ".shp", "evil");
             shared.write(".roads.zent6-commit", JournalOf({{shared.file(run + ".shp"), shared.file("rivers.shp"), ""}}));
         }},
        {"moves a file that is not a run's new file",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir&) {
             shared.write(".roads.zent6-commit",
                          JournalOf({{shared.file("rivers.shp"), shared.file("roads.shp"), ""}}));
         }},
        {"is writable by everybody",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir&) {
             shared.write(run + ".shp", "evil");
             shared.write(".roads.zent6-commit", JournalOf({{shared.file(run + ".shp"), shared.file("roads.shp"), ""}}));
             // 0666 grants write permission to group and others, which alone is enough for the
             // journal to be refused.
             fs::permissions(shared.file(".roads.zent6-commit"), fs::perms(0666));
         }},
        {"is a link to a journal elsewhere",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir& victim) {
             shared.write(run + ".shp", "evil");
             victim.write("journal", JournalOf({{shared.file(run + ".shp"), shared.file("roads.shp"), ""}}));
             fs::create_symlink(victim.file("journal"), shared.file(".roads.zent6-commit"));
         }},
        {"belongs to another user",
         [&](const zent_test::TempDir& shared, const zent_test::TempDir&) {
             shared.write(run + ".shp", "evil");
             shared.write(".roads.zent6-commit", JournalOf({{shared.file(run + ".shp"), shared.file("roads.shp"), ""}}));
             if (::geteuid() == 0) ASSERT_EQ(::chown(shared.file(".roads.zent6-commit").c_str(), 65534, 65534), 0);
         }},
    };
    for (const PlantedJournal& c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a file to another owner needs root, so without root this case is skipped.
        if (std::string(c.what) == "belongs to another user" && ::geteuid() != 0) continue;  // needs chown
        zent_test::TempDir shared, victim;
        WriteOld(shared, "roads", "old");
        shared.write("rivers.shp", "rivers");
        shared.write("loot.txt", "attacker");
        shared.write("evil", "attacker");
        victim.write("secret.txt", "secret");
        victim.write("profile", "profile");
        c.plant(shared, victim);
        const std::set<std::string> before = Entries(shared.folder());

        TargetCommit t(shared.folder(), "roads");
        std::string error;
        ASSERT_TRUE(t.Lock(error)) << error;
        // CleanUp returns a notice naming the journal it refused.
        const std::string notice = t.CleanUp();
        EXPECT_NE(notice.find("Найден чужой журнал записи " + shared.folder() + ".roads.zent6-commit — не использован"),
                  std::string::npos)
            << notice;
        EXPECT_EQ(victim.read("secret.txt"), "secret");
        EXPECT_EQ(victim.read("profile"), "profile");
        EXPECT_EQ(shared.read("rivers.shp"), "rivers");
        EXPECT_EQ(shared.read("roads.shp"), "old.shp");
        // The journal stays; the run's own hidden leftovers go as always.
        std::set<std::string> after = Entries(shared.folder());
        after.erase(".roads.zent6-lock");
        std::set<std::string> expected = before;
        expected.erase(run + ".shp");
        EXPECT_EQ(after, expected);

        // A run on the target still commits; its own journal replaces the planted one.
        WriteNew(shared, t, "new");
        ASSERT_TRUE(t.Commit(error)) << error;
        EXPECT_EQ(shared.read("roads.shp"), "new.shp");
        EXPECT_EQ(victim.read("profile"), "profile");
        // symlink_status also sees a dangling link, so this shows that the run's own journal took
        // the path and was removed after the commit.
        EXPECT_FALSE(fs::exists(fs::symlink_status(shared.file(".roads.zent6-commit"))));
    }
}
