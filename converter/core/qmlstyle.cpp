/*
 * Assembles a QGIS style document as text. The colour expression built from the field name becomes
 * a data-defined colour of one simple marker or line symbol. An optional labeling block is added,
 * and both go into the qgis root element. Values taken from field names pass through XmlEscape;
 * everything else is fixed text.
 */
#include "converter/core/qmlstyle.h"

namespace zent6 {

// Works byte by byte, so UTF-8 sequences pass unchanged, while a"b becomes a&quot;b.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

std::string Quoted(const std::string& field)
{
    std::string q = "\"";
    // A double quote inside the name is doubled, as QGIS expressions require, so my"col becomes
    // "my""col".
    for (char c : field) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// A data-defined property of a symbol layer: the colour from the field.
std::string ColourProperty(const char* key, const std::string& expression)
{
    // The expression is escaped because its quoted field names would otherwise end the attribute:
    // "COLORREF" is written as &quot;COLORREF&quot;.
    return "            <Option type=\"Map\" name=\"" + std::string(key) +
           "\">\n"
           "              <Option value=\"true\" type=\"bool\" name=\"active\"/>\n"
           "              <Option value=\"" + XmlEscape(expression) + "\" type=\"QString\" name=\"expression\"/>\n"
           "              <Option value=\"3\" type=\"int\" name=\"type\"/>\n"
           "            </Option>\n";
}

}  // namespace

std::string ColourExpression(const std::string& colourField)
{
    const std::string f = Quoted(colourField);
    // The field holds 0x00BBGGRR. For 21930 (0x55AA), 21930 % 256 = 170 is red, floor(21930 / 256)
    // = 85 is green and floor(21930 / 65536) = 0 is blue.
    return "color_rgb(" + f + " % 256, floor(" + f + " / 256) % 256, floor(" + f + " / 65536) % 256)";
}

std::string QgisStyle(StyleGeometry geometry, const std::string& colourField, const std::string& textField)
{
    // Any geometry other than Points is drawn as lines.
    const bool points = geometry == StyleGeometry::Points;
    const std::string expression = ColourExpression(colourField);
    std::string layer;
    if (points) {
        // The fixed black fill only shows where the data-defined fillColor does not apply;
        // fillColor sets each marker's fill from the field, and the outline stays black.
        layer =
            "        <layer class=\"SimpleMarker\" enabled=\"1\" locked=\"0\" pass=\"0\">\n"
            "          <Option type=\"Map\">\n"
            "            <Option value=\"circle\" type=\"QString\" name=\"name\"/>\n"
            "            <Option value=\"2\" type=\"QString\" name=\"size\"/>\n"
            "            <Option value=\"MM\" type=\"QString\" name=\"size_unit\"/>\n"
            "            <Option value=\"0,0,0,255\" type=\"QString\" name=\"color\"/>\n"
            "            <Option value=\"0,0,0,255\" type=\"QString\" name=\"outline_color\"/>\n"
            "            <Option value=\"0.2\" type=\"QString\" name=\"outline_width\"/>\n"
            "          </Option>\n"
            "          <data_defined_properties>\n"
            "            <Option type=\"Map\">\n"
            "              <Option value=\"\" type=\"QString\" name=\"name\"/>\n"
            "              <Option type=\"Map\" name=\"properties\">\n" +
            ColourProperty("fillColor", expression) +
            "              </Option>\n"
            "              <Option value=\"collection\" type=\"QString\" name=\"type\"/>\n"
            "            </Option>\n"
            "          </data_defined_properties>\n"
            "        </layer>\n";
    } else {
        // Lines take the field's colour through outlineColor, the stroke property of a simple
        // line.
        layer =
            "        <layer class=\"SimpleLine\" enabled=\"1\" locked=\"0\" pass=\"0\">\n"
            "          <Option type=\"Map\">\n"
            "            <Option value=\"0,0,0,255\" type=\"QString\" name=\"line_color\"/>\n"
            "            <Option value=\"0.4\" type=\"QString\" name=\"line_width\"/>\n"
            "            <Option value=\"MM\" type=\"QString\" name=\"line_width_unit\"/>\n"
            "            <Option value=\"solid\" type=\"QString\" name=\"line_style\"/>\n"
            "          </Option>\n"
            "          <data_defined_properties>\n"
            "            <Option type=\"Map\">\n"
            "              <Option value=\"\" type=\"QString\" name=\"name\"/>\n"
            "              <Option type=\"Map\" name=\"properties\">\n" +
            ColourProperty("outlineColor", expression) +
            "              </Option>\n"
            "              <Option value=\"collection\" type=\"QString\" name=\"type\"/>\n"
            "            </Option>\n"
            "          </data_defined_properties>\n"
            "        </layer>\n";
    }

    std::string labels;
    // An empty textField leaves out the labeling block, and the root element then says
    // labelsEnabled 0.
    if (!textField.empty()) {
        // The label field name is escaped for its attribute, and points and lines get different
        // placement codes.
        labels =
            "  <labeling type=\"simple\">\n"
            "    <settings calloutType=\"simple\">\n"
            "      <text-style fieldName=\"" + XmlEscape(textField) + "\" isExpression=\"0\" fontSize=\"8\" "
            "fontSizeUnit=\"Point\" textColor=\"0,0,0,255\" fontFamily=\"DejaVu Sans\"/>\n"
            "      <placement placement=\"" + std::string(points ? "0" : "2") + "\"/>\n"
            // Labels from 1:50 000 and larger, where they can be read (and a
            // full view of a large layer is not spent placing them).
            "      <rendering obstacle=\"1\" drawLabels=\"1\" scaleVisibility=\"1\" scaleMin=\"0\" "
            "scaleMax=\"" + std::to_string(kLabelsFromScale) + "\"/>\n"
            "    </settings>\n"
            "  </labeling>\n";
    }

    // The symbol's type and the labelsEnabled flag follow the same tests as the layer and the
    // labels, so these parts always agree.
    return std::string("<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n") +
           "<qgis version=\"3.28.0\" styleCategories=\"Symbology|Labeling\" labelsEnabled=\"" +
           (textField.empty() ? "0" : "1") +
           "\">\n"
           "  <renderer-v2 type=\"singleSymbol\" symbollevels=\"0\" enableorderby=\"0\" forceraster=\"0\">\n"
           "    <symbols>\n"
           "      <symbol type=\"" + std::string(points ? "marker" : "line") +
           "\" name=\"0\" alpha=\"1\" clip_to_extent=\"1\" force_rhr=\"0\">\n" + layer +
           "      </symbol>\n"
           "    </symbols>\n"
           "  </renderer-v2>\n" +
           labels + "</qgis>\n";
}

}  // namespace zent6
