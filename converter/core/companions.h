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
// else of the file, a user's title or abstract included.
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

// The history entry's text: a Russian sentence a person can read, in a form
// this module reads back (ParseProvenance).
std::string ProvenanceText(const Provenance& p);
// False for a history entry that is not one of ours.
bool ParseProvenance(const std::string& text, Provenance& p);

// The history entries of a metadata document (every <history> element, in
// order); empty for a document that cannot be read.
std::vector<std::string> MetadataHistory(const std::string& document);

// Whether a metadata document is one QGIS can read (well-formed XML with a
// <qgis> root).
bool MetadataReadable(const std::string& document);

// The metadata document with `entry` added to its history, everything else
// kept byte for byte. Without a document (empty), a new one with `title` and
// `abstract`. With `dropOurs`, the entries of earlier runs of ours go (an
// overwritten layer no longer holds what they describe); a person's entries
// stay. Empty for a document that is not readable (it is left alone).
std::string MetadataWithEntry(const std::string& document, const std::string& entry, const std::string& identifier,
                              const std::string& title, const std::string& abstract, bool dropOurs);

// The sheets of `wanted` that earlier runs recorded in `document` for the
// same database and КВС number: "N-37-1 — добавлен 17.12.2026 04:20".
std::vector<std::string> SheetsAddedBefore(const std::string& document, const std::string& database,
                                           std::int32_t kvsNumber,
                                           const std::vector<std::pair<std::int32_t, std::string>>& wanted);

}  // namespace zent6
