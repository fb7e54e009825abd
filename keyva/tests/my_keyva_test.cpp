// The INI file model: loading rules, typed queries, both array encodings and
// saving.
#include "keyva/MyKeyva.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <sys/sysmacros.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

namespace {

// The model as text: one "[name]" per section, one "name=value" per key.
std::string Dump(const CMyKeyva& m)
{
    // Keys are wrapped in braces so that blanks, "=" and NUL bytes inside a name or value stay
    // visible, and a section with a null key list dumps exactly like one with an empty list, as
    // just its header.
    std::string out;
    for (const CMyKeyvaSect& s : *m.sections) {
        out += "[" + s.name + "]";
        if (s.keys)
            for (const CMyKeyvaKey& k : *s.keys) out += "{" + k.name + "=" + k.value + "}";
        // Every section ends its dump with "\n", even one without keys, so an empty model dumps to
        // "" and "[]\n" means one section with an empty name.
        out += "\n";
    }
    return out;
}

std::string LoadDump(const std::string& text)
{
    // A fresh folder for each call keeps one case's file from being read by another.
    zent_test::TempDir dir;
    dir.write("t.ini", text);
    // The constructor loads the file at once, and the model is dumped while the folder still
    // exists.
    CMyKeyva m(dir.file("t.ini").c_str());
    return Dump(m);
}

} // namespace

TEST(MyKeyvaLoad, LinesAreReadAsTheFileHasThem)
{
    // Each case pairs the file's bytes with the dump it must load to; what is only the label
    // printed when that case fails.
    struct Case { const char* what; std::string text; std::string dump; };
    // Traced from the header cases: "[Sect] trailing" drops the text after "]", "[]" opens a
    // section with an empty name that receives k=v, and "[Sect" with no "]" and no "=" is skipped.
    // With only CR ends, "[S]\ra=b\r" is one line whose header stops at the first "]", so no key
    // is read.
    const std::vector<Case> cases = {
        {"nothing before a header, short lines, lines without = and comments",
         "key=value\nx\n=v\nabc\n; key=v\n", ""},
        {"no trimming around =", "[Main]\nName = Value\n", "[Main]{Name = Value}\n"},
        {"white space at both ends of a line goes", " \t[Main] \r\n\t a=b \x0b\x0c\r\n",
         "[Main]{a=b}\n"},
        {"sections are case-sensitive and duplicates stay",
         "[Main]\na=1\n[main]\na=2\n[Main]\na=3\n", "[Main]{a=1}\n[main]{a=2}\n[Main]{a=3}\n"},
        {"the first = splits", "[S]\na=b=c\nkey=\n", "[S]{a=b=c}{key=}\n"},
        {"; is a comment only at the start", "[S]\nk=v;x\n  ;c=1\n", "[S]{k=v;x}\n"},
        {"header rules", "[Sect] trailing\n[]\n[Sect\nk=v\n", "[Sect]\n[]{k=v}\n"},
        {"a header keeps its text up to the first ]", "[a[b]c]\n", "[a[b]\n"},
        {"duplicate keys stay in file order", "[S]\nk=1\nk=2\nj=3\nk=4\n", "[S]{k=1}{k=2}{j=3}{k=4}\n"},
        {"no line feed at the end", "[S]\nk=v", "[S]{k=v}\n"},
        {"bytes of a UTF-8 line are kept as they are, NUL included", "[S\xd1\x8f]\nk\0ey=v\x01\0x\n"s,
         "[S\xd1\x8f]{k\0ey=v\x01\0x}\n"s},
        {"a line that is not UTF-8 is the old cp1251 and is converted", "[S\xff]\nk=\xcf\xf3\xf2\xfc\n"s,
         "[S\xd1\x8f]{k=\xd0\x9f\xd1\x83\xd1\x82\xd1\x8c}\n"s},
        {"cp1251 and UTF-8 lines in one file each read right",
         "[\xcf\xf3\xf2\xe8]\nZent=/home/\xd1\x8f/\nHelp=C:\\\xd1\xef\xf0\xe0\xe2\xea\xe0\n"s,
         "[\xd0\x9f\xd1\x83\xd1\x82\xd0\xb8]{Zent=/home/\xd1\x8f/}{Help=C:\\\xd0\xa1\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xba\xd0\xb0}\n"s},
        {"a byte order mark at the start is not text", "\xef\xbb\xbf[S]\nk=v\n", "[S]{k=v}\n"},
        {"old Mac line ends are not line ends", "[S]\ra=b\r", "[S]\n"},
    };
    // EXPECT rather than ASSERT lets every case run and report after an earlier one fails.
    for (const Case& c : cases) EXPECT_EQ(LoadDump(c.text), c.dump) << c.what;
}

TEST(MyKeyvaLoad, LongLinesAreReadWholeAndSurviveASave)
{
    // A value far longer than the old 32,766-byte read: no part of it turns
    // into a key of its own, and a save writes it back whole.
    const std::string value = std::string(40000, 'x') + "j=2" + std::string(70000, 'y');
    zent_test::TempDir dir;
    // The line is "k=" plus 40000 + 3 + 70000 = 110003 bytes of value, followed by a second key
    // that must still be found after it.
    dir.write("t.ini", "[S]\nk=" + value + "\nz=1\n");
    CMyKeyva m(dir.file("t.ini").c_str());
    std::string got;
    ASSERT_EQ(m.GetValue("S", "k", got), 1);
    EXPECT_EQ(got, value);
    EXPECT_EQ(m.GetValue("S", "j", got), 0);
    EXPECT_EQ(Dump(m), "[S]{k=" + value + "}{z=1}\n");
    // With no argument Save writes back to the path given at construction; the reload is compared
    // through Dump, so sections, keys and values are checked rather than bytes.
    ASSERT_EQ(m.Save(), 1);
    CMyKeyva again(dir.file("t.ini").c_str());
    EXPECT_EQ(Dump(again), Dump(m));

    // A megabyte line without "=" is ignored as a whole.
    dir.write("v.ini", "[S]\n" + std::string(1 << 20, 'q') + "\nz=1\n");
    CMyKeyva v(dir.file("v.ini").c_str());
    EXPECT_EQ(Dump(v), "[S]{z=1}\n");
}

TEST(MyKeyvaSave, WritesUtf8AndKeepsTheOldCp1251LinesItDidNotChange)
{
    zent_test::TempDir dir;
    // oldLine is not valid UTF-8, so the loader converts its value for GetValue, yet Save must
    // write these exact bytes back because Help is never changed.
    const std::string oldLine = "Help=C:\\\xd1\xef\xf0\xe0\xe2\xea\xe0\\\r\n"s;
    // Temp's value also holds a non-UTF-8 byte, but Temp is changed below, so its line is written
    // anew in UTF-8 while Help's stays as it was.
    dir.write("old.ini", "[Directories]\r\n" + oldLine + "Temp=C:\\\xd2\r\n"s);
    CMyKeyva m(dir.file("old.ini").c_str());
    std::string got;
    ASSERT_EQ(m.GetValue("Directories", "Help", got), 1);
    EXPECT_EQ(got, "C:\\Справка\\");
    // Zent is new to the section, so it lands after the section's last key, Temp; Temp is changed
    // in place and keeps its position.
    m.SetValue("Directories", "Zent", std::string("/home/user/Әліпби/"));
    m.SetValue("Directories", "Temp", std::string("C:\\Темп"));
    ASSERT_EQ(m.Save(), 1);
    // The new and changed lines end with CR LF, as the file's own lines do.
    EXPECT_EQ(dir.read("old.ini"),
              "[Directories]\r\n" + oldLine + "Temp=C:\\Темп\r\nZent=/home/user/Әліпби/\r\n");
    CMyKeyva again(dir.file("old.ini").c_str());
    EXPECT_EQ(Dump(again), Dump(m));
}

TEST(MyKeyvaLoad, FilesThatCannotBeReadGiveAnEmptyModelThatKeepsThePath)
{
    zent_test::TempDir dir;
    // A folder stands where the file is expected; loading it yields an empty model rather than an
    // error.
    std::filesystem::create_directory(dir.file("folder.ini"));
    CMyKeyva folder(dir.file("folder.ini").c_str());
    EXPECT_EQ(folder.IsEmpty(), 1);
    EXPECT_EQ(folder.Save(), 0);  // a folder is never replaced by a file
    // The failed Save left the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.ini")));

    // A device that never ends is not read.
    CMyKeyva device("/dev/zero");
    EXPECT_EQ(device.IsEmpty(), 1);

    // A path with nothing behind it still loads as empty and keeps its path, so a later Save can
    // create the file there.
    CMyKeyva missing(dir.file("new.ini").c_str());
    EXPECT_EQ(missing.IsEmpty(), 1);
    EXPECT_EQ(missing.path, dir.file("new.ini"));
    missing.SetValue("S", "k", "v"s);
    EXPECT_EQ(missing.Save(), 1);
    // With no file whose line ends could be copied, new text uses CR LF, and each section is
    // followed by an empty line, hence the final "\r\n\r\n".
    EXPECT_EQ(dir.read("new.ini"), "[S]\r\nk=v\r\n\r\n");

    // An empty path gives a model with nowhere to save, so Save returns 0.
    CMyKeyva empty("");
    EXPECT_EQ(empty.IsEmpty(), 1);
    EXPECT_EQ(empty.Save(), 0);
    // A null path is accepted and likewise gives an empty model.
    CMyKeyva null(nullptr);
    EXPECT_EQ(null.IsEmpty(), 1);

    if (::geteuid() != 0) {  // root reads every file
        dir.write("locked.ini", "[S]\nk=v\n");
        ::chmod(dir.file("locked.ini").c_str(), 0);
        CMyKeyva locked(dir.file("locked.ini").c_str());
        EXPECT_EQ(locked.IsEmpty(), 1);
    }
}

TEST(MyKeyvaQuery, LookupsFindTheFirstSectionAndKeyByExactName)
{
    zent_test::TempDir dir;
    dir.write("t.ini", "[Main]\nName = Value\nk=1\nk=2\n[Main]\nonly=second\n[Empty]\n");
    CMyKeyva m(dir.file("t.ini").c_str());
    // v starts as "stale" to show that a miss clears the string to "" instead of leaving it.
    std::string v = "stale";
    EXPECT_EQ(m.GetValue("Main", "Name", v), 0);
    EXPECT_EQ(v, "");
    // Since "=" splits without trimming, "Name = Value" is stored as the key "Name " with the
    // value " Value".
    EXPECT_EQ(m.GetValue("Main", "Name ", v), 1);
    EXPECT_EQ(v, " Value");
    EXPECT_EQ(m.GetValue("Main", "k", v), 1);
    EXPECT_EQ(v, "1");
    EXPECT_EQ(m.GetValue("Main", "only", v), 0);  // hidden by the first [Main]
    // Section names compare case-sensitively, so "main" matches nothing.
    EXPECT_EQ(m.GetValue("main", "k", v), 0);
    EXPECT_EQ(m.GetValue("Empty", "k", v), 0);
    // Null names are answered with 0.
    EXPECT_EQ(m.GetValue(nullptr, nullptr, v), 0);
}

TEST(MyKeyvaQuery, NumbersReadAsLeadingDecimals)
{
    zent_test::TempDir dir;
    dir.write("t.ini",
              "[N]\nCount=12abc\nText=abc\nEmpty=\nNeg= -7\nHuge=99999999999\n"
              "Real=2.5e1x\nComma=3,75\nPlus=+4\n");
    CMyKeyva m(dir.file("t.ini").c_str());
    // ok is the expected return and value the int expected afterwards; 555 is a sentinel showing
    // that a failed read leaves the int untouched.
    struct Case { const char* key; int ok; int value; };
    // Traced: "12abc" gives 12 from its leading digits; " -7" gives -7; "99999999999" does not fit
    // an int, so it fails and keeps 555; "2.5e1x" as an int stops at "." and gives 2; "+4" gives
    // 4.
    for (const Case& c : std::vector<Case>{{"Count", 1, 12}, {"Text", 0, 555}, {"Empty", 0, 555},
                                           {"Neg", 1, -7}, {"Huge", 0, 555}, {"Real", 1, 2},
                                           {"Plus", 1, 4}, {"Missing", 0, 555}}) {
        int v = 555;
        EXPECT_EQ(m.GetValue("N", c.key, v), c.ok) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    double d = -1;
    EXPECT_EQ(m.GetValue("N", "Real", d), 1);
    EXPECT_DOUBLE_EQ(d, 25.0);
    // The comma ends the number, so "3,75" reads as 3.0, while "2.5e1x" read as a double keeps its
    // exponent and gives 25.
    EXPECT_EQ(m.GetValue("N", "Comma", d), 1);
    EXPECT_DOUBLE_EQ(d, 3.0);
    d = -1;
    // A value with no leading number returns 0 and leaves d at -1.
    EXPECT_EQ(m.GetValue("N", "Text", d), 0);
    EXPECT_EQ(d, -1);
    float f = -1;
    EXPECT_EQ(m.GetValue("N", "Count", f), 1);
    EXPECT_FLOAT_EQ(f, 12.0f);
    f = -1;
    EXPECT_EQ(m.GetValue("N", "Empty", f), 0);
    EXPECT_EQ(f, -1);
}

TEST(MyKeyvaQuery, NumbersUseThePointWhateverTheLocale)
{
    // Tried in order; set keeps the first locale that setlocale accepts.
    const char* names[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.CP1251"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_NUMERIC, n))) break;
    if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
    // An empty path gives a model that lives only in memory.
    CMyKeyva m("");
    // Written and read back while a comma locale is active; getting 2.5 shows neither direction
    // used the locale's separator.
    m.SetValue("S", "D", 2.5);
    double d = 0;
    EXPECT_EQ(m.GetValue("S", "D", d), 1);
    // The C locale is restored before the raw text is read and before later tests run; the stored
    // "2.500000" has a point even though it was written under the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string v;
    m.GetValue("S", "D", v);
    EXPECT_EQ(v, "2.500000");
    EXPECT_DOUBLE_EQ(d, 2.5);
}

TEST(MyKeyvaChange, SetValueReplacesOrAppends)
{
    CMyKeyva m("");
    m.SetValue("Old", "a", "1"s);
    // Double and float values are stored with six decimals, "2.500000" and "0.100000", as the dump
    // below shows.
    m.SetValue("New", "K", 2.5);
    m.SetValue("New", "F", 0.1f);
    m.SetValue("New", "I", -42);
    m.SetValue("Old", "b", "2"s);       // the section exists: appended to it
    // Brackets in a value have no meaning; only a key name can carry an index.
    m.SetValue("Old", "a", "Item[3]"s);  // replaced in place
    EXPECT_EQ(Dump(m), "[Old]{a=Item[3]}{b=2}\n[New]{K=2.500000}{F=0.100000}{I=-42}\n");

    // A name that becomes indexed gets its index.
    m.SetValue("Old", "Item[7]", "x"s);
    // The new key is appended to [Old] and parses its index as CMyKeyvaKey's constructor does.
    EXPECT_EQ(m.sections->front().keys->back().index, 7);
}

TEST(MyKeyvaChange, DeletingKeysAndSections)
{
    zent_test::TempDir dir;
    dir.write("t.ini", "[A]\nk=1\nj=2\nk=3\n[Head]\n[A]\nk=4\n[B]\nk=5\n");
    CMyKeyva m(dir.file("t.ini").c_str());
    // Both "k" keys go from the first [A] only; the later [A] keeps k=4.
    m.DeleteKey("A", "k");
    // A section without keys and a missing section leave the model unchanged, and neither call
    // fails.
    m.DeleteKey("Head", "k");
    m.DeleteKey("Missing", "k");
    EXPECT_EQ(Dump(m), "[A]{j=2}\n[Head]\n[A]{k=4}\n[B]{k=5}\n");
    // Only the first section named A is removed, as the remaining [A]{k=4} shows.
    m.DeleteSection("A");
    EXPECT_EQ(Dump(m), "[Head]\n[A]{k=4}\n[B]{k=5}\n");
    m.DeleteAll();
    EXPECT_EQ(m.IsEmpty(), 1);
    // DeleteAll clears every section but keeps the path for a later Save.
    EXPECT_EQ(m.path, dir.file("t.ini"));
}

TEST(MyKeyvaArrays, RepeatedKeys)
{
    CMyKeyva m("");
    int n = -1;
    // In an empty model the size call returns 0 and still sets n to 0.
    EXPECT_EQ(m.GetArraySize("S", "Item", n), 0);
    EXPECT_EQ(n, 0);
    std::vector<std::string> abc = {"a", "b", "c"};
    // Each element becomes its own "Item" key in order; false replaces any earlier ones.
    m.SetArray("S", "Item", abc, false);
    m.SetValue("S", "Other", "o"s);
    EXPECT_EQ(m.GetArraySize("S", "Item", n), 1);
    EXPECT_EQ(n, 3);
    // got starts with a stale element to show GetArray replaces the vector's contents instead of
    // appending.
    std::vector<std::string> got = {"old"};
    EXPECT_EQ(m.GetArray("S", "Item", got), 1);
    EXPECT_EQ(got, abc);
    // The pointer form writes into caller storage, which must hold as many strings as GetArraySize
    // reported.
    std::string raw[3];
    EXPECT_EQ(m.GetArray("S", "Item", raw), 1);
    EXPECT_EQ(raw[2], "c");

    // true appends after the existing elements, giving four.
    m.SetArray("S", "Item", std::vector<std::string>{"x"}, true);
    m.GetArray("S", "Item", got);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "x"}));
    m.SetArray("S", "Item", std::vector<std::string>{"y", "z"}, false);
    m.GetArray("S", "Item", got);
    EXPECT_EQ(got, (std::vector<std::string>{"y", "z"}));

    // A section whose keys are all gone still answers, with 0 elements; one
    // that never had a key does not.
    m.DeleteKey("S", "Item");
    m.DeleteKey("S", "Other");
    // S still exists with an emptied key list, so the call returns 1 with n = 0.
    EXPECT_EQ(m.GetArraySize("S", "Item", n), 1);
    EXPECT_EQ(n, 0);
    // A count of 0 with a null pointer only creates [T].
    m.SetArray("T", "Item", 0, nullptr);  // creates the section, adds nothing
    EXPECT_EQ(m.GetArraySize("T", "Item", n), 0);
    EXPECT_EQ(Dump(m), "[S]\n[T]\n");
}

TEST(MyKeyvaArrays, IndexFromTheName)
{
    struct Case { const char* name; int index; };
    // The cases show the index is read from the bracket ending the name: leading blanks and a plus
    // sign are skipped, digits stop at the first other character, and only 0 through 16383 are
    // kept. "Item[3" and "[0]x" do not end in "]", "Item[]" has no digits and "Item[99999999999]"
    // overflows, so each gives -1.
    for (const Case& c : std::vector<Case>{{"Item[3]", 3}, {"Item[ 3]", 3}, {"Item[3x]", 3},
                                           {"Item[+2]", 2}, {"Item[16383]", 16383},
                                           {"Item[-1]", -1}, {"Item[16384]", -1}, {"Item[]", -1},
                                           {"[0]x", -1}, {"Item[3", -1}, {"Item", -1},
                                           {"Item[99999999999]", -1}, {"a]b[5]", 5}}) {
        CMyKeyvaKey k(c.name, "");
        EXPECT_EQ(k.index, c.index) << c.name;
    }
}

TEST(MyKeyvaArrays, IndexedKeys)
{
    zent_test::TempDir dir;
    // "Items[9]" has another base name and "Item[x]" has no index, so neither counts as an element
    // of Item.
    dir.write("t.ini", "[S]\nItem[2]=c\nItems[9]=no\nItem[x]=no\nItem[0]=a\nItem[0]=a2\n");
    CMyKeyva m(dir.file("t.ini").c_str());
    int n = -1;
    EXPECT_EQ(m.GetIndexArraySize("S", "Item", n), 1);
    // The size is the highest index plus one, 2 + 1 = 3, not the count of matching keys.
    EXPECT_EQ(n, 3);
    // A slot with no key of its own keeps the caller's string.
    std::vector<std::string> out(3, "keep");
    EXPECT_EQ(m.GetIndexArray("S", "Item", out.data()), 1);
    EXPECT_EQ(out, (std::vector<std::string>{"a2", "keep", "c"}));  // a later duplicate wins

    CMyKeyva w("");
    const std::string values[] = {"a", "b", "c"};
    w.SetIndexArray("S", "Item", 3, values);
    EXPECT_EQ(Dump(w), "[S]{Item[0]=a}{Item[1]=b}{Item[2]=c}\n");
    // Deleting the middle key leaves a gap; Item[2] still makes the size 3.
    w.DeleteKey("S", "Item[1]");
    EXPECT_EQ(w.GetIndexArraySize("S", "Item", n), 1);
    EXPECT_EQ(n, 3);
    std::vector<std::string> gap(3, "mine");
    w.GetIndexArray("S", "Item", gap.data());
    EXPECT_EQ(gap, (std::vector<std::string>{"a", "mine", "c"}));
    // Writing fewer elements leaves the higher ones.
    const std::string one[] = {"z"};
    w.SetIndexArray("S", "Item", 1, one);
    EXPECT_EQ(Dump(w), "[S]{Item[0]=z}{Item[2]=c}\n");

    // Only keys with the base name Item and a valid index go; Items[9] and Item[x] stay.
    m.DeleteIndexArray("S", "Item");
    EXPECT_EQ(Dump(m), "[S]{Items[9]=no}{Item[x]=no}\n");
}

TEST(MyKeyvaSave, WritesEverySectionWithCrLfAndAnEmptyLineAfterIt)
{
    zent_test::TempDir dir;
    // The file does not exist yet, so the model starts empty.
    CMyKeyva m(dir.file("t.ini").c_str());
    // The name is written with its blanks, giving "Name = =Value"; a reload splits at the first
    // "=" into "Name " and " =Value", which Dump renders the same way, so the comparison below
    // holds.
    m.SetValue("Main", "Name = ", "Value"s);
    m.SetArray("Main", "k", std::vector<std::string>{"1"}, true);
    // An empty section name is saved as "[]".
    m.SetValue("", "x", "y"s);
    ASSERT_EQ(m.Save(), 1);
    const std::string expected = "[Main]\r\nName = =Value\r\nk=1\r\n\r\n[]\r\nx=y\r\n\r\n";
    EXPECT_EQ(dir.read("t.ini"), expected);

    // An explicit target leaves the stored path alone; the saved text loads
    // back to the same model.
    ASSERT_EQ(m.Save(dir.file("copy.ini").c_str()), 1);
    EXPECT_EQ(m.path, dir.file("t.ini"));
    CMyKeyva again(dir.file("copy.ini").c_str());
    EXPECT_EQ(Dump(again), Dump(m));

    // Nothing is left behind beside the target, and a target in a missing
    // folder fails without creating anything.
    EXPECT_EQ(m.Save(dir.file("no/such/folder.ini").c_str()), 0);
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // Only t.ini and copy.ini remain: no temporary or partial file stays beside either target.
    EXPECT_EQ(files, 2u);
}

TEST(MyKeyvaSave, ReplacesTheFileBehindALinkAndKeepsItsPermissions)
{
    zent_test::TempDir dir;
    dir.write("real.ini", "[S]\nk=v\n");
    ::chmod(dir.file("real.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
    CMyKeyva m(dir.file("link.ini").c_str());
    m.SetValue("S", "k", "w"s);
    ASSERT_EQ(m.Save(), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
    // The file behind the link gets the new value, and its LF ends are kept.
    EXPECT_EQ(dir.read("real.ini"), "[S]\nk=w\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("real.ini").c_str(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(MyKeyvaSect, CopiesOwnTheirKeys)
{
    CMyKeyvaSect a("A");
    a.AddValue("k", "1");
    CMyKeyvaSect b(a);
    b.AddValue("j", "2");
    CMyKeyvaSect c;
    c = a;
    // Changing a after both copies were made shows b and c each hold their own key list.
    a.keys->front().value = "changed";
    ASSERT_TRUE(b.keys && c.keys);
    // b has the copied k plus its own j, while a still has one key.
    EXPECT_EQ(b.keys->size(), 2u);
    EXPECT_EQ(c.keys->front().value, "1");
    EXPECT_EQ(a.keys->size(), 1u);
    // A default section has an empty name and flags 0.
    EXPECT_EQ(CMyKeyvaSect().name, "");
    EXPECT_EQ(CMyKeyvaSect().flags, 0);
}

// A person's settings file keeps what the program does not read or change:
// comments, blank lines, lines before the first section and lines without
// "=" stay in place, and only a changed line is written anew.
TEST(MyKeyvaSave, KeepsWhatAPersonWroteAndRewritesOnlyWhatChanged)
{
    struct Case {
        const char* what;
        std::string before;  // the file
        std::function<void(CMyKeyva&)> change;
        std::string after;  // the file after the change and a save
    };
    // The text holds a byte order mark, a note before the first header, a CR LF line among LF
    // lines, a key with blanks around "=", lines without "=" and no final line end.
    const std::string text =
        "\xef\xbb\xbf; Настройки комплекса\n"
        "заметка без знака равенства\n"
        "\n"
        "[Directories]\n"
        "; где лежит программа\n"
        "Zent=/opt/zent/\r\n"
        "  Help = /opt/zent/HELP  \n"
        "строка без равенства\n"
        "\n"
        "[Draw]\n"
        "FontName=PT Sans\n"
        "; конец";
    const std::vector<Case> cases{
        {"nothing changed", text, [](CMyKeyva&) {}, text},
        {"a value changed in place",
         text, [](CMyKeyva& m) { m.SetValue("Directories", "Zent", "/usr/lib/zent10/"s); },
         "\xef\xbb\xbf; Настройки комплекса\nзаметка без знака равенства\n\n[Directories]\n; где лежит программа\n"
         "Zent=/usr/lib/zent10/\r\n  Help = /opt/zent/HELP  \nстрока без равенства\n\n[Draw]\nFontName=PT Sans\n"
         "; конец"},
        {"a key added after the section's last key, before its trailing lines",
         text, [](CMyKeyva& m) { m.SetValue("Directories", "Temp", "/tmp/"s); },
         "\xef\xbb\xbf; Настройки комплекса\nзаметка без знака равенства\n\n[Directories]\n; где лежит программа\n"
         "Zent=/opt/zent/\r\n  Help = /opt/zent/HELP  \nTemp=/tmp/\nстрока без равенства\n\n[Draw]\n"
         "FontName=PT Sans\n; конец"},
        {"a section added at the end, after a last line without a line end",
         text, [](CMyKeyva& m) { m.SetValue("Новый", "k", "v"s); },
         text + "\n[Новый]\nk=v\n\n"},
        {"a key deleted with its comment",
         text, [](CMyKeyva& m) { m.DeleteKey("Directories", "Zent"); },
         "\xef\xbb\xbf; Настройки комплекса\nзаметка без знака равенства\n\n[Directories]\n"
         "  Help = /opt/zent/HELP  \nстрока без равенства\n\n[Draw]\nFontName=PT Sans\n; конец"},
        {"keys before the first section stay where they are",
         "orphan=1\n[S]\nk=v\n", [](CMyKeyva& m) { m.SetValue("S", "k", "w"s); }, "orphan=1\n[S]\nk=w\n"},
    };
    // SCOPED_TRACE adds the case's label to every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir dir;
        dir.write("t.ini", c.before);
        CMyKeyva m(dir.file("t.ini").c_str());
        c.change(m);
        // LastError explains a failed Save in the test output.
        ASSERT_EQ(m.Save(), 1) << m.LastError();
        EXPECT_EQ(dir.read("t.ini"), c.after);
    }
}

// A file saved by Notepad begins with a byte order mark: it stays the file's
// first bytes, and a program that changed nothing leaves the file as it is.
// New and changed lines end as the file's lines do: a file with LF ends
// stays one (a tool reading "k=2" must not get "2\r").
TEST(MyKeyvaSave, KeepsTheByteOrderMarkAndTheFilesOwnLineEnds)
{
    struct Case {
        const char* what;
        std::string before;
        std::function<void(CMyKeyva&)> change;
        std::string after;
    };
    const std::vector<Case> cases{
        {"a mark, nothing changed", "\xef\xbb\xbf[Directories]\r\nZent=C:\\ZENT\\\r\n", [](CMyKeyva&) {},
         "\xef\xbb\xbf[Directories]\r\nZent=C:\\ZENT\\\r\n"},
        {"a mark, a key added", "\xef\xbb\xbf[S]\nk=1\n", [](CMyKeyva& m) { m.SetValue("S", "j", "2"s); },
         "\xef\xbb\xbf[S]\nk=1\nj=2\n"},
        {"LF ends, a value changed and a section added", "[S]\nk=1\n",
         [](CMyKeyva& m) {
             m.SetValue("S", "k", "2"s);
             m.SetValue("T", "x", "y"s);
         },
         "[S]\nk=2\n[T]\nx=y\n\n"},
        {"CR LF ends, a value changed and a key added", "[S]\r\nk=1\r\n",
         [](CMyKeyva& m) {
             m.SetValue("S", "k", "2"s);
             m.SetValue("S", "j", "3"s);
         },
         "[S]\r\nk=2\r\nj=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zent_test::TempDir dir;
        dir.write("Zent10.ini", c.before);
        // The inode is recorded so that a rewrite can be told from a file left alone.
        struct stat before {};
        ASSERT_EQ(::stat(dir.file("Zent10.ini").c_str(), &before), 0);
        CMyKeyva m(dir.file("Zent10.ini").c_str());
        c.change(m);
        ASSERT_EQ(m.Save(), 1) << m.LastError();
        EXPECT_EQ(dir.read("Zent10.ini"), c.after);
        struct stat after {};
        ASSERT_EQ(::stat(dir.file("Zent10.ini").c_str(), &after), 0);
        // The inode is compared only in cases whose text must come out unchanged.
        if (c.before == c.after) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten although nothing changed";
        }
    }
}

TEST(MyKeyvaSave, AProgramThatChangedNothingWritesNothing)
{
    zent_test::TempDir dir;
    dir.write("t.ini", "; mine\n[S]\nk=v\n");
    struct stat before {};
    ASSERT_EQ(::stat(dir.file("t.ini").c_str(), &before), 0);
    CMyKeyva m(dir.file("t.ini").c_str());
    // Setting the value the key already holds counts as no change, so Save has nothing to write.
    m.SetValue("S", "k", "v"s);  // the value it already has
    ASSERT_EQ(m.Save(), 1);
    struct stat after {};
    ASSERT_EQ(::stat(dir.file("t.ini").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // not replaced by a new file
}

// What stands in the settings file's place decides what Save may do: a
// read-only file, a pipe, a device or a link to one are never replaced, and
// none of them blocks the reader.
TEST(MyKeyvaSave, ReadOnlyFilesPipesAndDevicesAreNeverReplaced)
{
    zent_test::TempDir dir;
    dir.write("ro.ini", "; mine\n[S]\nk=v\n");
    ::chmod(dir.file("ro.ini").c_str(), 0444);
    CMyKeyva ro(dir.file("ro.ini").c_str());
    ASSERT_EQ(ro.Save(), 1);  // unchanged: nothing to write
    ro.SetValue("S", "k", "w"s);
    // Once there is a change, Save on a read-only file fails, LastError must contain the expected
    // phrase, and the file keeps its old text.
    EXPECT_EQ(ro.Save(), 0);
    EXPECT_NE(ro.LastError().find("только для чтения"), std::string::npos) << ro.LastError();
    EXPECT_EQ(dir.read("ro.ini"), "; mine\n[S]\nk=v\n");

    // The pipe has no writer, so loading must not wait for input.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ini").c_str(), 0644), 0);
    CMyKeyva fifo(dir.file("fifo.ini").c_str());  // returns at once: nobody writes the pipe
    EXPECT_EQ(fifo.IsEmpty(), 1);
    fifo.SetValue("S", "k", "v"s);
    // Save refuses anything that is not a regular file and says so in LastError.
    EXPECT_EQ(fifo.Save(), 0);
    EXPECT_NE(fifo.LastError().find("не обычный файл"), std::string::npos) << fifo.LastError();

    // A link to a device (a private null device made here when run as the
    // superuser, the pipe otherwise) keeps its device.
    std::string device = dir.file("fifo.ini");
    if (::geteuid() == 0 && ::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        device = dir.file("null");
    std::filesystem::create_symlink(device, dir.file("link.ini"));
    CMyKeyva link(dir.file("link.ini").c_str());
    link.SetValue("S", "k", "v"s);
    EXPECT_EQ(link.Save(), 0);
    struct stat st {};
    // lstat looks at the device itself rather than following a link, and it must still not be a
    // regular file.
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    // The link itself is still a link and was not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
}
