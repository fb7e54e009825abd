#pragma once
// A symbol library for other programs: a QGIS style library (the XML that
// QGIS's Style Manager imports) with every sign of the catalogue, and SVG
// pictures of the point signs.
//
// The export keeps what the sample painter shows, at 0.1 mm a painter pixel:
// line and fill lengths as the painter reads them (one pixel per 0.1 mm), a
// marker at half its box (the painter draws markers at one pixel per 0.2 mm),
// so markers on a grid keep their size against its periods. Point signs
// become font markers of the font the library names (the suite's sign font
// is copied beside the XML); lines simple lines with the template's dash
// pattern and marker lines for its ticks, dots and markers; areas simple,
// line-pattern or point-pattern fills; a composite the fill's layers and
// then its outline. docs/symbol-library-format.md has the whole mapping and
// what QGIS cannot show.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

class CGLYCatalog;
class CGLYCore;

namespace moxlib {

struct QgisExportCount {
    int markers = 0, lines = 0, fills = 0;
    QStringList fonts;  // the font faces the point signs use
};

// The style XML of every sign of the catalogue (ListSigns order), each
// named "name (code)" and tagged with its groups and the library's title.
QByteArray QgisStyleXml(const CGLYCatalog& catalogue, const CGLYCore& core, const QString& title,
                        QgisExportCount* count = nullptr);

// One SVG picture of a MARKER symbol: its layers' characters as outlines in
// their colours, `size` millimetres high (the export's marker size when 0).
// Empty when the symbol is not a marker or no layer has a character.
QByteArray MarkerSvg(const CGLYCore& core, int code);

} // namespace moxlib
