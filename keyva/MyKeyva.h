#pragma once
// In-memory model of one INI-style settings file: CMyKeyva (the file),
// CMyKeyvaSect (a section) and CMyKeyvaKey (one "name=value" line).
//
// The file is read once by the constructor and written back only by Save.
// Everything is kept exactly as read: names are compared byte for byte and
// case-sensitively, duplicate sections and keys stay in file order, the text
// on either side of the first "=" is not trimmed. Strings are UTF-8: the
// suite writes its files in UTF-8, and a line of a file written by the old
// system in cp1251 (any line that is not valid UTF-8) is converted when it is
// read. Otherwise bytes are kept as they are (NUL included), and a line is
// read whole however long it is.
//
// What the model does not read is kept too, so that a person's file survives
// the program: comments, blank lines, lines before the first section and
// lines without "=" stay where they were, and a line the program did not
// change is written back byte for byte (its line end and code page
// included). Save writes nothing when the text would not change.
//
// Lookups by name find the first match in list order. Results typed int are
// 1 for success and 0 for failure. A null section or key name is taken as "".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMyKeyvaKey {
public:
    std::string name;   // text left of the first "=", as read
    std::string value;  // text right of the first "=", as read
    int32_t index;      // array index carried by the name ("Item[3]"), or -1
    // As read from the file (empty for a key the program added): the lines
    // before this one that are not keys (comments, blank lines), the line
    // itself with its line end, and the name and value it gave.
    std::string before, line, readName, readValue;

    CMyKeyvaKey();
    CMyKeyvaKey(const char* keyName, const char* keyValue);
    CMyKeyvaKey(const CMyKeyvaKey&) = default;
    CMyKeyvaKey& operator=(const CMyKeyvaKey&) = default;
    CMyKeyvaKey(CMyKeyvaKey&&) noexcept = default;
    CMyKeyvaKey& operator=(CMyKeyvaKey&&) noexcept = default;

    // Recomputes index from name: the number between the first "[" (not the
    // first character) and the next "]", when it reads as 0..16383; else -1.
    void SetIndex();
};

class CMyKeyvaSect {
public:
    std::string name;
    // Null until the first key is added. A section whose keys were all
    // deleted keeps an empty list (GetArraySize tells the two apart).
    std::unique_ptr<std::vector<CMyKeyvaKey>> keys;
    int16_t flags;  // set to 0 and copied with the section; nothing else uses it
    // As read from the file: the lines before the header that are not keys,
    // the header line with its line end and the name it gave, and the lines
    // after the section's last key up to the next header (empty, and a blank
    // line written after the section, for a section the program added).
    std::string before, line, readName, after;
    bool read = false;

    explicit CMyKeyvaSect(const char* sectName = "");
    // Copies own their keys: a copy never shares the key list with its source.
    CMyKeyvaSect(const CMyKeyvaSect& other);
    CMyKeyvaSect& operator=(const CMyKeyvaSect& other);
    CMyKeyvaSect(CMyKeyvaSect&&) noexcept = default;
    CMyKeyvaSect& operator=(CMyKeyvaSect&&) noexcept = default;

    // Appends keyName=keyValue (never replaces an existing key); always 1.
    int AddValue(const char* keyName, const char* keyValue);
    int AddValue(const std::string& keyName, const std::string& keyValue);
};

class CMyKeyva {
public:
    std::string path;  // as given to the constructor; the default target of Save
    std::unique_ptr<std::vector<CMyKeyvaSect>> sections;  // never null
    // The lines before the first section (a byte order mark, comments, lines
    // that belong to no section), kept as read.
    std::string preamble;

    // Loads the file; a missing or unreadable file, one that is not a regular
    // file (a folder, a device) or an empty path gives an empty model
    // that keeps the path, so that a later Save creates the file.
    explicit CMyKeyva(const char* filePath);
    ~CMyKeyva();  // does not save
    // One owner per model: copying is not offered.
    CMyKeyva(const CMyKeyva&) = delete;
    CMyKeyva& operator=(const CMyKeyva&) = delete;

    int IsEmpty() const;

    int GetValue(const char* S, const char* K, std::string& out);
    // Numbers are read as a leading decimal number ("12abc" gives 12); a value
    // that does not read leaves out unchanged and gives 0. The decimal point
    // is always "." whatever the process locale.
    int GetValue(const char* S, const char* K, double& out);
    int GetValue(const char* S, const char* K, float& out);
    int GetValue(const char* S, const char* K, int& out);

    int SetValue(const char* S, const char* K, const std::string& v);
    int SetValue(const char* S, const char* K, const char* v);
    int SetValue(const char* S, const char* K, const double& v);  // "2.500000"
    int SetValue(const char* S, const char* K, const float& v);   // "0.100000"
    int SetValue(const char* S, const char* K, const int& v);

    void DeleteKey(const char* S, const char* K);
    void DeleteSection(const char* S);
    void DeleteAll();

    // Repeated keys: "Item=a", "Item=b", ... in one section.
    int GetArraySize(const char* S, const char* K, int& n);
    int GetArray(const char* S, const char* K, std::string* out);  // out sized by GetArraySize
    int GetArray(const char* S, const char* K, std::vector<std::string>& out);
    int SetArray(const char* S, const char* K, int n, const std::string* values);
    int SetArray(const char* S, const char* K, const std::vector<std::string>& values, bool append);

    // Indexed keys: "Item[0]=a", "Item[1]=b", ... in any order.
    int GetIndexArraySize(const char* S, const char* K, int& n);
    int GetIndexArray(const char* S, const char* K, std::string* out);  // out sized by GetIndexArraySize
    int SetIndexArray(const char* S, const char* K, int n, const std::string* values);
    void DeleteIndexArray(const char* S, const char* K);

    // Writes every section with its keys to path, or to the stored path when
    // path is null: what was read as it was read, what the program changed
    // as "name=value" lines with the line end they had, what it added ending
    // as the file's lines end (its first line's end; CR LF for a new file),
    // an empty line after each added section. A byte order mark at the start
    // stays, on the first line. Nothing is written when the file already holds that
    // text. Otherwise the file is replaced as a whole (a temporary file
    // renamed over it): only a regular file, through a link only to a regular
    // file, never a read-only one. 0 when the target is empty or cannot be
    // written; LastError() then says why.
    int Save(const char* targetPath = nullptr) const;
    // The text Save writes.
    std::string Text() const;
    const std::string& LastError() const { return lastError_; }

private:
    int FindSection(const char* S, CMyKeyvaSect*& out);
    int Find(const char* S, const char* K, CMyKeyvaSect*& sect, CMyKeyvaKey*& key);
    void Load();
    mutable std::string lastError_;
};
