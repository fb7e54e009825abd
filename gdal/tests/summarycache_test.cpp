// The driver's summary cache in a cache home that another user can write
// too (XDG_CACHE_HOME in a shared folder): only the user's own cache is
// believed or written, no link there is followed and no folder found there
// is changed. Real users, made for the test (it needs root, as CI has).
#include "gdal/summarycache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "temp_dir.h"
#include "test_users.h"

namespace fs = std::filesystem;
using zent6gdal::ContentStamp;
using zent6gdal::FileSummary;
using zent6gdal::SummaryCache;

namespace {

// XDG_CACHE_HOME set for one case, and put back.
struct CacheHome {
    std::string old;
    bool had;
    explicit CacheHome(const std::string& path)
    {
        const char* o = std::getenv("XDG_CACHE_HOME");
        had = o != nullptr;
        if (had) old = o;
        ::setenv("XDG_CACHE_HOME", path.c_str(), 1);
    }
    ~CacheHome()
    {
        if (had) ::setenv("XDG_CACHE_HOME", old.c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
    }
};

const ContentStamp kStamp{1, 2, 3, 1'000'000'000, 1'000'000'000};

FileSummary Claim(std::int64_t points)
{
    FileSummary s;
    s.points.count = points;
    s.points.lo[0] = s.points.lo[1] = 0;
    s.points.hi[0] = s.points.hi[1] = 1;
    return s;
}

// Remembers a summary for "r42l12.0" of `db` (as an open long after the
// file last changed would).
bool Remember(const std::string& db, std::int64_t points)
{
    SummaryCache cache(db, "12");
    cache.Store("r42l12.0", kStamp, Claim(points), 100'000'000'000);
    return cache.Save();
}

std::int64_t Believed(const std::string& db)
{
    SummaryCache cache(db, "12");
    const FileSummary* s = cache.Find("r42l12.0", kStamp);
    return s ? s->points.count : -1;
}

std::set<std::string> Tree(const fs::path& folder)
{
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        out.insert(e.path().string() + " " + std::to_string(st.st_mode) + " " + std::to_string(st.st_uid));
    }
    return out;
}

}  // namespace

TEST(SummaryCache, OnlyTheUsersOwnCacheIsBelievedOrWritten)
{
    zent_test::TestUser b("b");
    if (!b.ok()) GTEST_SKIP() << "needs root to make a second user";
    struct Case {
        const char* what;
        // Makes the state B left in the shared cache home `home`; `mine` is
        // a folder of the user's own elsewhere.
        std::function<void(const std::string& home, const std::string& mine)> plant;
    };
    const std::vector<Case> cases{
        {"B's cache folders and file claiming 999,999 points",
         [&](const std::string& home, const std::string&) {
             for (const std::string& p : {home + "/zent6", home + "/zent6/gdal"}) {
                 fs::permissions(p, fs::perms(0755));
                 b.Own(p);
             }
             for (const auto& e : fs::directory_iterator(home + "/zent6/gdal")) b.Own(e.path().string());
         }},
        {"gdal a link of B's to a folder of the user's",
         [&](const std::string& home, const std::string& mine) {
             fs::remove_all(home + "/zent6/gdal");
             fs::create_symlink(mine, home + "/zent6/gdal");
             b.Own(home + "/zent6/gdal");
         }},
        {"zent6 a link to a cache folder of the user's own",
         [&](const std::string& home, const std::string& mine) {
             fs::rename(home + "/zent6", mine + "/zent6");
             fs::create_symlink(mine + "/zent6", home + "/zent6");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir shared, mine, data;
        fs::permissions(shared.path(), fs::perms(01777));
        fs::permissions(mine.path(), fs::perms(0755));
        mine.write("thesis.txt", "THESIS");
        const std::string db = data.folder();
        CacheHome home(shared.path().string());
        // The user's own cache is believed.
        ASSERT_TRUE(Remember(db, 999999));
        ASSERT_EQ(Believed(db), 999999);
        c.plant(shared.path().string(), mine.path().string());
        const std::set<std::string> sharedBefore = Tree(shared.path()), mineBefore = Tree(mine.path());
        EXPECT_EQ(Believed(db), -1);
        EXPECT_FALSE(Remember(db, 5));
        EXPECT_EQ(Tree(shared.path()), sharedBefore);
        EXPECT_EQ(Tree(mine.path()), mineBefore);
        EXPECT_EQ(mine.read("thesis.txt"), "THESIS");
        EXPECT_EQ(fs::status(mine.path()).permissions(), fs::perms(0755)) << "a folder not ours is never chmodded";
    }
}

// In the user's own cache folders, a cache file others may write, or one
// of another user's, is not believed; the user's folders are made writable
// by the user alone (an older version made zent6 with the umask's group
// bit) and the next save replaces the file with one of the user's alone.
TEST(SummaryCache, ACacheFileOthersMayWriteIsNotBelieved)
{
    zent_test::TestUser b("b");
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> spoil;
    };
    const std::vector<Case> cases{
        {"the user's own file made writable for all", [](const fs::path& file) { fs::permissions(file, fs::perms(0666)); }},
        {"the user's folders writable by the group or all, B's file in them",
         [&](const fs::path& file) {
             fs::permissions(file.parent_path().parent_path(), fs::perms(0775));
             fs::permissions(file.parent_path(), fs::perms(0777));
             if (b.ok()) b.Own(file.string());
             else fs::permissions(file, fs::perms(0666));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir home, data;
        CacheHome cacheHome(home.path().string());
        ASSERT_TRUE(Remember(data.folder(), 999999));
        ASSERT_EQ(Believed(data.folder()), 999999);
        fs::path file;
        for (const auto& e : fs::directory_iterator(home.path() / "zent6" / "gdal")) file = e.path();
        c.spoil(file);
        EXPECT_EQ(Believed(data.folder()), -1);
        ASSERT_TRUE(Remember(data.folder(), 5));
        EXPECT_EQ(Believed(data.folder()), 5);
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
        for (const fs::path& folder : {file.parent_path(), file.parent_path().parent_path()})
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms(022), fs::perms::none) << folder;
    }
}
