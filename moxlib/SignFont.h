#pragma once
// The suite's sign fonts: TrueType fonts in the folder `fonts` beside the
// programs (the topographic sign font «Zent Topo» among them), which symbol
// libraries name as the faces of their point signs. They are not installed
// system-wide, so each program that paints signs adds them to its own font
// database before it paints the first one.
#include <QString>
#include <QStringList>

namespace moxlib {

// The folder the sign fonts are read from: `fonts` in the program's folder.
QString SignFontFolder();

// Where LoadSignFonts looks: the program's `fonts`, then `fonts` beside this
// module (the suite's folder, for a host program installed elsewhere).
QStringList SignFontFolders();

// Adds every *.ttf and *.otf of SignFontFolders() to the application's fonts,
// once per process (later calls return the same list at once). Returns the
// families added. Does nothing without a QGuiApplication.
QStringList LoadSignFonts();

// The file of a sign font family LoadSignFonts added; empty for any other.
QString SignFontFile(const QString& family);

} // namespace moxlib
