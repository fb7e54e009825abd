#pragma once
// The module's pictures, drawn in code: the nine tree icons (16 × 16) by
// their resource numbers and the module's own icon.
#include <QIcon>
#include <QPixmap>

namespace moxlib {

enum MoxIconId {
    IDI_MOX_COMPOSITE = 4004,  // composite signs and items of type 4
    IDI_MOX_FILL = 4005,
    IDI_MOX_MARKER = 4006,
    IDI_MOX_PEN = 4007,
    IDI_MOX_GROUP_OPEN = 4008,  // a group or the library, selected
    IDI_MOX_TABLE1 = 4009,      // tables with one, two, three dimensions
    IDI_MOX_TABLE2 = 4010,
    IDI_MOX_TABLE3 = 4011,
    IDI_MOX_GROUP = 4014,       // a group or the library
};

// The 16 × 16 picture of one of the nine icons; null for any other number.
QPixmap MoxIconPixmap(int id);
// The icon for a tree item: `image` normally, `selected` when selected.
QIcon MoxItemIcon(int image, int selected);
// IDR_ICO_MOXLIB: the module's icon (a sheet of map signs), in several sizes.
QIcon MoxLibIcon();

} // namespace moxlib
