/*
 * Marks style files written by the converter and tells them apart from the user's, builds the
 * provenance sentence for a run and parses it back, and adds a <history> entry to a QGIS metadata
 * XML document through libxml2. A style is ours when it ends in a trailer holding its own
 * checksum, or when it equals one of the given unmarked texts. MetadataWithEntry parses the
 * document, optionally drops earlier entries of ours, and inserts one element carrying both the
 * sentence and exact attributes. SheetsAddedBefore reads those attributes back, or the older
 * text-only form, to report sheets already added. Process-wide state is a mutex-guarded iconv
 * descriptor and a one-time libxml2 parser initialisation.
 */
#include "converter/core/companions.h"

#include "converter/core/qmlstyle.h"
#include "converter/core/run.h"
#include "platform/safereplace.h"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace zent6 {

namespace {

// StyleOwnerOf looks for the last occurrence of this text, so the trailer must stay the final
// bytes of a style file.
constexpr const char* kMarkerStart = "<!-- Стиль записан конвертером ЗЕНТ 6; контрольная сумма ";
constexpr const char* kMarkerEnd = " -->\n";
// Every history entry of ours starts so.
constexpr const char* kEntryStart = "Конвертер ЗЕНТ 6 → Shape: ";

// Each byte is XORed in and then multiplied, so any change to the style bytes before the trailer
// changes the hex digits stored in it.
std::uint64_t Checksum(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Hex(std::uint64_t v)
{
    // The format always gives 16 zero-padded digits, plus the terminating NUL, so 20 bytes are
    // enough and the trailer has a fixed width.
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// The text between `open` and `close` after `from` in `s`; false when absent.
bool Between(const std::string& s, const std::string& open, const std::string& close, std::string& out,
             size_t& from)
{
    const size_t a = s.find(open, from);
    if (a == std::string::npos) return false;
    const size_t b = s.find(close, a + open.size());
    if (b == std::string::npos) return false;
    out = s.substr(a + open.size(), b - a - open.size());
    from = b;  // the closing text may open the next part
    return true;
}

}  // namespace

// ---------------------------------------------------------------- styles

std::string MarkedStyle(const std::string& style)
{
    // The checksum covers exactly `style`, which is what StyleOwnerOf recomputes over the bytes
    // before the trailer.
    return style + kMarkerStart + Hex(Checksum(style)) + kMarkerEnd;
}

// Reads at most 16u << 20 bytes (16 MiB). The result is Ours when the last trailer matches the
// recomputed checksum and runs to the end of the file, or when the whole file equals one of
// `unmarked`; any other readable file, including our style edited by hand, is Users.
StyleOwner StyleOwnerOf(const std::string& path, const std::vector<std::string>& unmarked)
{
    std::string bytes, error;
    bool missing = false;
    // Only a missing file is None; every other read failure counts as the user's.
    if (!platform::ReadRegularFile(path, bytes, error, &missing, 16u << 20)) {
        return missing ? StyleOwner::None : StyleOwner::Users;  // a folder or pipe is nobody's style of ours
    }
    // rfind takes the last trailer, so trailer text that occurs earlier in the style is treated as
    // ordinary style content covered by the checksum.
    const size_t marker = bytes.rfind(kMarkerStart);
    if (marker != std::string::npos) {
        const std::string expected = kMarkerStart + Hex(Checksum(bytes.substr(0, marker))) + kMarkerEnd;
        // The comparison runs from the trailer to the end of the file, so even one byte after the
        // trailer makes the file Users.
        if (bytes.compare(marker, std::string::npos, expected) == 0) return StyleOwner::Ours;
    }
    for (const std::string& old : unmarked)
        if (bytes == old) return StyleOwner::Ours;
    return StyleOwner::Users;
}

std::string UserStyleKeptText(const std::string& path)
{
    return "Стиль " + path + " не записан: рядом лежит стиль пользователя.";
}

// ------------------------------------------------------------ provenance

namespace {

// The attributes of a history entry of ours that the append guard reads
// back exactly (QGIS keeps the element's text and ignores them).
constexpr const char* kAttrWhen = "zent6-when";
constexpr const char* kAttrDatabase = "zent6-database";  // the folder's bytes, "%XX" for what XML cannot hold
constexpr const char* kAttrKvs = "zent6-kvs";
constexpr const char* kAttrSheets = "zent6-sheets";      // the sheets' indices, separated by blanks

// The length of the UTF-8 character at `i` and its code point, or 0 for a
// byte that starts no valid character.
std::size_t Utf8At(const std::string& s, std::size_t i, char32_t& cp)
{
    // Strict UTF-8: lead bytes 0xC0, 0xC1 and 0xF5 and above are rejected at once, and the later
    // check rejects overlong forms, surrogates and values above U+10FFFF. Example: "\xE0\x80\x80"
    // decodes to 0, which is below 0x800, so the result is 0.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    if (c < 0x80) { cp = c; return 1; }
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the string starts no valid character.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Characters XML 1.0 cannot hold, and controls that would garble a line.
bool Unfit(char32_t cp)
{
    // This covers tab and newline as well, since it takes every C0 control, DEL, the C1 range and
    // the two noncharacters U+FFFE and U+FFFF.
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF;
}

// One byte of cp1251 as UTF-8 (a name an old system wrote in its code page).
std::string Cp1251Byte(unsigned char byte)
{
    // One descriptor is shared by every call and thread, so the mutex serialises its use. It is
    // opened on the first call; if opening fails, every byte becomes "?".
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    static iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char* inp = in;
    char* outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return "?";
    std::string text(out, static_cast<std::size_t>(outp - out));
    char32_t cp = 0;
    // Only a conversion that yields exactly one valid, fit character is kept; an unconvertible
    // byte, or one that maps to a control, becomes "?".
    return text.empty() || Utf8At(text, 0, cp) != text.size() || Unfit(cp) ? std::string("?") : text;
}

}  // namespace

// Valid UTF-8 is copied as it is, unfit characters become '?', and each byte that starts no valid
// character is read as one cp1251 character. Example: "\xCF\xF0" is not valid UTF-8 because 0xF0
// is not a continuation byte, so both bytes go through Cp1251Byte one by one.
std::string MetadataText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8At(text, i, cp);
        if (n == 0) {
            out += Cp1251Byte(static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            if (Unfit(cp)) out += '?';
            else out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

// Reversible text form of arbitrary bytes: each byte that is not part of a valid, fit character is
// written as "%XX" in upper-case hex, and so is '%' itself. Example: "a%b" becomes "a%25b" and a
// lone 0xFF becomes "%FF". BytesFromExactText inverts this.
std::string ExactBytesText(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8At(bytes, i, cp);
        if (n > 0 && !Unfit(cp) && cp != '%') {
            out.append(bytes, i, n);
            i += n;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(bytes[i]));
        out += hex;
        ++i;
    }
    return out;
}

// Fails on a '%' that is not followed by two hex digits, for example "%4" at the end of the text.
// Example: "a%25b" gives back "a%b".
bool BytesFromExactText(const std::string& text, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

// Each sheet is written as "NAME [INDEX]" and joined with ", ". The whole sentence passes through
// MetadataText, so the folder and the names become valid XML text. ParseProvenance and the
// old-form branch of SheetsAddedBefore depend on these separators; any change here must be matched
// there.
std::string ProvenanceText(const Provenance& p)
{
    std::string sheets;
    for (const auto& [index, name] : p.sheets)
        sheets += (sheets.empty() ? "" : ", ") + name + " [" + std::to_string(index) + "]";
    return MetadataText(
        std::string(kEntryStart) + p.when + " " + p.program + "; БД «" + p.database + "»; КВС " +
        std::to_string(p.kvsNumber) + " «" + p.kvsName + "»; листы: " + sheets + "; кодировка " + p.encoding +
        "; режим: " + (p.append ? "добавление" : "перезапись") + "; порядок осей: " +
        (p.swapXY ? "X↔Y" : "как в БД") + "; система координат: " + (p.srs.empty() ? "не задана" : p.srs) +
        "; записано " +
        (p.points ? RussianCount(p.objects, "точка", "точки", "точек") : RussianCount(p.objects, "линия", "линии", "линий")) +
        ".");
}

// Needs the entry prefix at the very start and resets `p` first. `when` is the head up to its last
// space and `program` is the word after it; a head without a space leaves `program` empty.
bool ParseProvenance(const std::string& text, Provenance& p)
{
    if (text.rfind(kEntryStart, 0) != 0) return false;
    p = Provenance{};
    size_t at = std::string(kEntryStart).size();
    const size_t semi = text.find("; БД «", at);
    if (semi == std::string::npos) return false;
    const std::string head = text.substr(at, semi - at);  // "DATE TIME PROGRAM"
    const size_t space = head.rfind(' ');
    p.when = space == std::string::npos ? head : head.substr(0, space);
    p.program = space == std::string::npos ? std::string() : head.substr(space + 1);
    // The folder may hold any character: it ends at the last "»; КВС ".
    const size_t dbStart = semi + std::string("; БД «").size();
    const size_t dbEnd = text.rfind("»; КВС ");
    if (dbEnd == std::string::npos || dbEnd < dbStart) return false;
    p.database = text.substr(dbStart, dbEnd - dbStart);
    at = dbEnd + std::string("»; КВС ").size();
    const size_t nameStart = text.find(" «", at);
    if (nameStart == std::string::npos) return false;
    try {
        // stoi throws on text that is not a number, which rejects the whole entry.
        p.kvsNumber = std::stoi(text.substr(at, nameStart - at));
    } catch (...) {
        return false;
    }
    const size_t sheetsAt = text.find("»; листы: ", nameStart);
    if (sheetsAt == std::string::npos) return false;
    // The 3 skips " «": one space plus the two UTF-8 bytes of «.
    p.kvsName = text.substr(nameStart + 3, sheetsAt - nameStart - 3);
    at = sheetsAt + std::string("»; листы: ").size();
    const size_t sheetsEnd = text.find("; кодировка ", at);
    if (sheetsEnd == std::string::npos) return false;
    const std::string list = text.substr(at, sheetsEnd - at);
    // "N-37-1 [0], N-37-2 [1]": each sheet ends in its index in brackets.
    size_t from = 0;
    // Example "N-37-1 [0], N-37-2 [1]": the first `end` is the ']' before ", ", and the " ["
    // before it splits off name "N-37-1" and index 0; `from` then moves past ", ". The last item
    // uses the final character, which must be ']'. An item without " [" stops the loop, keeping
    // the sheets read so far.
    while (from < list.size()) {
        size_t end = list.find("], ", from);
        end = end == std::string::npos ? list.size() - 1 : end;
        const size_t open = list.rfind(" [", end);
        if (open == std::string::npos || open < from || list[end] != ']') break;
        try {
            p.sheets.push_back({std::stoi(list.substr(open + 2, end - open - 2)), list.substr(from, open - from)});
        } catch (...) {
            return false;
        }
        from = end + 3;
    }
    // The four trailing fields are read in order, each search starting where the previous one
    // ended. A missing field keeps its default from Provenance{}, and the parse still succeeds.
    std::string value;
    size_t pos = sheetsEnd;
    if (Between(text, "; кодировка ", "; режим: ", value, pos)) p.encoding = value;
    if (Between(text, "режим: ", "; порядок осей: ", value, pos)) p.append = value == "добавление";
    if (Between(text, "порядок осей: ", "; система координат: ", value, pos)) p.swapXY = value == "X↔Y";
    if (Between(text, "система координат: ", "; записано ", value, pos)) p.srs = value == "не задана" ? "" : value;
    return true;
}

namespace {

// Lets Doc free the whole tree on every return path.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string Text(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// An attribute's value, "" when absent.
std::string Attr(xmlNode* node, const char* name)
{
    // libxml returns a copy that the caller must free, or null when the attribute is absent, which
    // gives "".
    xmlChar* v = xmlGetNoNsProp(node, X(name));
    std::string out = Text(v);
    xmlFree(v);
    return out;
}

bool HasAttr(xmlNode* node, const char* name) { return xmlHasNsProp(node, X(name), nullptr) != nullptr; }

std::string Content(xmlNode* node)
{
    xmlChar* v = xmlNodeGetContent(node);
    std::string out = Text(v);
    xmlFree(v);
    return out;
}

bool IsElement(xmlNode* node, const char* name)
{
    // Elements in any namespace do not match, so only unprefixed QGIS elements count.
    return node && node->type == XML_ELEMENT_NODE && !node->ns && xmlStrcmp(node->name, X(name)) == 0;
}

// Whether a text node holds only blanks (the indentation between elements).
bool IsBlank(xmlNode* node)
{
    if (!node || node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* c = node->content; c && *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
    return true;
}

// The metadata document read as XML; null with `problem` (for the user)
// when it is not one this module can extend: not well-formed, not UTF-8, or
// whose root is not QGIS's <qgis> without a prefix.
Doc ParseMetadata(const std::string& document, std::string& problem)
{
    // The parser is initialised once per process, even with several threads calling.
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    problem.clear();
    // UTF-16 and UTF-32 (with or without a byte order mark) hold NUL bytes;
    // QGIS writes UTF-8, and a file in another form is not rewritten.
    if (document.find('\0') != std::string::npos || document.rfind("\xFE\xFF", 0) == 0 ||
        document.rfind("\xFF\xFE", 0) == 0) {
        problem = "он записан не в кодировке UTF-8";
        return nullptr;
    }
    // No network, no external DTD or entity, nothing printed.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    Doc doc(xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, options));
    if (!doc) {
        problem = "это не файл метаданных QGIS (в нём ошибка XML)";
        return nullptr;
    }
    // `encoding` holds the declared encoding; a document without a declaration leaves it null and
    // is accepted as UTF-8.
    if (doc->encoding && xmlStrcasecmp(doc->encoding, X("UTF-8")) != 0) {
        problem = "он записан не в кодировке UTF-8";
        return nullptr;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!IsElement(root, "qgis")) {
        problem = "это не файл метаданных QGIS (его корневой элемент не <qgis>)";
        return nullptr;
    }
    return doc;
}

// Whether a history element is an entry of ours: with our attributes, or
// in the form earlier versions wrote (the text alone).
bool IsOurEntry(xmlNode* node)
{
    // An entry counts as ours if it has the database attribute (the current form) or its text
    // starts with the entry prefix (the older form).
    return HasAttr(node, kAttrDatabase) || Content(node).rfind(kEntryStart, 0) == 0;
}

// Returns "" when the buffer cannot be created or saving or closing fails; without `declaration`
// the "<?xml" line is left out.
std::string Serialise(xmlDoc* doc, bool declaration)
{
    xmlBuffer* buffer = xmlBufferCreate();
    if (!buffer) return {};
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_AS_XML | (declaration ? 0 : XML_SAVE_NO_DECL));
    std::string out;
    if (save) {
        const bool ok = xmlSaveDoc(save, doc) >= 0;
        if (xmlSaveClose(save) >= 0 && ok)
            out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
    return out;
}

}  // namespace

// The text of each top-level <history> element in document order; an unreadable document gives an
// empty list, just as a document without history does.
std::vector<std::string> MetadataHistory(const std::string& document)
{
    std::string problem;
    Doc doc = ParseMetadata(document, problem);
    if (!doc) return {};
    std::vector<std::string> entries;
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next)
        if (IsElement(n, "history")) entries.push_back(Content(n));
    return entries;
}

// Parses only to get the message; an empty result means MetadataWithEntry and the other readers
// can use the document.
std::string MetadataProblem(const std::string& document)
{
    std::string problem;
    ParseMetadata(document, problem);
    return problem;
}

bool MetadataReadable(const std::string& document) { return MetadataProblem(document).empty(); }

// An empty document is replaced by a minimal <qgis> skeleton built from identifier, title and
// abstract. The result is "" when the document cannot be parsed or serialised, so callers must
// treat "" as a failure and not as a document.
std::string MetadataWithEntry(const std::string& document, const Provenance& run, const std::string& identifier,
                              const std::string& title, const std::string& abstract, bool dropOurs)
{
    std::string source = document;
    if (source.empty()) {
        source = "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
                 "<qgis version=\"3.22.0\">\n"
                 "  <identifier>" + XmlEscape(MetadataText(identifier)) + "</identifier>\n"
                 "  <parentidentifier></parentidentifier>\n"
                 "  <language></language>\n"
                 "  <type>dataset</type>\n"
                 "  <title>" + XmlEscape(MetadataText(title)) + "</title>\n"
                 "  <abstract>" + XmlEscape(MetadataText(abstract)) + "</abstract>\n"
                 "</qgis>\n";
    }
    std::string problem;
    Doc doc = ParseMetadata(source, problem);
    if (!doc) return {};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (dropOurs) {
        // The entries of earlier runs of ours go, each with the indentation
        // before it; everything else of the document stays.
        for (xmlNode* n = root->children; n;) {
            // `next` is taken before `n` is unlinked and freed, because freed nodes must not be
            // followed.
            xmlNode* next = n->next;
            if (IsElement(n, "history") && IsOurEntry(n)) {
                // The single blank text node before the entry is dropped along with it, so
                // repeated runs do not pile up empty lines.
                if (IsBlank(n->prev)) {
                    xmlNode* blank = n->prev;
                    xmlUnlinkNode(blank);
                    xmlFreeNode(blank);
                }
                xmlUnlinkNode(n);
                xmlFreeNode(n);
            }
            n = next;
        }
    }
    // The new entry: the sentence for people, the attributes for the guard.
    xmlNode* entry = xmlNewDocNode(doc.get(), nullptr, X("history"), nullptr);
    xmlNodeAddContent(entry, X(ProvenanceText(run).c_str()));
    std::string sheets;
    // Example: sheets {0, "a"} and {3, "b"} give "0 3".
    for (const auto& sheet : run.sheets) sheets += (sheets.empty() ? "" : " ") + std::to_string(sheet.first);
    xmlNewProp(entry, X(kAttrWhen), X(MetadataText(run.when).c_str()));
    // Unlike the sentence, which MetadataText may alter, this keeps the folder's exact bytes
    // recoverable, so SheetsAddedBefore can compare them even when the folder is not valid UTF-8.
    xmlNewProp(entry, X(kAttrDatabase), X(ExactBytesText(run.database).c_str()));
    xmlNewProp(entry, X(kAttrKvs), X(std::to_string(run.kvsNumber).c_str()));
    xmlNewProp(entry, X(kAttrSheets), X(sheets.c_str()));
    // After the last history entry (or the last element), indented as it is.
    xmlNode* after = nullptr;
    // Picks the last <history> element if there is one, otherwise the last element. Trace with
    // identifier, history, title: `after` becomes identifier, then history; for title all three
    // conditions are false, so it stays history.
    for (xmlNode* n = root->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (IsElement(n, "history") || !after || !IsElement(after, "history")) after = n;
    }
    if (after) {
        // Copies the blank text before the chosen element so the new entry is indented as it is,
        // defaulting to "\n  ".
        const std::string indent = IsBlank(after->prev) ? Text(after->prev->content) : std::string("\n  ");
        xmlNode* blank = xmlAddNextSibling(after, xmlNewDocText(doc.get(), X(indent.c_str())));
        xmlAddNextSibling(blank, entry);
    } else {
        // A root with no element children gets the entry between an indent and a closing newline.
        xmlAddChild(root, xmlNewDocText(doc.get(), X("\n  ")));
        xmlAddChild(root, entry);
        xmlAddChild(root, xmlNewDocText(doc.get(), X("\n")));
    }
    // The declaration stays as it was: there, or not.
    std::size_t start = source.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    return Serialise(doc.get(), source.compare(start, 5, "<?xml") == 0);
}

// Returns "NAME — добавлен WHEN" for each wanted sheet found in a history entry of ours with the
// same database and КВС number. A sheet found in several entries is reported once per entry; an
// unreadable document gives none.
std::vector<std::string> SheetsAddedBefore(const std::string& document, const std::string& database,
                                           std::int32_t kvsNumber,
                                           const std::vector<std::pair<std::int32_t, std::string>>& wanted)
{
    std::vector<std::string> found;
    std::string problem;
    Doc doc = ParseMetadata(document, problem);
    if (!doc) return found;
    const std::string kvs = std::to_string(kvsNumber);
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next) {
        if (!IsElement(n, "history")) continue;
        if (HasAttr(n, kAttrDatabase)) {
            // Ours: read back exactly.
            std::string db;
            // A malformed escape in the attribute skips the entry, as does a different folder or
            // КВС number.
            if (!BytesFromExactText(Attr(n, kAttrDatabase), db) || db != database || Attr(n, kAttrKvs) != kvs)
                continue;
            const std::string when = Attr(n, kAttrWhen);
            std::vector<std::int32_t> indices;
            const std::string list = Attr(n, kAttrSheets);
            // Indices are split on single blanks; a token stoi rejects is skipped, and `end + 1`
            // moves past the last token to end the loop.
            for (std::size_t at = 0; at < list.size();) {
                const std::size_t end = std::min(list.find(' ', at), list.size());
                try {
                    indices.push_back(std::stoi(list.substr(at, end - at)));
                } catch (...) {
                }
                at = end + 1;
            }
            // The attribute form matches on the index alone; the text form below needs both name
            // and index.
            for (const auto& w : wanted)
                if (std::find(indices.begin(), indices.end(), w.first) != indices.end())
                    found.push_back(w.second + " — добавлен " + when);
            continue;
        }
        // The form earlier versions wrote, the text alone: a sheet counts as
        // added when the list names it exactly as such a run wrote it
        // ("NAME [INDEX]" between ", " or the list's ends).
        const std::string text = Content(n);
        if (text.rfind(kEntryStart, 0) != 0) continue;
        // The folder and the number are matched as text inside the sentence; the trailing " «"
        // keeps number 1 from matching number 12.
        const std::string head = "; БД «" + database + "»; КВС " + kvs + " «";
        const std::size_t at = text.find(head);
        if (at == std::string::npos) continue;
        const std::string sheetsMark = "»; листы: ";
        const std::size_t listAt = text.find(sheetsMark, at + head.size());
        // rfind takes the last "; кодировка ", so a name containing that text does not cut the
        // list short.
        const std::size_t listEnd = text.rfind("; кодировка ");
        if (listAt == std::string::npos || listEnd == std::string::npos || listEnd < listAt + sheetsMark.size())
            continue;
        const std::string list = text.substr(listAt + sheetsMark.size(), listEnd - listAt - sheetsMark.size());
        const std::size_t start = std::string(kEntryStart).size();
        // The first 19 bytes after the prefix are taken as the time; a shorter text gives an empty
        // time.
        const std::string when = text.size() >= start + 19 ? text.substr(start, 19) : std::string();
        for (const auto& w : wanted) {
            const std::string item = w.second + " [" + std::to_string(w.first) + "]";
            for (std::size_t p = list.find(item); p != std::string::npos; p = list.find(item, p + 1)) {
                // The item must be bounded by ", " or by the ends of the list. Example: "1 [2]"
                // occurs inside "N-1 [2]" at position 2, but "N-" is not ", ", so it does not
                // count and the search goes on to the next occurrence.
                const bool front = p == 0 || (p >= 2 && list.compare(p - 2, 2, ", ") == 0);
                const std::size_t e = p + item.size();
                const bool back = e == list.size() || list.compare(e, 2, ", ") == 0;
                if (front && back) {
                    found.push_back(w.second + " — добавлен " + when);
                    break;
                }
            }
        }
    }
    return found;
}

}  // namespace zent6
