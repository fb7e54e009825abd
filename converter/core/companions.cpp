#include "converter/core/companions.h"

#include "converter/core/qmlstyle.h"
#include "converter/core/run.h"
#include "platform/safereplace.h"

#include <QString>
#include <QXmlStreamReader>

#include <cstdio>

namespace zent6 {

namespace {

constexpr const char* kMarkerStart = "<!-- Стиль записан конвертером ЗЕНТ 6; контрольная сумма ";
constexpr const char* kMarkerEnd = " -->\n";
// Every history entry of ours starts so.
constexpr const char* kEntryStart = "Конвертер ЗЕНТ 6 → Shape: ";

std::uint64_t Checksum(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Hex(std::uint64_t v)
{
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
    return style + kMarkerStart + Hex(Checksum(style)) + kMarkerEnd;
}

StyleOwner StyleOwnerOf(const std::string& path, const std::vector<std::string>& unmarked)
{
    std::string bytes, error;
    bool missing = false;
    if (!platform::ReadRegularFile(path, bytes, error, &missing, 16u << 20)) {
        return missing ? StyleOwner::None : StyleOwner::Users;  // a folder or pipe is nobody's style of ours
    }
    const size_t marker = bytes.rfind(kMarkerStart);
    if (marker != std::string::npos) {
        const std::string expected = kMarkerStart + Hex(Checksum(bytes.substr(0, marker))) + kMarkerEnd;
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

std::string ProvenanceText(const Provenance& p)
{
    std::string sheets;
    for (const auto& [index, name] : p.sheets)
        sheets += (sheets.empty() ? "" : ", ") + name + " [" + std::to_string(index) + "]";
    return std::string(kEntryStart) + p.when + " " + p.program + "; БД «" + p.database + "»; КВС " +
           std::to_string(p.kvsNumber) + " «" + p.kvsName + "»; листы: " + sheets + "; кодировка " + p.encoding +
           "; режим: " + (p.append ? "добавление" : "перезапись") + "; порядок осей: " +
           (p.swapXY ? "X↔Y" : "как в БД") + "; система координат: " + (p.srs.empty() ? "не задана" : p.srs) +
           "; записано " +
           (p.points ? RussianCount(p.objects, "точка", "точки", "точек") : RussianCount(p.objects, "линия", "линии", "линий")) +
           ".";
}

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
        p.kvsNumber = std::stoi(text.substr(at, nameStart - at));
    } catch (...) {
        return false;
    }
    const size_t sheetsAt = text.find("»; листы: ", nameStart);
    if (sheetsAt == std::string::npos) return false;
    p.kvsName = text.substr(nameStart + 3, sheetsAt - nameStart - 3);
    at = sheetsAt + std::string("»; листы: ").size();
    const size_t sheetsEnd = text.find("; кодировка ", at);
    if (sheetsEnd == std::string::npos) return false;
    const std::string list = text.substr(at, sheetsEnd - at);
    // "N-37-1 [0], N-37-2 [1]": the index in brackets ends each sheet.
    size_t from = 0;
    while (from < list.size()) {
        const size_t open = list.find(" [", from), close = list.find(']', from);
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        try {
            p.sheets.push_back({std::stoi(list.substr(open + 2, close - open - 2)), list.substr(from, open - from)});
        } catch (...) {
            return false;
        }
        from = close + 1;
        if (list.compare(from, 2, ", ") == 0) from += 2;
    }
    std::string value;
    size_t pos = sheetsEnd;
    if (Between(text, "; кодировка ", "; режим: ", value, pos)) p.encoding = value;
    if (Between(text, "режим: ", "; порядок осей: ", value, pos)) p.append = value == "добавление";
    if (Between(text, "порядок осей: ", "; система координат: ", value, pos)) p.swapXY = value == "X↔Y";
    if (Between(text, "система координат: ", "; записано ", value, pos)) p.srs = value == "не задана" ? "" : value;
    return true;
}

namespace {

// The history entries of a well-formed document with a <qgis> root; false
// for anything else.
bool ReadHistory(const std::string& document, std::vector<std::string>& entries)
{
    entries.clear();
    QXmlStreamReader xml(QByteArray::fromStdString(document));
    bool root = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (!root && xml.name() != QLatin1String("qgis")) return false;
        root = true;
        if (xml.name() == QLatin1String("history"))
            entries.push_back(xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
    }
    return root && !xml.hasError();
}

}  // namespace

std::vector<std::string> MetadataHistory(const std::string& document)
{
    std::vector<std::string> entries;
    if (!ReadHistory(document, entries)) return {};
    return entries;
}

bool MetadataReadable(const std::string& document)
{
    std::vector<std::string> entries;
    return ReadHistory(document, entries);
}

std::string MetadataWithEntry(const std::string& document, const std::string& entry, const std::string& identifier,
                              const std::string& title, const std::string& abstract, bool dropOurs)
{
    const std::string element = "<history>" + XmlEscape(entry) + "</history>";
    if (!document.empty() && !MetadataReadable(document)) return {};
    if (document.empty()) {
        return "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
               "<qgis version=\"3.22.0\">\n"
               "  <identifier>" + XmlEscape(identifier) + "</identifier>\n"
               "  <parentidentifier></parentidentifier>\n"
               "  <language></language>\n"
               "  <type>dataset</type>\n"
               "  <title>" + XmlEscape(title) + "</title>\n"
               "  <abstract>" + XmlEscape(abstract) + "</abstract>\n"
               "  " + element + "\n"
               "</qgis>\n";
    }
    std::string out = document;
    if (dropOurs) {
        // Our entries are whole elements "<history>Конвертер ЗЕНТ 6 …</history>".
        const std::string ours = "<history>" + XmlEscape(kEntryStart);
        for (size_t at = out.find(ours); at != std::string::npos; at = out.find(ours, at)) {
            const size_t end = out.find("</history>", at);
            if (end == std::string::npos) break;
            size_t lineStart = at, lineEnd = end + std::string("</history>").size();
            // With its own line, when it stands alone on one.
            while (lineStart > 0 && (out[lineStart - 1] == ' ' || out[lineStart - 1] == '\t')) --lineStart;
            if (lineEnd < out.size() && out[lineEnd] == '\n' && (lineStart == 0 || out[lineStart - 1] == '\n'))
                ++lineEnd;
            else
                lineStart = at;
            out.erase(lineStart, lineEnd - lineStart);
            at = lineStart;
        }
    }
    const size_t at = out.rfind("</qgis>");
    // Indented like the closing tag's children.
    out.insert(at, "  " + element + "\n");
    return out;
}

std::vector<std::string> SheetsAddedBefore(const std::string& document, const std::string& database,
                                           std::int32_t kvsNumber,
                                           const std::vector<std::pair<std::int32_t, std::string>>& wanted)
{
    std::vector<std::string> found;
    for (const std::string& text : MetadataHistory(document)) {
        Provenance p;
        if (!ParseProvenance(text, p) || p.database != database || p.kvsNumber != kvsNumber) continue;
        for (const auto& sheet : p.sheets) {
            for (const auto& w : wanted) {
                if (w.first != sheet.first) continue;
                found.push_back(sheet.second + " — добавлен " + p.when);
            }
        }
    }
    return found;
}

}  // namespace zent6
