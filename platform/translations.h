#pragma once
// Qt's own texts (the buttons of file choosers and message boxes, the print
// dialog, the context menu of edit fields) in Russian, as everything else the
// user sees. Every program of the suite calls this right after it has made
// its QApplication.

namespace platform {

// Loads Qt's Russian translation ("qtbase_ru" from Qt's translations folder)
// and installs it in the application, once per process. False when there is
// no application or the translation is not installed (Qt then speaks
// English; nothing else changes).
bool InstallQtTranslations();

} // namespace platform
