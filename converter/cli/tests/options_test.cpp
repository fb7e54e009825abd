/*
 * Checks ParseArguments and ParseKvsNumber on argument lists alone, with no files involved:
 * accepted lines and the Options fields they set, the defaults, refused lines that must carry an
 * error message, "--name=value" forms, and options repeated or flags given a value. Most cases are
 * written as one string that Split cuts at spaces; the ones whose values hold spaces or "=" are
 * given as vectors.
 */
#include "converter/cli/options.h"

#include <gtest/gtest.h>

using zent6cli::Action;
using zent6cli::ParseArguments;

namespace {

// Cuts only at single spaces, and runs of spaces give no empty items. "" gives an empty vector,
// which the bad-usage list relies on. There is no quoting, so a value containing a space needs the
// vector form.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

} // namespace

TEST(CliOptions, KvsNumberTakesBothSpellings)
{
    // The signed form wraps into the unsigned one by adding 65536: -25536 + 65536 = 40000 and -1 +
    // 65536 = 65535. Values one past either end, trailing junk and empty text all give no number.
    EXPECT_EQ(zent6cli::ParseKvsNumber("40000"), 40000);
    EXPECT_EQ(zent6cli::ParseKvsNumber("-25536"), 40000);
    EXPECT_EQ(zent6cli::ParseKvsNumber("0"), 0);
    EXPECT_EQ(zent6cli::ParseKvsNumber("65535"), 65535);
    EXPECT_EQ(zent6cli::ParseKvsNumber("-1"), 65535);
    EXPECT_FALSE(zent6cli::ParseKvsNumber("65536"));
    EXPECT_FALSE(zent6cli::ParseKvsNumber("-32769"));
    EXPECT_FALSE(zent6cli::ParseKvsNumber("12a"));
    EXPECT_FALSE(zent6cli::ParseKvsNumber(""));
}

TEST(CliOptions, GoodCommandLines)
{
    auto r = ParseArguments(Split("--db d --kvs 7 --sheet 3 --points p.shp --mode overwrite "
                                  "--encoding windows --palette x.pal --fields Code,N --yes --quiet"));
    ASSERT_TRUE(r.ok) << r.error;
    const auto& o = r.options;
    EXPECT_EQ(o.action, Action::Convert);
    EXPECT_EQ(o.db, "d");
    EXPECT_EQ(o.kvs, 7);
    EXPECT_EQ(o.sheet, 3);
    EXPECT_EQ(o.points, "p.shp");
    EXPECT_EQ(o.lines, "");
    EXPECT_EQ(o.mode, 1);
    EXPECT_EQ(o.encoding, 1);
    EXPECT_EQ(o.palette, "x.pal");
    EXPECT_EQ(o.fields, (std::vector<std::string>{"Code", "N"}));
    EXPECT_TRUE(o.yes);
    EXPECT_TRUE(o.quiet);

    // Defaults follow the window's start: add mode, DOS, all sheets.
    r = ParseArguments(Split("--db d --kvs 7 --lines l.shp"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.mode, 0);
    EXPECT_EQ(r.options.encoding, 0);
    EXPECT_FALSE(r.options.sheet);
    EXPECT_TRUE(r.options.fields.empty());

    r = ParseArguments(Split("--db d --list"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.options.action, Action::List);
    r = ParseArguments(Split("--db d --all --out-dir o --encoding windows"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.options.action, Action::ConvertAll);
    r = ParseArguments(Split("--help"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.options.action, Action::Help);
}

TEST(CliOptions, WrongUsageIsRefusedWithAReason)
{
    // Each line must be refused with a non-empty reason. The first, empty one gives no arguments
    // at all.
    const char* bad[] = {
        "",
        "--kvs 1 --points p.shp",                 // no --db
        "--db d --kvs 1",                         // no target
        "--db d --kvs 70000 --points p.shp",
        "--db d --kvs 1 --points p.shp --sheet x",
        "--db d --kvs 1 --points p.shp --mode append",
        "--db d --kvs 1 --points p.shp --encoding utf8",
        "--db d --kvs 1 --points p.shp --fields N,Foo",
        "--db d --kvs 1 --points p.shp --fields N,N",
        "--db d --all",                           // no --out-dir
        "--db d --all --out-dir o --points p.shp",
        "--db d --list --all --out-dir o",
        "--db d --kvs 1 --points",                // missing value
        "--db d --frobnicate",
    };
    for (const char* line : bad) {
        auto r = ParseArguments(Split(line));
        EXPECT_FALSE(r.ok) << line;
        EXPECT_FALSE(r.error.empty()) << line;
    }
}

TEST(CliOptions, ValuesMayFollowAnEqualsSign)
{
    // Only the first "=" splits, so values may hold "=" and spaces. "--sheet=all" leaves sheet
    // empty, meaning every sheet.
    auto r = ParseArguments({"--db=my db", "--kvs=-25536", "--points=a=b.shp", "--mode=overwrite", "--sheet=all"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.options.db, "my db");
    EXPECT_EQ(r.options.kvs, 40000);
    EXPECT_EQ(r.options.points, "a=b.shp");  // only the first "=" splits
    EXPECT_EQ(r.options.mode, 1);
    EXPECT_FALSE(r.options.sheet);
    r = ParseArguments({"--db=", "--list"});
    EXPECT_FALSE(r.ok);  // an empty folder is no folder
}

TEST(CliOptions, AnOptionGivenTwiceOrAFlagWithAValueIsRefused)
{
    // Each list repeats an option, in both the separate and the "=" spelling, or gives a value to
    // a flag.
    const std::vector<std::vector<std::string>> bad = {
        {"--db", "a", "--db", "b", "--list"},
        {"--db=a", "--list", "--db", "b"},
        {"--db", "d", "--kvs", "1", "--points", "p.shp", "--points", "q.shp"},
        {"--db", "d", "--kvs", "1", "--lines", "l.shp", "--yes", "--yes"},
        {"--db", "d", "--list", "--list"},
        {"--db", "d", "--list=yes"},
        {"--db", "d", "--kvs", "1", "--lines", "l.shp", "--no-style=no"},
    };
    for (const auto& args : bad) {
        auto r = ParseArguments(args);
        // The message prints the first and third arguments, which is enough to tell the cases
        // apart.
        EXPECT_FALSE(r.ok) << args[0] << " " << args[2];
        EXPECT_FALSE(r.error.empty());
    }
    auto r = ParseArguments({"--db", "a", "--db", "b", "--list"});
    // The reason for a repeated option must name it.
    EXPECT_NE(r.error.find("--db"), std::string::npos) << r.error;
}
