// zent6-convert as real processes on one target: two at once, killed at
// random moments, stopped by a signal. Whatever happens, each target is its
// old files or the complete new ones.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "converter/core/sampledb.h"
#include "converter/core/triplecheck.h"
#include "platform/codepage.h"
#include "run_fixture.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sample database big enough that a conversion takes a noticeable time.
struct BigDb {
    zent_test::TempDir dir;
    std::string db, palette;
    std::vector<int> kvs;  // numbers of the present entries

    explicit BigDb(int objectsPerFile)
    {
        db = dir.folder() + "db";
        zent6::SampleOptions options;
        options.objectsPerFile = objectsPerFile;
        std::string error;
        EXPECT_TRUE(zent6::WriteSampleDatabase(db, options, nullptr, &error)) << error;
        palette = dir.folder() + "Zent6.pal";
        dir.write("Zent6.pal", run_fixture::PaletteBytes());
        for (const auto& e : zent6::SampleKvsEntries())
            if (e.present) kvs.push_back(e.number);
    }

    std::vector<std::string> Args(int kvsNumber, const std::string& lines, const std::string& mode) const
    {
        return {"--db", db, "--kvs", std::to_string(kvsNumber), "--lines", lines, "--mode", mode, "--palette", palette,
                "--quiet", "--yes"};
    }
};

struct Child {
    pid_t pid = -1;
    std::string errFile;
};

Child Spawn(const std::vector<std::string>& args, const std::string& errFile)
{
    Child c;
    c.errFile = errFile;
    c.pid = ::fork();
    // A failed fork must never reach kill(): a pid of -1 would signal every
    // process of the user.
    if (c.pid < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    if (c.pid == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        std::string exe = ZENT6_CONVERT_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    return c;
}

// Sends a signal to the child alone (nothing when it was never started).
void Signal(const Child& c, int sig)
{
    if (c.pid > 0) ::kill(c.pid, sig);
}

// Exit code, or 1000 + the signal that ended it.
int Wait(const Child& c)
{
    int status = 0;
    if (c.pid <= 0) return -1;
    ::waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

int RunToEnd(const std::vector<std::string>& args, const std::string& errFile)
{
    return Wait(Spawn(args, errFile));
}

// The four files of a target; the dBASE date of the last update (bytes 1-3)
// is left out, so that two runs of one day compare equal.
std::map<std::string, std::string> Triple(const std::string& base)
{
    std::map<std::string, std::string> t;
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
        if (!fs::exists(base + ext)) continue;
        std::string b = Bytes(base + ext);
        if (std::string(ext) == ".dbf" && b.size() > 4) b.replace(1, 3, "   ");
        t[ext] = b;
    }
    return t;
}

// Shapes and rows of a target, read as other programs read them, and
// whether its files agree with each other.
bool InStep(const std::string& folder, const std::string& name, std::string& why)
{
    if (!zent6::CheckTripleInStep(folder, name, why)) return false;
    const auto shapes = run_fixture::ReadShapes(folder + name);
    const auto rows = run_fixture::ReadTable(folder + name, 866);
    if (shapes.size() != rows.size()) {
        why = std::to_string(shapes.size()) + " shapes, " + std::to_string(rows.size()) + " rows";
        return false;
    }
    return true;
}

std::vector<std::string> HiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

void CopyTriple(const std::map<std::string, std::string>& from, const std::string& base)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) fs::remove(base + ext);
    for (const auto& [ext, bytes] : from) std::ofstream(base + ext, std::ios::binary) << bytes;
}

// Waits until the run has the target's lock and has begun to write its new
// files (hidden files beside the lock file); false when it ended first.
bool WaitUntilWriting(const Child& c, const std::string& folder)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (HiddenFiles(folder).size() >= 2) return true;
        if (::waitpid(c.pid, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

} // namespace

// A second run on a target that another process is writing is refused at
// once, names the file and touches nothing; the first run completes.
TEST(Zent6ConvertProcesses, ASecondRunOnTheSameTargetIsRefused)
{
    BigDb d(3000);
    ASSERT_GE(d.kvs.size(), 2u);
    const std::string out = d.dir.folder() + "out/";
    fs::create_directories(out);
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[1], out + "t.shp", "overwrite"), d.dir.folder() + "first.err"), 0);
    const auto old = Triple(out + "t");

    Child a = Spawn(d.Args(d.kvs[0], out + "t.shp", "overwrite"), d.dir.folder() + "a.err");
    ASSERT_TRUE(WaitUntilWriting(a, out)) << "the first run ended before it could be watched";
    Signal(a, SIGSTOP);

    const int second = RunToEnd(d.Args(d.kvs[1], out + "t.shp", "overwrite"), d.dir.folder() + "b.err");
    EXPECT_EQ(second, 1);
    const std::string err = Bytes(d.dir.folder() + "b.err");
    EXPECT_NE(err.find("Shape файл " + out + "t.shp сейчас записывает другой запуск конвертации"), std::string::npos)
        << err;
    EXPECT_TRUE(Triple(out + "t") == old);  // the first run has not switched yet, the second touched nothing

    Signal(a, SIGCONT);
    EXPECT_EQ(Wait(a), 0) << Bytes(a.errFile);
    std::string why;
    EXPECT_TRUE(InStep(out, "t", why)) << why;
    EXPECT_FALSE(Triple(out + "t") == old);
    EXPECT_TRUE(HiddenFiles(out).empty());
}

// Two runs started a tenth of a second apart, as a user might by mistake:
// one of them may be refused, but the target ends as one run's complete
// output, never a mixture.
TEST(Zent6ConvertProcesses, TwoRunsStartedTogetherLeaveOneRunsFiles)
{
    BigDb d(1500);
    ASSERT_GE(d.kvs.size(), 2u);
    const std::string out = d.dir.folder() + "out/";
    const std::string ref0 = d.dir.folder() + "ref0/", ref1 = d.dir.folder() + "ref1/";
    for (const std::string& f : {out, ref0, ref1}) fs::create_directories(f);
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], ref0 + "t.shp", "overwrite"), d.dir.folder() + "r0.err"), 0);
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[1], ref1 + "t.shp", "overwrite"), d.dir.folder() + "r1.err"), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Child a = Spawn(d.Args(d.kvs[0], out + "t.shp", "overwrite"), d.dir.folder() + "a.err");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Child b = Spawn(d.Args(d.kvs[1], out + "t.shp", "overwrite"), d.dir.folder() + "b.err");
        const int ra = Wait(a), rb = Wait(b);
        EXPECT_TRUE(ra == 0 || ra == 1) << ra;
        EXPECT_TRUE(rb == 0 || rb == 1) << rb;
        EXPECT_TRUE(ra == 0 || rb == 0);
        for (const auto& [code, file] : {std::pair{ra, a.errFile}, std::pair{rb, b.errFile}})
            if (code == 1) {
                EXPECT_NE(Bytes(file).find("другой запуск конвертации"), std::string::npos) << Bytes(file);
            }
        std::string why;
        EXPECT_TRUE(InStep(out, "t", why)) << why;
        const auto result = Triple(out + "t");
        EXPECT_TRUE(result == Triple(ref0 + "t") || result == Triple(ref1 + "t"));
        EXPECT_TRUE(HiddenFiles(out).empty());
    }
}

// Killed at 20 random moments (overwrite and add mode in turn), a run
// leaves the old files or the complete new ones; the next run on the target
// removes what the killed one left and writes the complete new files.
TEST(Zent6ConvertProcesses, AKilledRunLeavesTheOldFilesOrTheCompleteNewOnes)
{
    BigDb d(2000);
    ASSERT_GE(d.kvs.size(), 2u);
    const std::string work = d.dir.folder();
    for (const char* f : {"old", "over", "add", "out"}) fs::create_directories(work + f);
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[1], work + "old/t.shp", "overwrite"), work + "e.err"), 0);
    const auto old = Triple(work + "old/t");
    // The complete new files of each mode.
    auto start = Clock::now();
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], work + "over/t.shp", "overwrite"), work + "e.err"), 0);
    const auto took = Clock::now() - start;
    CopyTriple(old, work + "add/t");
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], work + "add/t.shp", "add"), work + "e.err"), 0);
    const std::map<std::string, std::map<std::string, std::string>> complete{
        {"overwrite", Triple(work + "over/t")}, {"add", Triple(work + "add/t")}};

    std::mt19937 random(20261216);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(took) * 6 / 5;
    int oldSeen = 0, newSeen = 0, leftoversSeen = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string mode = i % 2 ? "add" : "overwrite";
        SCOPED_TRACE("kill " + std::to_string(i) + ", " + mode);
        CopyTriple(old, work + "out/t");
        const auto delay = std::chrono::microseconds(random() % static_cast<unsigned>(longest.count() + 1));
        Child c = Spawn(d.Args(d.kvs[0], work + "out/t.shp", mode), work + "k.err");
        std::this_thread::sleep_for(delay);
        Signal(c, SIGKILL);
        Wait(c);

        const auto now = Triple(work + "out/t");
        const bool switching = fs::exists(work + "out/.t.zent6-commit");  // killed inside the renames
        if (!switching) {
            EXPECT_TRUE(now == old || now == complete.at(mode));
            oldSeen += now == old;
            newSeen += now == complete.at(mode);
        }
        const auto hidden = HiddenFiles(work + "out");
        leftoversSeen += !hidden.empty();

        // The next run: cleans up, then writes the complete new files (in
        // add mode, onto what the killed run left: the old files, or the new
        // ones when the kill came after the switch).
        const bool appendsToNew = mode == "add" && now == complete.at(mode);
        if (mode == "add" && switching) {
            // Killed inside the renames: the next run completes the switch
            // first and then adds onto the new files; put the old ones back
            // after it.
            ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], work + "out/t.shp", mode), work + "n.err"), 0) << Bytes(work + "n.err");
            EXPECT_GT(fs::file_size(work + "out/t.shp"), complete.at(mode).at(".shp").size());
            CopyTriple(old, work + "out/t");
        }
        if (appendsToNew) CopyTriple(old, work + "out/t");
        ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], work + "out/t.shp", mode), work + "n.err"), 0) << Bytes(work + "n.err");
        EXPECT_TRUE(Triple(work + "out/t") == complete.at(mode));
        EXPECT_TRUE(HiddenFiles(work + "out").empty());
    }
    // The moments spread over the run (a sanity check of the test itself).
    EXPECT_GT(oldSeen + newSeen, 10);
    RecordProperty("old", oldSeen);
    RecordProperty("new", newSeen);
    RecordProperty("leftovers", leftoversSeen);
}

// SIGINT and SIGTERM end the tool at once, with exit code 130, also while
// it reads an existing shapefile in add mode, and leave the target's files
// in step.
TEST(Zent6ConvertProcesses, ASignalEndsTheToolAtOnceWithItsFilesInStep)
{
    BigDb d(32000);
    const std::string out = d.dir.folder() + "out/";
    fs::create_directories(out);
    // A large existing shapefile to add to: an add run copies its shapes
    // into the new files first and then converts as much again.
    ASSERT_EQ(RunToEnd(d.Args(d.kvs[0], out + "t.shp", "add"), d.dir.folder() + "e.err"), 0);
    for (int sig : {SIGINT, SIGTERM}) {
        // Right when the run begins (the existing shapes and rows are read
        // then), and later, once the new shapefile has grown past the old
        // one (the run converts): moments of the run's own progress, not of
        // the clock, so that a loaded machine changes nothing.
        for (const bool converting : {false, true}) {
            SCOPED_TRACE(std::to_string(sig) + (converting ? " while converting" : " at the start"));
            const std::uintmax_t existing = fs::file_size(out + "t.shp");
            Child c = Spawn(d.Args(d.kvs[0], out + "t.shp", "add"), d.dir.folder() + "s.err");
            ASSERT_TRUE(WaitUntilWriting(c, out));
            if (converting) {
                const auto deadline = Clock::now() + std::chrono::seconds(30);
                auto grown = [&] {
                    for (const std::string& name : HiddenFiles(out)) {
                        std::error_code ec;
                        if (name.find(".shp") != std::string::npos && fs::file_size(out + name, ec) > existing + existing / 8)
                            return true;
                    }
                    return false;
                };
                while (!grown() && Clock::now() < deadline && ::waitpid(c.pid, nullptr, WNOHANG) == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const auto sent = Clock::now();
            Signal(c, sig);
            const int code = Wait(c);
            const auto took = Clock::now() - sent;
            EXPECT_EQ(code, 130) << Bytes(c.errFile);
            // Ends at the next object, not after the run: a bound against a
            // hang, not a measure of speed (the machine may be loaded).
            EXPECT_LT(took, std::chrono::seconds(30));
            std::string why;
            EXPECT_TRUE(InStep(out, "t", why)) << why;
        }
    }
}
