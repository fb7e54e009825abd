#include "keyva/MyKeyva.h"

#include "platform/cnumber.h"
#include "platform/codepage.h"
#include "platform/safereplace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kMaxIndex = 0x3FFF;

const char* Safe(const char* s) { return s ? s : ""; }

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Reads a leading decimal integer as "%d" does: blanks, an optional sign, at
// least one digit; what follows is ignored. Numbers outside the int range do
// not read (the classic scanf leaves them undefined).
bool ReadInt(std::string_view s, int& out)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::size_t firstDigit = i;
    long long v = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (!overflow) {
            v = v * 10 + (s[i] - '0');
            if (v > static_cast<long long>(INT_MAX) + 1) overflow = true;
        }
    }
    if (i == firstDigit || overflow) return false;
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads a leading floating-point number as "%lf" does, always with "." as
// the decimal point (a GUI process runs in the user's locale).
bool ReadDouble(const std::string& s, double& out)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    const double v = platform::StrtodC(begin, &end);
    if (end == begin) return false;
    out = v;
    return true;
}

// "%lf" / "%f": fixed notation with six decimals, "." as the point.
std::string FormatFixed(double v)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buf, r.ptr);
}

// Does name begin with K followed by "["?
bool IsIndexedNameOf(const std::string& name, std::string_view K)
{
    return name.size() > K.size() && name.compare(0, K.size(), K) == 0 && name[K.size()] == '[';
}

} // namespace

// ---------------------------------------------------------------- CMyKeyvaKey

CMyKeyvaKey::CMyKeyvaKey() : index(-1) {}

CMyKeyvaKey::CMyKeyvaKey(const char* keyName, const char* keyValue)
    : name(Safe(keyName)), value(Safe(keyValue)), index(-1)
{
    SetIndex();
}

void CMyKeyvaKey::SetIndex()
{
    index = -1;
    std::size_t a = name.find('[');
    if (a == std::string::npos || a == 0) return;
    std::size_t b = name.find(']', a + 1);
    if (b == std::string::npos) return;
    int v = 0;
    if (ReadInt(std::string_view(name).substr(a + 1, b - a - 1), v) && v >= 0 && v <= kMaxIndex)
        index = v;
}

// --------------------------------------------------------------- CMyKeyvaSect

CMyKeyvaSect::CMyKeyvaSect(const char* sectName) : name(Safe(sectName)), flags(0) {}

CMyKeyvaSect::CMyKeyvaSect(const CMyKeyvaSect& other)
    : name(other.name),
      keys(other.keys ? std::make_unique<std::vector<CMyKeyvaKey>>(*other.keys) : nullptr),
      flags(other.flags),
      before(other.before),
      line(other.line),
      readName(other.readName),
      after(other.after),
      read(other.read)
{
}

CMyKeyvaSect& CMyKeyvaSect::operator=(const CMyKeyvaSect& other)
{
    if (this != &other) *this = CMyKeyvaSect(other);
    return *this;
}

int CMyKeyvaSect::AddValue(const char* keyName, const char* keyValue)
{
    return AddValue(std::string(Safe(keyName)), std::string(Safe(keyValue)));
}

int CMyKeyvaSect::AddValue(const std::string& keyName, const std::string& keyValue)
{
    if (!keys) keys = std::make_unique<std::vector<CMyKeyvaKey>>();
    CMyKeyvaKey& k = keys->emplace_back();
    k.name = keyName;
    k.value = keyValue;
    k.SetIndex();
    return 1;
}

// ------------------------------------------------------------------- CMyKeyva

CMyKeyva::CMyKeyva(const char* filePath)
    : path(Safe(filePath)), sections(std::make_unique<std::vector<CMyKeyvaSect>>())
{
    Load();
}

CMyKeyva::~CMyKeyva() = default;

void CMyKeyva::Load()
{
    if (path.empty()) return;
    // Only a regular file is a settings file: a folder, a pipe or a device
    // (which may never end, or never answer) gives an empty model. The file
    // is read whole: a line is taken whole however long it is (a long value
    // cut into pieces would turn its tail into a made-up key and lose data at
    // the next save); bytes are taken as they are, NUL included.
    std::string data, error;
    if (!platform::ReadRegularFile(path, data, error)) return;

    // Lines the model does not read wait here until the next element (a
    // key, a section header) or the end of the file takes them.
    std::string pending;
    CMyKeyvaSect* current = nullptr;
    auto handle = [&](std::string_view raw, std::string_view text) {
        std::string_view line = Trim(text);
        if (line.size() >= 2 && line[0] == '[') {
            std::size_t close = line.find(']', 1);
            if (close != std::string_view::npos) {
                if (current) current->after = std::move(pending);
                else preamble += pending;
                pending.clear();
                sections->emplace_back();
                current = &sections->back();
                current->name.assign(line.substr(1, close - 1));
                current->readName = current->name;
                current->line.assign(raw);
                current->read = true;
                return;
            }
        }
        // A comment, an unclosed header, a line without "=" or before the
        // first section: kept, not read.
        const bool readable = line.size() >= 2 && line[0] != ';' && line[0] != '[';
        const std::size_t eq = readable ? line.find('=') : std::string_view::npos;
        if (eq == std::string_view::npos || eq == 0 || !current) {
            pending.append(raw);
            return;
        }
        current->AddValue(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        CMyKeyvaKey& k = current->keys->back();
        k.before = std::move(pending);
        pending.clear();
        k.line.assign(raw);
        k.readName = k.name;
        k.readValue = k.value;
    };

    // The suite writes its files in UTF-8; the old system wrote them in
    // cp1251. Each line that is not valid UTF-8 is taken as cp1251 and
    // converted, so old files and files with both kinds of lines (an old
    // file whose paths a newer program wrote) read correctly. A line keeps
    // its own bytes for writing back.
    std::string_view text(data);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // a byte order mark
        preamble.assign(text.substr(0, 3));
        text.remove_prefix(3);
    }
    std::string converted;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view raw = text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
        text.remove_prefix(raw.size());
        std::string_view line = raw;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (platform::IsValidUtf8(line)) {
            handle(raw, line);
        } else {
            converted = platform::AnsiToUtf8(line);
            handle(raw, converted);
        }
    }
    if (current) current->after = std::move(pending);
    else preamble += pending;
}

int CMyKeyva::IsEmpty() const { return sections->empty() ? 1 : 0; }

int CMyKeyva::FindSection(const char* S, CMyKeyvaSect*& out)
{
    out = nullptr;
    std::string_view name(Safe(S));
    for (CMyKeyvaSect& s : *sections) {
        if (s.name == name) {
            out = &s;
            return 1;
        }
    }
    return 0;
}

int CMyKeyva::Find(const char* S, const char* K, CMyKeyvaSect*& sect, CMyKeyvaKey*& key)
{
    key = nullptr;
    if (!FindSection(S, sect) || !sect->keys) return 0;
    std::string_view name(Safe(K));
    for (CMyKeyvaKey& k : *sect->keys) {
        if (k.name == name) {
            key = &k;
            return 1;
        }
    }
    return 0;
}

int CMyKeyva::GetValue(const char* S, const char* K, std::string& out)
{
    out.clear();
    CMyKeyvaSect* s;
    CMyKeyvaKey* k;
    if (!Find(S, K, s, k)) return 0;
    out = k->value;
    return 1;
}

int CMyKeyva::GetValue(const char* S, const char* K, double& out)
{
    CMyKeyvaSect* s;
    CMyKeyvaKey* k;
    if (!Find(S, K, s, k)) return 0;
    return ReadDouble(k->value, out) ? 1 : 0;
}

int CMyKeyva::GetValue(const char* S, const char* K, float& out)
{
    double d = 0;
    if (!GetValue(S, K, d)) return 0;
    out = static_cast<float>(d);
    return 1;
}

int CMyKeyva::GetValue(const char* S, const char* K, int& out)
{
    CMyKeyvaSect* s;
    CMyKeyvaKey* k;
    if (!Find(S, K, s, k)) return 0;
    // Like "%d", the read stops at the first NUL of the value.
    return ReadInt(std::string_view(k->value.c_str()), out) ? 1 : 0;
}

int CMyKeyva::SetValue(const char* S, const char* K, const std::string& v)
{
    CMyKeyvaSect* s;
    CMyKeyvaKey* k;
    if (Find(S, K, s, k)) {
        k->value = v;
        k->SetIndex();
        return 1;
    }
    if (!s) {
        sections->emplace_back(Safe(S));
        s = &sections->back();
    }
    s->AddValue(std::string(Safe(K)), v);
    return 1;
}

int CMyKeyva::SetValue(const char* S, const char* K, const char* v)
{
    return SetValue(S, K, std::string(Safe(v)));
}

int CMyKeyva::SetValue(const char* S, const char* K, const double& v)
{
    return SetValue(S, K, FormatFixed(v));
}

int CMyKeyva::SetValue(const char* S, const char* K, const float& v)
{
    return SetValue(S, K, FormatFixed(static_cast<double>(v)));
}

int CMyKeyva::SetValue(const char* S, const char* K, const int& v)
{
    return SetValue(S, K, std::to_string(v));
}

void CMyKeyva::DeleteKey(const char* S, const char* K)
{
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return;
    std::string_view name(Safe(K));
    std::erase_if(*s->keys, [&](const CMyKeyvaKey& k) { return k.name == name; });
}

void CMyKeyva::DeleteSection(const char* S)
{
    std::string_view name(Safe(S));
    auto it = std::find_if(sections->begin(), sections->end(),
                           [&](const CMyKeyvaSect& s) { return s.name == name; });
    if (it != sections->end()) sections->erase(it);
}

void CMyKeyva::DeleteAll() { sections->clear(); }

int CMyKeyva::GetArraySize(const char* S, const char* K, int& n)
{
    n = 0;
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return 0;
    std::string_view name(Safe(K));
    for (const CMyKeyvaKey& k : *s->keys)
        if (k.name == name) ++n;
    return 1;
}

int CMyKeyva::GetArray(const char* S, const char* K, std::string* out)
{
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return 0;
    std::string_view name(Safe(K));
    for (const CMyKeyvaKey& k : *s->keys)
        if (k.name == name) *out++ = k.value;
    return 1;
}

int CMyKeyva::GetArray(const char* S, const char* K, std::vector<std::string>& out)
{
    out.clear();
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return 0;
    std::string_view name(Safe(K));
    for (const CMyKeyvaKey& k : *s->keys)
        if (k.name == name) out.push_back(k.value);
    return 1;
}

int CMyKeyva::SetArray(const char* S, const char* K, int n, const std::string* values)
{
    CMyKeyvaSect* s;
    if (!FindSection(S, s)) {
        sections->emplace_back(Safe(S));
        s = &sections->back();
    }
    std::string name(Safe(K));
    for (int i = 0; i < n; ++i) s->AddValue(name, values[i]);
    return 1;
}

int CMyKeyva::SetArray(const char* S, const char* K, const std::vector<std::string>& values, bool append)
{
    if (!append) DeleteKey(S, K);
    return SetArray(S, K, static_cast<int>(values.size()), values.data());
}

int CMyKeyva::GetIndexArraySize(const char* S, const char* K, int& n)
{
    n = 0;
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return 0;
    std::string_view name(Safe(K));
    for (const CMyKeyvaKey& k : *s->keys)
        if (k.index >= 0 && IsIndexedNameOf(k.name, name)) n = std::max(n, k.index + 1);
    return 1;
}

int CMyKeyva::GetIndexArray(const char* S, const char* K, std::string* out)
{
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return 0;
    std::string_view name(Safe(K));
    for (const CMyKeyvaKey& k : *s->keys)
        if (k.index >= 0 && IsIndexedNameOf(k.name, name)) out[k.index] = k.value;
    return 1;
}

int CMyKeyva::SetIndexArray(const char* S, const char* K, int n, const std::string* values)
{
    std::string base(Safe(K));
    for (int i = 0; i < n; ++i) {
        std::string name = base + "[" + std::to_string(i) + "]";
        SetValue(S, name.c_str(), values[i]);
    }
    return 1;
}

void CMyKeyva::DeleteIndexArray(const char* S, const char* K)
{
    CMyKeyvaSect* s;
    if (!FindSection(S, s) || !s->keys) return;
    std::string_view name(Safe(K));
    std::erase_if(*s->keys, [&](const CMyKeyvaKey& k) {
        std::size_t a = k.name.find('[');
        return a != std::string::npos && a >= 1 && k.index >= 0 &&
               std::string_view(k.name).substr(0, a) == name;
    });
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The line end of the first line of `chunk` that has one: "\r\n", "\n", or
// "" when it holds no line end.
std::string_view LineEndIn(const std::string& chunk)
{
    const std::size_t lf = chunk.find('\n');
    if (lf == std::string::npos) return {};
    return lf > 0 && chunk[lf - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

}  // namespace

// The file's own line end (that of its first line), so that the lines the
// program adds match the others; CR LF for a new file.
static std::string_view FileLineEnd(const std::string& preamble, const std::vector<CMyKeyvaSect>& sections)
{
    std::string_view end = LineEndIn(preamble);
    for (const CMyKeyvaSect& s : sections) {
        if (!end.empty() || !s.read) break;
        for (const std::string* chunk : {&s.before, &s.line}) {
            if (end.empty()) end = LineEndIn(*chunk);
        }
        if (s.keys) {
            for (const CMyKeyvaKey& k : *s.keys) {
                if (!end.empty()) break;
                for (const std::string* chunk : {&k.before, &k.line}) {
                    if (end.empty()) end = LineEndIn(*chunk);
                }
            }
        }
        if (end.empty()) end = LineEndIn(s.after);
    }
    return end.empty() ? std::string_view("\r\n") : end;
}

std::string CMyKeyva::Text() const
{
    const std::string eol(FileLineEnd(preamble, *sections));
    std::string out;
    bool needEnd = false;  // the last line put has no line end (the file's last line)
    auto put = [&](const std::string& chunk) {
        if (chunk.empty()) return;
        if (needEnd) out.append(eol);
        out.append(chunk);
        needEnd = chunk.back() != '\n';
    };
    // A byte order mark is no line: what follows it stays on its line.
    std::string rest = preamble;
    if (std::string_view(rest).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        out.append(kByteOrderMark);
        rest.erase(0, kByteOrderMark.size());
    }
    put(rest);
    for (const CMyKeyvaSect& s : *sections) {
        put(s.before);
        // A changed line keeps its own line end; a new one takes the file's.
        auto endOf = [&](const std::string& line) {
            const std::string_view own = LineEndIn(line);
            return std::string(own.empty() ? std::string_view(eol) : own);
        };
        put(s.read && s.name == s.readName ? s.line : "[" + s.name + "]" + endOf(s.line));
        if (s.keys) {
            for (const CMyKeyvaKey& k : *s.keys) {
                put(k.before);
                const bool asRead = !k.line.empty() && k.name == k.readName && k.value == k.readValue;
                put(asRead ? k.line : k.name + "=" + k.value + endOf(k.line));
            }
        }
        put(s.read ? s.after : eol);
    }
    return out;
}

int CMyKeyva::Save(const char* targetPath) const
{
    lastError_.clear();
    std::string target = targetPath ? std::string(targetPath) : path;
    if (target.empty()) return 0;
    const std::string text = Text();
    // A program that changed nothing writes nothing (a read-only file or a
    // file on a read-only disk then costs nothing either).
    std::string current, error;
    bool missing = false;
    if (platform::ReadRegularFile(target, current, error, &missing) && current == text) return 1;
    if (!platform::ReplaceFileContents(target, text, lastError_)) return 0;
    return 1;
}
