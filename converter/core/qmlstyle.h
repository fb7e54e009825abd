#pragma once
// A QGIS layer style (".qml") for a converted shapefile: every object drawn in
// its palette colour, taken from the COLORREF field (0x00BBGGRR: red in the
// lowest byte), points as small circles, the Text field as a label when the
// table has it. QGIS applies a ".qml" beside a shapefile when it opens it.
#include <string>

namespace zent6 {

enum class StyleGeometry { Points, Lines };

// Labels are drawn from this scale (1:N) and larger only.
inline constexpr int kLabelsFromScale = 50000;

// The style document (UTF-8 XML). colourField: the name of the COLORREF field
// as the table spells it; textField: the text field's name, "" for no label.
std::string QgisStyle(StyleGeometry geometry, const std::string& colourField, const std::string& textField);

// Text for an XML attribute or element: & < > " ' escaped.
std::string XmlEscape(const std::string& s);

// The QGIS expression that turns the COLORREF field into a colour
// ("color_rgb(...)"), as the style uses it.
std::string ColourExpression(const std::string& colourField);

}  // namespace zent6
