/*
 * Holds the nine default output fields in one static table, each with a short name, a UTF-8
 * caption, a field type and a content code. FindDefaultField looks a field up by name without
 * regard to ASCII case. MakeDefaultField copies one entry into a COutField, and
 * AppendDefaultFields adds all nine in table order. TextWidthFor gives the width a content takes
 * when it is stored as text.
 */
#include "components/ledgra/DefaultFields.h"

#include <strings.h>


namespace ledgra {

const std::array<DefaultField, 9>& DefaultFieldSet()
{
    // The function-local static is built on the first call and lives until the program ends, so
    // the pointers FindDefaultField returns into it stay valid.
    static const std::array<DefaultField, 9> set = {{
        {"N", "Кол-во точек", kFieldInteger, ContentPointCount},
        {"Z", "Значение", kFieldDouble, ContentValue},
        {"Code", "Код", kFieldText, ContentCodeText},
        {"Text", "Текст", kFieldText, ContentText},
        {"SemanticT", "Семантический тип", kFieldInteger, ContentSemanticType},
        {"ScaleT", "Масштабный тип", kFieldInteger, ContentScaleType},
        {"GraphicT", "Графический тип", kFieldInteger, ContentGraphicType},
        {"Color", "Номер цвета", kFieldInteger, ContentColour},
        {"COLORREF", "Цвет", kFieldInteger, ContentColourRef},
    }};
    return set;
}

const DefaultField* FindDefaultField(std::string_view name)
{
    for (const DefaultField& field : DefaultFieldSet()) {
        std::string_view n(field.name);
        // Lengths are compared first so that "N" cannot match a longer name. strncasecmp then
        // ignores ASCII case only, so "colorref" finds COLORREF.
        if (n.size() == name.size() && ::strncasecmp(n.data(), name.data(), n.size()) == 0) return &field;
    }
    return nullptr;
}

COutField MakeDefaultField(const DefaultField& field)
{
    COutField out;
    out.name = field.name;
    out.caption = field.captionUtf8;
    out.type = field.type;
    out.content = field.content;
    return out;
}

void AppendDefaultFields(COutFieldArray& fields)
{
    for (const DefaultField& field : DefaultFieldSet()) fields.Add(MakeDefaultField(field));
}

int TextWidthFor(int content)
{
    switch (content) {
    case ContentCodeText: return 100;
    case ContentText: return 32;
    case ContentNone: return 254;
    // Every other content code, including the numeric ones, gets kDoubleWidth.
    default: return kDoubleWidth;  // a number written as text
    }
}

}  // namespace ledgra
