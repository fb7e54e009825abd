/*
 * Exercises LogToFile and the GUIC_LOG macro: entries go to a log named from the trimmed
 * application name in the current folder, and only while ZENT_TRACE is on. Each line is
 * "dd/mm/yyyy hh:mm:ss source(line) : text" ending in CR LF. The fixture makes a temporary folder
 * current and fixes the application name, so the log is ./LogProbe.log. Entries and ParseLine turn
 * the file back into source, line and text, so tests compare fields rather than raw bytes that
 * carry the time.
 */
#include "tessel/support/Logger.h"

#include "temp_dir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each test logs into a fresh folder made current, with the trace switch on
// and a known application name; everything is put back afterwards.
class LoggerTest : public ::testing::Test {
protected:
    // SetUp changes process-wide state (current folder, application name, environment); TearDown
    // undoes each change.
    void SetUp() override
    {
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        oldName_ = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName("LogProbe");
        ::setenv("ZENT_TRACE", "1", 1);
    }
    void TearDown() override
    {
        ::setenv("ZENT_TRACE", "0", 1);
        QCoreApplication::setApplicationName(oldName_);
        std::filesystem::current_path(oldDir_);
    }

    std::string Log() const { return dir_.read("LogProbe.log"); }
    bool LogExists() const { return std::filesystem::exists(dir_.file("LogProbe.log")); }

    // Splits the log into lines (each must end in CR LF) and checks every
    // prefix; returns (source, line, text) of each.
    struct Entry {
        std::string source;
        unsigned line;
        std::string text;
    };
    // Walks lines ending in CR LF. A tail without CR LF fails the test and is dropped; an
    // unparsable line fails it but is still pushed with empty fields.
    std::vector<Entry> Entries() const
    {
        std::vector<Entry> out;
        const std::string log = Log();
        std::size_t pos = 0;
        while (pos < log.size()) {
            std::size_t end = log.find("\r\n", pos);
            EXPECT_NE(end, std::string::npos) << "unterminated line at " << pos;
            if (end == std::string::npos) break;
            Entry e;
            const std::string line = log.substr(pos, end - pos);
            EXPECT_TRUE(ParseLine(line, e)) << line;
            out.push_back(e);
            pos = end + 2;
        }
        return out;
    }
    // "dd/mm/yyyy hh:mm:ss source(line) : text"
    static bool ParseLine(const std::string& line, Entry& e)
    {
        // In kShape, '0' stands for any digit and every other character must match; sizeof
        // includes the terminator, so the prefix is 20 characters.
        static const char kShape[] = "00/00/0000 00:00:00 ";
        if (line.size() < sizeof kShape - 1) return false;
        for (std::size_t i = 0; i + 1 < sizeof kShape; ++i) {
            bool digit = line[i] >= '0' && line[i] <= '9';
            if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return false;
        }
        std::size_t close = line.find(") : ", sizeof kShape - 1);
        if (close == std::string::npos) return false;
        std::size_t open = line.rfind('(', close);
        // An empty line number, or a '(' inside the time prefix, is rejected.
        if (open == std::string::npos || open < sizeof kShape - 1 || open + 1 == close) return false;
        for (std::size_t i = open + 1; i < close; ++i)
            if (line[i] < '0' || line[i] > '9') return false;
        e.source = line.substr(sizeof kShape - 1, open - (sizeof kShape - 1));
        e.line = static_cast<unsigned>(std::stoul(line.substr(open + 1, close - open - 1)));
        e.text = line.substr(close + 4);
        return true;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Entry& e : Entries()) texts.push_back(e.text);
        return texts;
    }

    zent_test::TempDir dir_;

private:
    std::filesystem::path oldDir_;
    QString oldName_;
};

TEST_F(LoggerTest, NothingIsWrittenWhileTheSwitchIsOff)
{
    ::setenv("ZENT_TRACE", "0", 1);
    LogToFile::Trace("a.cpp", 1, "hidden");
    LogToFile::Print("a.cpp", 2, "%s", "hidden");
    GUIC_LOG.Print("%d", 3);
    EXPECT_FALSE(LogExists());

    ::setenv("ZENT_TRACE", "1", 1);  // followed at the very next entry
    LogToFile::Trace("a.cpp", 4, "shown");
    EXPECT_EQ(Texts(), std::vector<std::string>{"shown"});
}

TEST_F(LoggerTest, PrefixCarriesTimeBareSourceNameAndLine)
{
    struct Case {
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/dev/src/Convert.cpp", "Convert.cpp"},
        {"C:\\dev\\src\\Convert.cpp", "Convert.cpp"},
        {"a/b\\c/Mixed.cpp", "Mixed.cpp"},
        {"Plain.cpp", "Plain.cpp"},
        {nullptr, "Unknown"},
        {"", "Unknown"},
    };
    unsigned line = 10;
    for (const Case& c : cases) LogToFile::Trace(c.file, line++, "x");

    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].source, cases[i].expected);
        EXPECT_EQ(entries[i].line, 10 + i);
        EXPECT_EQ(entries[i].text, "x");
    }
    // The exact shape of one line, blanks included.
    const std::regex exact(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d Convert\.cpp\(10\) : x\r\n)");
    EXPECT_TRUE(std::regex_search(Log(), exact)) << Log();
}

TEST_F(LoggerTest, MessagesAreSplitIntoLinesAndTrimmed)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // CR LF and a bare CR both break lines; runs of LF shrink, e.g. three give one empty line and
    // five give two; each line is trimmed; empty or null text logs one empty line.
    const std::vector<Case> cases = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\n\nb", {"a", "", "b"}},
        {"a\n\n\n\n\nb", {"a", "", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"  \t padded \r\n", {"padded"}},
        {" \r\n\t ", {""}},
        {"", {""}},
        {nullptr, {""}},
        {"inner  blanks stay", {"inner  blanks stay"}},
    };
    for (const Case& c : cases) {
        // Removed each time so Texts sees only this case's lines.
        std::filesystem::remove(dir_.file("LogProbe.log"));
        LogToFile::Trace("m.cpp", 5, c.text);
        EXPECT_EQ(Texts(), c.lines) << (c.text ? c.text : "(null)");
    }
}

TEST_F(LoggerTest, PrintFormatsAndAppends)
{
    LogToFile::Print("p.cpp", 1, "%d-%s-%.2f", 7, "seven", 7.0);
    // GUIC_LOG records the caller's file and line, so the next line's number is captured here.
    const unsigned here = __LINE__ + 1;
    GUIC_LOG.Print("from %s", "the macro");
    GUIC_Logger("q.cpp", 3).Trace("plain");
    // A null format is logged as "<Error>".
    LogToFile::Print("p.cpp", 4, nullptr);

    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "7-seven-7.00");
    EXPECT_EQ(entries[1].source, "support_logger_test.cpp");
    EXPECT_EQ(entries[1].line, here);
    EXPECT_EQ(entries[1].text, "from the macro");
    EXPECT_EQ(entries[2].source, "q.cpp");
    EXPECT_EQ(entries[2].text, "plain");
    EXPECT_EQ(entries[3].text, "<Error>");
}

TEST_F(LoggerTest, ExistingLogIsOnlyAppendedTo)
{
    // Content already in the file must stay at offset 0.
    dir_.write("LogProbe.log", "earlier line\r\n");
    LogToFile::Trace("a.cpp", 1, "new");
    const std::string log = Log();
    EXPECT_EQ(log.rfind("earlier line\r\n", 0), 0u);
    EXPECT_NE(log.find(" a.cpp(1) : new\r\n"), std::string::npos);
}

TEST_F(LoggerTest, AnUnopenableLogDropsTheEntry)
{
    // A folder with the log's name makes opening the file fail.
    std::filesystem::create_directory(dir_.file("LogProbe.log"));
    LogToFile::Trace("a.cpp", 1, "dropped");  // no crash, nothing reported
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("LogProbe.log")));
}

TEST_F(LoggerTest, ApplicationNameEndingsAreTrimmed)
{
    struct Case {
        const char* name;
        const char* trimmed;
    };
    // Trailing characters from the set '_', 'D', 'd' are stripped, e.g. "Build_dD" loses D, d, _
    // and then Build's own d, giving "Buil".
    const Case cases[] = {
        {"Zent6ToShape", "Zent6ToShape"}, {"Zent_D", "Zent"}, {"Zent_d", "Zent"},
        {"ZentD", "Zent"},  {"Zentd", "Zent"},
        // Character sets, not suffixes: a final "d" goes as well.
        {"Build_dD", "Buil"}, {"Zent_D_d", "Zent_D"}, {"Dd_", "D"}, {"_D", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LogToFile::TrimApplicationName(c.name), c.trimmed) << c.name;

    QCoreApplication::setApplicationName("Probe_D");
    // The log path is relative to the current folder.
    EXPECT_EQ(LogToFile::LogFilePath(), "./Probe.log");
    LogToFile::Trace("a.cpp", 1, "debug build");
    EXPECT_NE(dir_.read("Probe.log").find("debug build"), std::string::npos);
}

TEST_F(LoggerTest, TwoThreadsGiveWholeLinesOnly)
{
    constexpr int kEntries = 10000;
    auto writer = [](int id) {
        for (int i = 0; i < kEntries; ++i)
            LogToFile::Print("thread.cpp", static_cast<unsigned>(id), "thread %d entry %d of a longer message text", id, i);
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();

    const std::vector<Entry> entries = Entries();
    // Every entry of both threads is present, and the set below proves none was counted twice.
    ASSERT_EQ(entries.size(), 2u * kEntries);
    std::set<std::pair<int, int>> seen;
    for (const Entry& e : entries) {
        int id = 0, index = 0, used = 0;
        // %n stores how many characters were consumed; equal to the text length means no text from
        // the other thread ran into this line.
        ASSERT_EQ(std::sscanf(e.text.c_str(), "thread %d entry %d of a longer message text%n", &id, &index, &used), 2)
            << e.text;
        ASSERT_EQ(static_cast<std::size_t>(used), e.text.size()) << e.text;
        ASSERT_EQ(e.line, static_cast<unsigned>(id));
        ASSERT_EQ(e.source, "thread.cpp");
        seen.emplace(id, index);
    }
    EXPECT_EQ(seen.size(), 2u * kEntries);
}

} // namespace
