#pragma once
// The files beside a shapefile that are not the shapefile: the QGIS style
// ".qml" the converter writes, and the layer metadata ".qmd" where each run
// records what it wrote (its provenance).
//
// A style is the user's as soon as it is not exactly what a run of ours
// wrote: our styles end in a marker line holding a checksum of the rest, so
// a style QGIS saved ("Save as Default" writes the same file name) or a hand
// edit is recognised and never overwritten or removed.
//
// The metadata file is QGIS's own format (the file QGIS reads as the layer's
// default metadata); each run adds one history entry and keeps everything
// else of the file, a user's title or abstract included. The file is edited
// as XML (libxml2), never by searching its text.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zent6 {

// ---------------------------------------------------------------- styles

// The style with our marker line at its end.
std::string MarkedStyle(const std::string& style);

enum class StyleOwner {
    None,   // no style beside the shapefile
    Ours,   // a style a run of ours wrote, unchanged since
    Users,  // anything else: never overwritten or removed
};
// Whose the style at `path` is. `unmarked` lists styles an older version of
// the converter wrote without a marker (recognised by their exact bytes).
StyleOwner StyleOwnerOf(const std::string& path, const std::vector<std::string>& unmarked = {});

// "Стиль … не записан: рядом лежит стиль пользователя".
std::string UserStyleKeptText(const std::string& path);

// ------------------------------------------------------------ provenance

// One run as the metadata's history records it.
struct Provenance {
    std::string when;          // "2026-12-17 04:20:31" (local time)
    std::string program;       // "Zent6ToShape", "zent6-convert"
    std::string database;      // the database folder, absolute, with its separator
    std::int32_t kvsNumber = 0;
    std::string kvsName;
    std::vector<std::pair<std::int32_t, std::string>> sheets;  // index, name
    std::string encoding;      // "DOS (cp866)", "Windows (cp1251)"
    bool append = false;       // add mode (else overwrite)
    bool swapXY = false;       // axis order: X and Y swapped
    std::string srs;           // the coordinate system's name, "" for none
    std::int64_t objects = 0;  // shapes written by the run
    bool points = true;        // of points (else of lines)
};

// The history entry's text: a Russian sentence a person can read (what XML
// cannot hold shown visibly: a byte that is not UTF-8 as the cp1251
// character it is in the old system's code page, a control character as
// "?").
std::string ProvenanceText(const Provenance& p);
// The fields of an entry's text (as far as a sentence can be read back;
// the append guard reads the entry's attributes instead). False for a
// history entry that is not one of ours.
bool ParseProvenance(const std::string& text, Provenance& p);

// A text as the metadata holds it: valid UTF-8 without control characters
// (a byte that is not UTF-8 taken as cp1251, a control character as "?").
std::string MetadataText(const std::string& text);
// Bytes (a folder's name) in a form XML holds and that reads back exactly:
// UTF-8 text as it is, "%XX" for every other byte, control characters and
// "%" itself. BytesFromExactText reverses it (false for a malformed text).
std::string ExactBytesText(const std::string& bytes);
bool BytesFromExactText(const std::string& text, std::string& bytes);

// The history entries of a metadata document (the text of every <history>
// element of its root, in order); empty for a document that cannot be read.
std::vector<std::string> MetadataHistory(const std::string& document);

// Why a metadata document cannot be extended (for the user), or "" when it
// can: it must be well-formed XML in UTF-8 with QGIS's <qgis> root (no
// prefix). The file is read as XML, never as text.
std::string MetadataProblem(const std::string& document);
bool MetadataReadable(const std::string& document);

// The metadata document with an entry for `run` added to its history
// (after the last entry, indented like it), everything else of the document
// kept as XML: a person's text, CDATA sections, comments, the DOCTYPE.
// The entry is the sentence of ProvenanceText with attributes the append
// guard reads back exactly (database, КВС number, sheet indices, time).
// Without a document (empty), a new one with `identifier`, `title` and
// `abstract`. With `dropOurs`, the history entries of earlier runs of ours
// go (an overwritten layer no longer holds what they describe); a person's
// entries stay. Empty for a document that cannot be extended (it is left
// alone).
std::string MetadataWithEntry(const std::string& document, const Provenance& run, const std::string& identifier,
                              const std::string& title, const std::string& abstract, bool dropOurs);

// The sheets of `wanted` that earlier runs recorded in `document` for the
// same database (compared byte for byte) and КВС number: "N-37-1 — добавлен
// 2026-12-17 04:20:31". Entries of this version are read from their
// attributes; entries an earlier version wrote (the sentence alone) count a
// sheet when their list names it exactly as that version wrote it.
std::vector<std::string> SheetsAddedBefore(const std::string& document, const std::string& database,
                                           std::int32_t kvsNumber,
                                           const std::vector<std::pair<std::int32_t, std::string>>& wanted);

}  // namespace zent6
