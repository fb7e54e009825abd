/*
 * Turns a sign catalogue into a QGIS style document, and a single marker sign into an SVG picture.
 * QgisStyleXml walks the signs and hands each one to StyleWriter, which writes one <symbol> per
 * sign and translates its layers. Marker layers become font markers; pen layers become simple
 * lines with custom dashes, plus marker lines for ticks and markers; fill layers become point
 * patterns, line patterns or simple fills. Lengths go from painter pixels to millimetres at 0.1 mm
 * a pixel. StyleWriter also gathers the font faces its markers use, which the export count
 * reports.
 */
#include "moxlib/app/QgisExport.h"

#include "moxlib/CGLYBuild.h"
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/SignFont.h"
#include "moxlib/app/SymbolSheet.h"

#include <QFont>
#include <QPainterPath>
#include <QRawFont>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace moxlib {
namespace {

// Painter pixels → millimetres in QGIS: 0.1 mm a pixel.
double Mm(int pixels) { return pixels * 0.1; }
// LineLength yields an int pixel count, so every length reaches the file as a multiple of 0.1 mm.
double LineMm(double units) { return Mm(LineLength(units)); }
// A pen of 0 or 1 pixel is one pixel wide in the painter.
double PenMm(double units) { return Mm(std::max(1, LineLength(units))); }

// Values within 1e-9 of zero are written as 0, which avoids forms such as -0 or 1e-17. Six
// significant digits also tidy products such as Mm(3) = 0.30000000000000004 into "0.3".
QString Num(double v)
{
    if (std::abs(v) < 1e-9) v = 0;
    return QString::number(v, 'g', 6);
}

// A layer colour with each component masked to 0–255. Qgis() writes it fully opaque, and Black()
// tells MarkerLayers when a fill's colour is to be ignored.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool Black() const { return r == 0 && g == 0 && b == 0; }
    QString Qgis() const { return QStringLiteral("%1,%2,%3,255").arg(r).arg(g).arg(b); }
};

// The QGIS tag list is comma-separated: a comma inside a group's name
// becomes a semicolon.
QString Tag(QString s) { return s.replace(QLatin1Char(','), QLatin1Char(';')).simplified(); }

// Writes into a stream that already has its <symbols> element open. Each Begin… call opens an
// element that its caller closes with writeEndElement, so layers nest inside symbols and
// sub-symbols nest inside layers.
class StyleWriter {
public:
    StyleWriter(QXmlStreamWriter& x, const CGLYCore& core) : x_(x), core_(core) {}

    // One sign as a <symbol>; returns its QGIS type ("marker", "line", "fill"
    // or "" when it is none of them).
    QString Sign(int code, const QString& name, const QStringList& tags)
    {
        // The type is compared in upper case, so any spelling of the four names is accepted.
        const QString type = QString::fromStdString(core_.GetSymbolType(code)).toUpper();
        const GLVHANDLE symbol = core_.GetSymbol(code);
        QString kind;
        // Any other type returns an empty kind before anything is written, so the caller counts
        // nothing for it.
        if (type == QLatin1String("MARKER")) kind = QStringLiteral("marker");
        else if (type == QLatin1String("PEN")) kind = QStringLiteral("line");
        else if (type == QLatin1String("FILL") || type == QLatin1String("COMPOSITE")) kind = QStringLiteral("fill");
        else return {};
        // The <symbol> opened here is closed only after all its layers are written, so every layer
        // lands inside it.
        BeginSymbol(name, kind, tags);
        if (kind == QLatin1String("marker")) MarkerLayers(symbol, nullptr);
        else if (kind == QLatin1String("line")) LineLayers(symbol);
        else if (type == QLatin1String("FILL")) FillLayers(symbol);
        else {
            // The area first, then its outline over it.
            FillLayers(core_.GetFillSymbol(code));
            // A handle of 0 means no outline, and the sign is then written as its area alone.
            const GLVHANDLE outline = core_.GetOutlineSymbol(code);
            if (outline != 0) LineLayers(outline);
        }
        x_.writeEndElement();
        return kind;
    }

    // Each marker face in first-use order, without repeats. It is public so that QgisStyleXml can
    // copy it once all signs are written.
    QStringList fonts;

private:
    // Only top-level signs carry tags; sub-symbols call this with none.
    void BeginSymbol(const QString& name, const QString& kind, const QStringList& tags = {})
    {
        x_.writeStartElement(QStringLiteral("symbol"));
        x_.writeAttribute(QStringLiteral("name"), name);
        x_.writeAttribute(QStringLiteral("type"), kind);
        x_.writeAttribute(QStringLiteral("alpha"), QStringLiteral("1"));
        x_.writeAttribute(QStringLiteral("clip_to_extent"), QStringLiteral("1"));
        x_.writeAttribute(QStringLiteral("force_rhr"), QStringLiteral("0"));
        if (!tags.isEmpty()) x_.writeAttribute(QStringLiteral("tags"), tags.join(QLatin1Char(',')));
    }
    void BeginLayer(const char* cls)
    {
        x_.writeStartElement(QStringLiteral("layer"));
        x_.writeAttribute(QStringLiteral("class"), QString::fromLatin1(cls));
        x_.writeAttribute(QStringLiteral("enabled"), QStringLiteral("1"));
        x_.writeAttribute(QStringLiteral("locked"), QStringLiteral("0"));
        x_.writeAttribute(QStringLiteral("pass"), QStringLiteral("0"));
    }
    void Prop(const char* k, const QString& v)
    {
        x_.writeEmptyElement(QStringLiteral("prop"));
        x_.writeAttribute(QStringLiteral("k"), QString::fromLatin1(k));
        x_.writeAttribute(QStringLiteral("v"), v);
    }
    void PropMm(const char* k, double mm)
    {
        Prop(k, Num(mm));
        // Writes the value together with a matching unit key, for example size = 3 and size_unit =
        // MM.
        Prop((std::string(k) + "_unit").c_str(), QStringLiteral("MM"));
    }
    Rgb Colour(GLVHANDLE layer) const
    {
        return {core_.GetColorR(layer) & 0xFF, core_.GetColorG(layer) & 0xFF, core_.GetColorB(layer) & 0xFF};
    }
    // A sub-symbol of the layer being written.
    void BeginSub(const QString& kind)
    {
        // The counter is never reset, so sub-symbols are named @1, @2, … through the whole
        // document and no two share a name.
        BeginSymbol(QStringLiteral("@%1").arg(++subs_), kind);
    }

    // ---------------------------------------------------------- markers

    // The marker's layers as font markers; `colour` (when given and not
    // black) replaces the layers' own colours, as a fill's grid does.
    void MarkerLayers(GLVHANDLE symbol, const Rgb* colour)
    {
        const int n = core_.GetLayers(symbol);
        if (n <= 0) {  // no layers: the painter's small dot
            BeginLayer("SimpleMarker");
            Prop("name", QStringLiteral("square"));
            const Rgb c = colour ? *colour : Rgb{};
            Prop("color", c.Qgis());
            Prop("outline_style", QStringLiteral("no"));
            // 0.2 mm is two painter pixels at 0.1 mm each.
            PropMm("size", 0.2);
            x_.writeEndElement();
            return;
        }
        for (int i = 1; i <= n; ++i) {
            const GLVHANDLE layer = core_.GetSymbolLayer(symbol, i);
            float b1 = 0, b2 = 0, b3 = 0, b4 = 0;
            core_.GetMarkerBBox(layer, &b1, &b2, &b3, &b4);
            // The height is the distance between the bounding box's second and fourth values,
            // converted to pixels. Values giving 12 and 42 pixels make 30, written as 3 mm. The
            // size never falls below one pixel, or 0.1 mm.
            const int height = std::abs(MarkerLength(b4) - MarkerLength(b2));
            // A fill passes its own colour here; black in that colour means each layer keeps its
            // own colour.
            const Rgb c = colour && !colour->Black() ? *colour : Colour(layer);
            const QString face = QString::fromStdString(core_.GetMarkerFont(layer));
            // Only the low 16 bits of the symbol number are used as the character code.
            const char32_t ch = char32_t(core_.GetMarkerSmb(layer) & 0xFFFF);
            if (!fonts.contains(face)) fonts << face;
            BeginLayer("FontMarker");
            Prop("font", face);
            Prop("chr", QString::fromUcs4(&ch, 1));
            Prop("color", c.Qgis());
            Prop("outline_color", c.Qgis());
            Prop("outline_width", QStringLiteral("0"));
            PropMm("size", Mm(std::max(1, height)));
            // A turned marker is turned a quarter counter-clockwise.
            Prop("angle", core_.GetIsMarkerRotated(layer) == 1 ? QStringLiteral("270") : QStringLiteral("0"));
            Prop("offset", QStringLiteral("0,0"));
            Prop("offset_unit", QStringLiteral("MM"));
            Prop("horizontal_anchor_point", QStringLiteral("1"));
            Prop("vertical_anchor_point", QStringLiteral("1"));
            x_.writeEndElement();
        }
    }

    // ---------------------------------------------------------- lines

    void LineLayers(GLVHANDLE symbol)
    {
        const int n = core_.GetLayers(symbol);
        for (int i = 1; i <= n; ++i) LineLayer(core_.GetSymbolLayer(symbol, i));
    }

    void SimpleLine(const Rgb& c, double widthMm, double offsetMm, const std::vector<double>& dashes = {},
                    double dashOffset = 0)
    {
        BeginLayer("SimpleLine");
        Prop("line_color", c.Qgis());
        PropMm("line_width", widthMm);
        Prop("line_style", QStringLiteral("solid"));
        Prop("capstyle", QStringLiteral("round"));
        Prop("joinstyle", QStringLiteral("round"));
        PropMm("offset", offsetMm);
        if (!dashes.empty()) {
            QStringList d;
            for (double v : dashes) d << Num(v);
            Prop("use_custom_dash", QStringLiteral("1"));
            Prop("customdash", d.join(QLatin1Char(';')));
            Prop("customdash_unit", QStringLiteral("MM"));
            PropMm("dash_pattern_offset", dashOffset);
        } else {
            Prop("use_custom_dash", QStringLiteral("0"));
        }
        x_.writeEndElement();
    }

    // A marker line: `marker` writes the sub-symbol's layers.
    template <class F>
    void MarkerLine(const char* placement, double intervalMm, double alongMm, double offsetMm, F marker)
    {
        BeginLayer("MarkerLine");
        Prop("placement", QString::fromLatin1(placement));
        PropMm("interval", intervalMm);
        PropMm("offset_along_line", alongMm);
        PropMm("offset", offsetMm);
        Prop("rotate", QStringLiteral("1"));
        BeginSub(QStringLiteral("marker"));
        marker();
        x_.writeEndElement();
        x_.writeEndElement();
    }

    // A straight stroke as a marker ("line" is a vertical stroke through the
    // point; QGIS turns it clockwise by `angle`).
    void StrokeMarker(const Rgb& c, double widthMm, double lengthMm, double angle, double dyMm)
    {
        BeginLayer("SimpleMarker");
        Prop("name", QStringLiteral("line"));
        Prop("color", c.Qgis());
        Prop("outline_color", c.Qgis());
        PropMm("outline_width", widthMm);
        PropMm("size", lengthMm);
        Prop("angle", Num(angle));
        Prop("offset", QStringLiteral("0,%1").arg(Num(dyMm)));
        Prop("offset_unit", QStringLiteral("MM"));
        x_.writeEndElement();
    }

    void LineLayer(GLVHANDLE layer)
    {
        const Rgb c = Colour(layer);
        const double width = PenMm(core_.GetPenWidth(layer));
        const double offset = LineMm(core_.GetPenOffset(layer));
        // The painter draws the end markers first, the line over them.
        const GLVHANDLE begin = core_.GetBMarker(layer), end = core_.GetEMarker(layer);
        if (core_.GetLayers(begin) >= 1)
            MarkerLine("firstvertex", 1, -LineMm(core_.GetBOffset(layer)), 0, [&] { MarkerLayers(begin, nullptr); });
        if (core_.GetLayers(end) >= 1)
            MarkerLine("lastvertex", 1, -LineMm(core_.GetEOffset(layer)), 0, [&] { MarkerLayers(end, nullptr); });
        // Style 0 is a plain solid pen, and no template is read for it.
        if (core_.GetPenStyle(layer) == 0) {
            SimpleLine(c, width, offset);
            return;
        }
        // At most kTemplateLimit template characters are read; each character is one step of the
        // pattern.
        const std::string tpl = core_.GetPenTemplate(layer).substr(0, kTemplateLimit);
        const int dash = LineLength(core_.GetPenDash(layer));
        const int gap = LineLength(core_.GetPenGap(layer));
        const int delay = LineLength(core_.GetPenDelay(layer));
        // One pass of the pattern: runs of ink and gaps along the line, and
        // the ticks and markers at their places.
        struct Mark { char kind; int at; };
        std::vector<Mark> marks;
        std::vector<std::pair<bool, int>> runs;  // (ink, length)
        int owed = 0;  // a dot's second pixel, taken from the gap after it
        // Gaps first pay off any owed pixel. Empty runs are dropped, and a run of the same kind as
        // the last one is merged into it. For template "20" with gap 4: '2' gives ink 2 and owes
        // 1, then '0' gives a gap of 3, so the runs are ink 2, gap 3 and pos is 5.
        auto run = [&](bool ink, int length) {
            if (!ink) {
                const int take = std::min(owed, length);
                length -= take;
                owed -= take;
            }
            if (length <= 0) return;
            if (!runs.empty() && runs.back().first == ink) runs.back().second += length;
            else runs.push_back({ink, length});
        };
        int pos = 0;
        for (char e : tpl) {
            switch (e) {
            case '0': run(false, gap); pos += gap; break;
            // A dash is always followed by one blank pixel. With dash 6 this step adds ink 6 and
            // gap 1, and moves pos by 7.
            case '1': run(true, dash); run(false, 1); pos += dash + 1; break;
            case '2':  // the painter's dot is two pixels across, advancing one
                run(true, 2);
                owed = 1;
                pos += 1;
                break;
            // Ticks are placed at the current position without moving along the line.
            case '3': case '5': case '6': marks.push_back({e, pos}); break;
            // A pen marker gets a gap the length of a dash to stand in.
            case '4': marks.push_back({e, pos}); run(false, dash); pos += dash; break;
            // Any other template character is ignored.
            default: break;
            }
        }
        // The pattern starts one pixel after the delay, and every mark's place along the line is
        // counted from here.
        const double start = Mm(delay + 1);
        // Such a line is written solid, and its marks are not written.
        if (pos <= 0) {  // a pattern that does not move on: drawn once
            SimpleLine(c, width, offset);
            return;
        }
        // Without any ink run no dashed line is written, and the layer shows only its marks.
        const bool anyInk = std::any_of(runs.begin(), runs.end(), [](const auto& r) { return r.first; });
        if (anyInk) {
            // QGIS's pattern starts with a dash: a leading gap goes to the end
            // and the pattern is started that far into itself.
            double lead = 0;
            // For runs gap 3, ink 6, gap 1 the lead is 0.3 mm. The runs become ink 6, gap 1, gap
            // 3, and the last two merge into ink 6, gap 4.
            if (!runs.front().first) {
                lead = Mm(runs.front().second);
                runs.push_back(runs.front());
                runs.erase(runs.begin());
                if (runs.size() > 1 && runs.back().first == runs[runs.size() - 2].first) {
                    runs[runs.size() - 2].second += runs.back().second;
                    runs.pop_back();
                }
            }
            // A closing gap of 0 keeps the dash list in ink–gap pairs.
            if (runs.back().first) runs.push_back({false, 0});
            std::vector<double> d;
            for (const auto& r : runs) d.push_back(Mm(r.second));
            // Round caps reach half a pen beyond each dash, as the painter's do.
            SimpleLine(c, width, offset, d, Mm(pos) - lead - start);
        }
        // Each mark repeats once per pass of the pattern.
        const double interval = Mm(pos);
        const GLVHANDLE penMarker = core_.GetPenMarker(layer);
        for (const Mark& m : marks) {
            const double along = start + Mm(m.at);
            switch (m.kind) {
            case '3':  // a tick of `dash` below the line
                // The stroke is one dash long and moved half a dash off the line, so one of its
                // ends touches the line.
                MarkerLine("interval", interval, along, offset,
                           [&] { StrokeMarker(c, width, Mm(dash), 0, Mm(dash) / 2); });
                break;
            case '5':
            case '6':  // slanted ticks through the line
                MarkerLine("interval", interval, along, offset, [&] {
                    // A length of dash·√2 at ±45° spans one dash both along and across the line. A
                    // dash of 10 pixels gives 1.414 mm.
                    StrokeMarker(c, width, Mm(dash) * std::sqrt(2.0), m.kind == '5' ? 45 : -45, 0);
                });
                break;
            case '4':
                MarkerLine("interval", interval, along, offset, [&] { MarkerLayers(penMarker, nullptr); });
                break;
            default: break;
            }
        }
    }

    // ---------------------------------------------------------- areas

    void FillLayers(GLVHANDLE symbol)
    {
        const int n = core_.GetLayers(symbol);
        for (int i = 1; i <= n; ++i) FillLayer(core_.GetSymbolLayer(symbol, i));
    }

    void SimpleFill(const Rgb& c, bool solid)
    {
        BeginLayer("SimpleFill");
        Prop("color", c.Qgis());
        Prop("style", solid ? QStringLiteral("solid") : QStringLiteral("no"));
        Prop("outline_style", QStringLiteral("no"));
        Prop("outline_color", c.Qgis());
        Prop("offset", QStringLiteral("0,0"));
        x_.writeEndElement();
    }

    // Flag character 4 set to '1' marks a wallpaper fill, which keeps the full row spacing for
    // type 1.
    void FillLayer(GLVHANDLE layer)
    {
        const Rgb c = Colour(layer);
        const int type = core_.GetFillType(layer);
        const int px = LineLength(core_.GetFillPeriodX(layer)), py = LineLength(core_.GetFillPeriodY(layer));
        const int ox = LineLength(core_.GetFillOffsetX(layer)), oy = LineLength(core_.GetFillOffsetY(layer));
        const double width = PenMm(core_.GetFillWidth(layer));
        const std::string flags = core_.GetFillFlags(layer);
        const bool wallpaper = flags.size() > 4 && flags[4] == '1';
        switch (type) {
        case 0:
        case 1: {
            // Type 1 without wallpaper staggers its rows. With periods of 20 × 30 pixels the rows
            // lie 15 pixels (1.5 mm) apart, with a displacement of half a column (1 mm). Integer
            // division halves odd periods downwards, so 31 becomes 15.
            const int rowStep = type == 0 || wallpaper ? py : py / 2;
            // A period of zero or less cannot repeat, so the layer becomes an invisible fill.
            if (px <= 0 || rowStep <= 0) return SimpleFill(c, false);
            const GLVHANDLE marker = core_.GetFillMarker(layer);
            BeginLayer("PointPatternFill");
            PropMm("distance_x", Mm(px));
            PropMm("distance_y", Mm(rowStep));
            PropMm("displacement_x", type == 1 ? Mm(px / 2) : 0.0);
            PropMm("displacement_y", 0);
            PropMm("offset_x", Mm(ox));
            PropMm("offset_y", Mm(oy));
            BeginSub(QStringLiteral("marker"));
            // The layer's colour replaces the markers' own colours unless it is black.
            MarkerLayers(marker, &c);
            x_.writeEndElement();
            x_.writeEndElement();
            return;
        }
        case 2:
        case 3:
        case 4:
        case 5: {
            // The painter steps 45° and 135° hatching along the top edge: the
            // lines lie the period / √2 apart.
            const int period = type == 3 ? py : px;
            if (period <= 0) return SimpleFill(c, false);
            // Type 2 gives vertical lines spaced by the X period and moved by the X offset; type 3
            // gives horizontal ones spaced by Y. Types 4 and 5 use the X period and no offset.
            static const double angles[] = {90, 0, 45, 135};
            // For a 20-pixel period at 45° the lines lie 2 mm / √2 ≈ 1.414 mm apart.
            const double distance = type >= 4 ? Mm(period) / std::sqrt(2.0) : Mm(period);
            const GLVHANDLE fillLine = core_.GetFillLine(layer);
            BeginLayer("LinePatternFill");
            Prop("angle", Num(angles[type - 2]));
            PropMm("distance", distance);
            PropMm("line_width", width);
            Prop("color", c.Qgis());
            PropMm("offset", type == 2 ? Mm(ox) : type == 3 ? Mm(oy) : 0.0);
            BeginSub(QStringLiteral("line"));
            // Only horizontal hatching uses the layer's own line symbol, and only when that symbol
            // has layers. Every other hatch is a plain line of the fill width.
            if (type == 3 && core_.GetLayers(fillLine) >= 1) LineLayers(fillLine);
            else SimpleLine(c, width, 0);
            x_.writeEndElement();
            x_.writeEndElement();
            return;
        }
        // Type 6 is a solid area in the layer colour.
        case 6: return SimpleFill(c, true);
        default: return SimpleFill(c, false);  // transparent, raster and metafile fills show nothing
        }
    }

    QXmlStreamWriter& x_;
    const CGLYCore& core_;
    // Counter behind the sub-symbol names.
    int subs_ = 0;
};

} // namespace

// Writes a qgis_style document, version 2, with one symbol per sign that maps to a QGIS type and
// an empty colorramps element. Each sign is named "name (code)", with the name's whitespace
// simplified. The counts and the font list are handed back only when `count` is not null.
QByteArray QgisStyleXml(const CGLYCatalog& catalogue, const CGLYCore& core, const QString& title,
                        QgisExportCount* count)
{
    QByteArray xml;
    QXmlStreamWriter x(&xml);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(1);
    x.writeStartDocument();
    x.writeDTD(QStringLiteral("<!DOCTYPE qgis_style>"));
    x.writeStartElement(QStringLiteral("qgis_style"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("2"));
    x.writeStartElement(QStringLiteral("symbols"));
    StyleWriter w(x, core);
    QgisExportCount counted;
    for (const SheetSign& s : ListSigns(catalogue, core)) {
        QStringList tags;
        if (!title.isEmpty()) tags << Tag(title);
        // Group paths are split at " › " and empty parts are dropped, so a sign in "Roads ›
        // Bridges" gets both names as tags after the title.
        for (const QString& g : s.group.split(QStringLiteral(" › "), Qt::SkipEmptyParts)) tags << Tag(g);
        const QString kind = w.Sign(s.code, QStringLiteral("%1 (%2)").arg(s.name.simplified()).arg(s.code), tags);
        if (kind == QLatin1String("marker")) ++counted.markers;
        else if (kind == QLatin1String("line")) ++counted.lines;
        else if (kind == QLatin1String("fill")) ++counted.fills;
    }
    x.writeEndElement();
    x.writeEmptyElement(QStringLiteral("colorramps"));
    x.writeEndElement();
    x.writeEndDocument();
    counted.fonts = w.fonts;
    if (count) *count = counted;
    return xml;
}

// Returns an empty array for any sign not of type MARKER, and when no layer yields a glyph.
// Characters are taken from a 1000-pixel font, so the viewBox is 1000 units square, while the
// printed size comes from the tallest layer's marker height.
QByteArray MarkerSvg(const CGLYCore& core, int code)
{
    if (QString::fromStdString(core.GetSymbolType(code)).toUpper() != QLatin1String("MARKER")) return {};
    // Loading the sign fonts first lets the marker faces resolve to the suite's font files.
    LoadSignFonts();
    const GLVHANDLE symbol = core.GetSymbol(code);
    const int n = core.GetLayers(symbol);
    constexpr int kEm = 1000;
    QString paths;
    double heightMm = 0;
    for (int i = 1; i <= n; ++i) {
        const GLVHANDLE layer = core.GetSymbolLayer(symbol, i);
        QFont font(QString::fromStdString(core.GetMarkerFont(layer)));
        font.setPixelSize(kEm);
        const QRawFont raw = QRawFont::fromFont(font);
        const char32_t ch = char32_t(core.GetMarkerSmb(layer) & 0xFFFF);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
        // A layer is skipped when its font cannot be opened or its character has no glyph; glyph
        // index 0 is the font's missing glyph.
        if (!raw.isValid() || glyphs.isEmpty() || glyphs.first() == 0) continue;
        // The character's cell, centred on the picture's centre.
        const double advance = raw.advancesForGlyphIndexes(glyphs).value(0).x();
        QPainterPath path = raw.pathForGlyph(glyphs.first());
        // The advance is centred horizontally. Vertically the baseline sits at (1000 + ascent −
        // descent) / 2, so with ascent 800 and descent 200 it is at 800 and the line box fills 0
        // to 1000.
        path.translate((kEm - advance) / 2, (kEm + raw.ascent() - raw.descent()) / 2);
        if (core.GetIsMarkerRotated(layer) == 1) {
            QTransform t;
            // Rotating by −90 in Qt's downward y axis turns the glyph a quarter turn
            // counter-clockwise on screen, around the picture's centre.
            t.translate(kEm / 2.0, kEm / 2.0).rotate(-90).translate(-kEm / 2.0, -kEm / 2.0);
            path = t.map(path);
        }
        QString d;
        // Each curve element is followed by its two data elements. They are read together as one
        // cubic and then skipped.
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element el = path.elementAt(e);
            if (el.isMoveTo()) d += QStringLiteral("M%1 %2").arg(Num(el.x), Num(el.y));
            else if (el.isLineTo()) d += QStringLiteral("L%1 %2").arg(Num(el.x), Num(el.y));
            else if (el.type == QPainterPath::CurveToElement) {
                const auto c2 = path.elementAt(e + 1), end = path.elementAt(e + 2);
                d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                         .arg(Num(el.x), Num(el.y), Num(c2.x), Num(c2.y), Num(end.x), Num(end.y));
                e += 2;
            }
        }
        // Each component is written as two hex digits, so red 255, green 0, blue 16 gives #ff0010.
        const Rgb c{core.GetColorR(layer) & 0xFF, core.GetColorG(layer) & 0xFF, core.GetColorB(layer) & 0xFF};
        paths += QStringLiteral("  <path fill=\"#%1%2%3\" fill-rule=\"nonzero\" d=\"%4\"/>\n")
                     .arg(c.r, 2, 16, QLatin1Char('0'))
                     .arg(c.g, 2, 16, QLatin1Char('0'))
                     .arg(c.b, 2, 16, QLatin1Char('0'))
                     .arg(d);
        float b1 = 0, b2 = 0, b3 = 0, b4 = 0;
        core.GetMarkerBBox(layer, &b1, &b2, &b3, &b4);
        heightMm = std::max(heightMm, Mm(std::abs(MarkerLength(b4) - MarkerLength(b2))));
    }
    if (paths.isEmpty()) return {};
    // A zero height falls back to 5 mm. Width and height are equal, matching the square viewBox.
    if (heightMm <= 0) heightMm = 5;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%1mm\" "
                          "viewBox=\"0 0 %2 %2\">\n%3</svg>\n")
        .arg(Num(heightMm))
        .arg(kEm)
        .arg(paths)
        .toUtf8();
}

} // namespace moxlib
