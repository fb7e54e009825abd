#pragma once
// Small pictures of the list dialogs' buttons and menu items, drawn here
// (12 x 13 pixels, transparent; grey when disabled).
#include <QIcon>
#include <QPixmap>

namespace tessel {

enum class ListGlyph { Change, Delete, Add, Up, Down, Properties, Copy };

QPixmap DrawListGlyph(ListGlyph glyph, bool disabled);
QIcon ListGlyphIcon(ListGlyph glyph);

} // namespace tessel
