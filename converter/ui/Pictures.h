#pragma once
// The pictures of the converter's window, drawn by our own code: the red
// cross of the "clear this target" buttons (with its grey twin for the
// disabled state) and the program's icon.
#include <QIcon>
#include <QPixmap>

namespace zent6 {

// Side of the cross pictures in pixels (the picture is square).
inline constexpr int kCrossSize = 12;

// A cross of two diagonal strokes on a transparent background.
QPixmap DrawCross(const QColor& colour, int size = kCrossSize);
QPixmap RedCrossPicture();   // normal state of buttons 1023 / 1024
QPixmap GreyCrossPicture();  // disabled state
// Both pictures in one icon: the normal and the disabled mode.
QIcon CrossIcon();

// The program's icon (a map sheet with a point and a line on it), in the
// usual icon sizes.
QIcon ProgramIcon();
QPixmap ProgramPicture(int size);

} // namespace zent6
