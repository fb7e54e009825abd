#pragma once
// The default attribute field set of the converter (nine fields, the same for
// points and lines) and the content codes that say what a field receives.
// Shared by the field dialog, COutFieldArray::SetFromTable and the run.
#include <array>
#include <string>
#include <string_view>

#include "components/ledgra/OutField.h"

namespace ledgra {

// Content codes of COutField::content.
enum Content : int {
    ContentNone = 0,
    ContentPointCount = 1,   // number of vertices, 16-bit signed
    ContentValue = 2,        // the object's value, double
    ContentCodeText = 3,     // code text derived from the object's code, at most 98 bytes
    ContentText = 4,         // the object's text, at most 32 bytes
    ContentGraphicType = 5,  // 32-bit
    ContentScaleType = 6,    // (typeBits >> 6) & 3
    ContentSemanticType = 7, // typeBits & 63
    ContentColour = 8,       // colour number, 16-bit signed
    ContentColourRef = 9,    // RGB colour value, long
};

struct DefaultField {
    const char* name;
    const char* captionUtf8;  // UTF-8
    int type;                 // kFieldText / kFieldDouble / kFieldInteger
    int content;
};

// The nine fields in their order: N, Z, Code, Text, SemanticT, ScaleT,
// GraphicT, Color, COLORREF.
const std::array<DefaultField, 9>& DefaultFieldSet();

// The default field named `name` (case-insensitive), or nullptr.
const DefaultField* FindDefaultField(std::string_view name);

// The field as a COutField (other members as new).
COutField MakeDefaultField(const DefaultField& field);

// Appends the nine default fields to `fields`, in order.
void AppendDefaultFields(COutFieldArray& fields);

// Width of a text field that holds every value of the content code, and of
// numeric fields: 100 for the code text, 32 for the text, 254 otherwise.
int TextWidthFor(int content);
inline constexpr int kDoubleWidth = 24;    // "%.15g" of any double fits
inline constexpr int kDoubleDecimals = 15;
inline constexpr int kIntegerWidth = 11;   // -2147483648

}  // namespace ledgra
