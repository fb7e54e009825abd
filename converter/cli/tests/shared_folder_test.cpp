// zent6-convert run by one user in a folder another user can write too (a
// world-writable folder with the sticky bit, like /tmp): whatever the other
// user put under the target's names beforehand, nothing of the first user's
// outside the target's own names is ever written, and the refusal names the
// file and its owner. Real users, made for the test (it needs root, as CI
// has; without it the cases are skipped).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "run_fixture.h"
#include "temp_dir.h"
#include "test_users.h"

namespace fs = std::filesystem;

namespace {

// Users A and B, made once for the test.
struct Users {
    zent_test::TestUser a{"a"}, b{"b"};
    bool ready() const { return a.ok() && b.ok(); }
};

// A database, a shared folder (mode 1777) and user A's private folder.
struct SharedFolder {
    const zent_test::TestUser &a, &b;
    zent_test::TempDir dir;
    std::string db, shared, home, palette;

    explicit SharedFolder(const Users& users) : a(users.a), b(users.b)
    {
        fs::permissions(dir.path(), fs::perms(0755));
        db = dir.folder() + "db/";
        shared = dir.folder() + "shared/";
        home = dir.folder() + "home/";
        for (const std::string& f : {db, shared, home}) fs::create_directories(f);
        run_fixture::WriteDatabase(db, 12, 1,
                                   {{0, {run_fixture::MakePoint(1, 1, "A:1", "Мост"),
                                         run_fixture::MakeObject({{0, 0}, {1, 1}}, "", "Шоссе")}}});
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
        ::chmod(shared.c_str(), 01777);
        // A's own files: a thesis, notes, a table and a metadata file.
        dir.write("home/thesis.txt", "THESIS");
        dir.write("home/notes.txt", "NOTES");
        dir.write("home/secret.dbf", "SECRET TABLE");
        dir.write("home/meta.qmd", "<qgis><title>A</title></qgis>\n");
        for (const auto& e : fs::directory_iterator(home)) a.Own(e.path().string());
        a.Own(home);
        ::chmod(home.c_str(), 0700);
    }
    // A link `name` in the shared folder, made by `user`.
    void Link(const zent_test::TestUser& user, const std::string& name, const std::string& to) const
    {
        fs::create_symlink(to, shared + name);
        user.Own(shared + name);
    }

    // A converts the sheet's points into shared/map.shp (add mode).
    int ConvertAsA(std::string& output, const std::string& mode = "add") const
    {
        return a.Run({ZENT6_CONVERT_EXE, "--db", db, "--kvs", "12", "--points", shared + "map.shp", "--palette",
                      palette, "--mode", mode, "--quiet"},
                     output, {"HOME=" + home});
    }

    std::set<std::string> Entries(const std::string& folder) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Planted {
    const char* what;
    std::function<void(const SharedFolder&)> plant;
    std::string expected;  // in the refusal; %B% stands for B's name
};

}  // namespace

TEST(SharedFolder, NamesPlantedByAnotherUserAreRefusedBeforeAnythingIsWritten)
{
    const Users users;
    if (!users.ready()) GTEST_SKIP() << "needs root to make two users";
    const std::vector<Planted> cases{
        {"the index is a link to A's thesis",
         [](const SharedFolder& s) { s.Link(s.b, "map.shx", s.home + "thesis.txt"); },
         "map.shx — символическая ссылка другого пользователя (%B%)"},
        {"the code page file is a link to A's notes",
         [](const SharedFolder& s) { s.Link(s.b, "map.cpg", s.home + "notes.txt"); },
         "map.cpg — символическая ссылка другого пользователя (%B%)"},
        {"the style is a link to a new name in A's folder",
         [](const SharedFolder& s) { s.Link(s.b, "map.qml", s.home + "style.qml"); },
         "map.qml — символическая ссылка другого пользователя (%B%)"},
        {"the metadata is a link to A's metadata",
         [](const SharedFolder& s) { s.Link(s.b, "map.qmd", s.home + "meta.qmd"); },
         "map.qmd — символическая ссылка другого пользователя (%B%)"},
        {"the coordinate system is a link to A's notes",
         [](const SharedFolder& s) { s.Link(s.b, "map.prj", s.home + "notes.txt"); },
         "map.prj — символическая ссылка другого пользователя (%B%)"},
        {"the table is a link to A's table",
         [](const SharedFolder& s) { s.Link(s.b, "map.dbf", s.home + "secret.dbf"); },
         "map.dbf — символическая ссылка другого пользователя (%B%)"},
        {"the index in upper case is a link to A's thesis",
         [](const SharedFolder& s) { s.Link(s.b, "MAP.SHX", s.home + "thesis.txt"); },
         "MAP.SHX — символическая ссылка другого пользователя (%B%)"},
        {"the journal's name is a link to A's notes",
         [](const SharedFolder& s) { s.Link(s.b, ".map.zent6-commit", s.home + "notes.txt"); },
         ".map.zent6-commit — символическая ссылка другого пользователя (%B%)"},
        {"the index is B's own file",
         [](const SharedFolder& s) {
             std::ofstream(s.shared + "map.shx") << "B's";
             s.b.Own(s.shared + "map.shx");
         },
         "map.shx принадлежит другому пользователю (%B%) и лежит в общей папке"},
        {"the table is a second name of A's table (a hard link)",
         [](const SharedFolder& s) { fs::create_hard_link(s.home + "secret.dbf", s.shared + "map.dbf"); },
         "map.dbf есть другие имена (жёсткие ссылки)"},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolder s(users);
        c.plant(s);
        const std::set<std::string> sharedBefore = s.Entries(s.shared), homeBefore = s.Entries(s.home);
        std::string output;
        EXPECT_EQ(s.ConvertAsA(output), 1) << output;
        std::string expected = c.expected;
        if (const size_t at = expected.find("%B%"); at != std::string::npos) expected.replace(at, 3, s.b.name());
        EXPECT_NE(output.find(expected), std::string::npos) << output;
        EXPECT_NE(output.find("Ничего не изменено."), std::string::npos) << output;
        EXPECT_EQ(Bytes(s.home + "thesis.txt"), "THESIS");
        EXPECT_EQ(Bytes(s.home + "notes.txt"), "NOTES");
        EXPECT_EQ(Bytes(s.home + "secret.dbf"), "SECRET TABLE");
        EXPECT_EQ(Bytes(s.home + "meta.qmd"), "<qgis><title>A</title></qgis>\n");
        EXPECT_EQ(s.Entries(s.home), homeBefore);
        EXPECT_EQ(s.Entries(s.shared), sharedBefore);
    }
}

// A's own link is A's choice: it is written through, as anywhere else.
TEST(SharedFolder, AUsersOwnLinkIsStillWrittenThrough)
{
    const Users users;
    if (!users.ready()) GTEST_SKIP() << "needs root to make two users";
    SharedFolder s(users);
    s.Link(s.a, "map.dbf", s.home + "map-table.dbf");
    std::string output;
    ASSERT_EQ(s.ConvertAsA(output), 0) << output;
    EXPECT_TRUE(fs::is_symlink(s.shared + "map.dbf"));
    EXPECT_GT(fs::file_size(s.home + "map-table.dbf"), 32u);
    EXPECT_TRUE(fs::is_regular_file(s.shared + "map.shp"));
}

// A lock file another user left in the shared folder stops the run; the
// message names the lock file and its owner, not the folder A can write.
TEST(SharedFolder, AForeignLockFileIsNamedWithItsOwner)
{
    const Users users;
    if (!users.ready()) GTEST_SKIP() << "needs root to make two users";
    struct LockCase {
        const char* what;
        std::function<void(const SharedFolder&)> plant;
        std::string expected;
    };
    const std::vector<LockCase> cases{
        {"a file of B's",
         [](const SharedFolder& s) {
             std::ofstream(s.shared + ".map.zent6-lock") << "";
             ::chmod((s.shared + ".map.zent6-lock").c_str(), 0644);
             s.b.Own(s.shared + ".map.zent6-lock");
         },
         "файл блокировки %S%.map.zent6-lock создан другим пользователем (%B%)"},
        {"a link of B's",
         [](const SharedFolder& s) { s.Link(s.b, ".map.zent6-lock", s.home + "notes.txt"); },
         "файл блокировки %S%.map.zent6-lock — символическая ссылка (её создал пользователь %B%)"},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedFolder s(users);
        c.plant(s);
        std::string output;
        EXPECT_EQ(s.ConvertAsA(output), 1) << output;
        std::string expected = c.expected;
        expected.replace(expected.find("%S%"), 3, s.shared);
        expected.replace(expected.find("%B%"), 3, s.b.name());
        EXPECT_NE(output.find(expected), std::string::npos) << output;
        EXPECT_EQ(output.find("недоступна"), std::string::npos) << output;
        EXPECT_EQ(Bytes(s.home + "notes.txt"), "NOTES");
        EXPECT_FALSE(fs::exists(s.shared + "map.shp"));
    }
}
