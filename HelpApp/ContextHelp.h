#pragma once
// Context help of the suite: how a window carries its help number, how a
// topic is found by walking the widget tree, how a topic becomes a page file,
// and the arithmetic of the help window's placement. Plain functions, so that
// tests can call them with numbers and small widget trees.
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Special topic numbers.
enum : int {
    ZHSM_TOPIC_FIRST = 0,    // the module's first page
    ZHSM_TOPIC_CONTENT = 1,  // the contents (replaced by the default topic)
};

// Dynamic properties through which widgets carry help data:
//  - "zentHelpId" on a dialog (or a property page): its help number, the
//    template id of the dialog;
//  - "zentContextHelpId" on any widget: its context help id; a widget that
//    has it stops the topic walk, even with the id 0;
//  - "zentControlId" on a control: its control id (shown in the trace only);
//  - "zentHelpModule" on a window of a library: the library's module file,
//    whose name then names the help pages (default: the program's own).
inline constexpr const char* kZentHelpIdProperty = "zentHelpId";
inline constexpr const char* kZentContextHelpIdProperty = "zentContextHelpId";
inline constexpr const char* kZentControlIdProperty = "zentControlId";
inline constexpr const char* kZentHelpModuleProperty = "zentHelpModule";
//  - "zentHelpAnchor" on a control or a group of them: the section of the
//    window's page that tells about it (an anchor name of the page).
inline constexpr const char* kZentHelpAnchorProperty = "zentHelpAnchor";

void ZentSetHelpId(QWidget* dialog, unsigned helpId);
void ZentSetContextHelpId(QWidget* widget, unsigned contextHelpId);
void ZentSetHelpModule(QWidget* window, const QString& moduleFile);
void ZentSetHelpAnchor(QWidget* widget, const QString& anchor);

// True when the widget carries a context help id (the context-help style).
bool ZentHasContextHelp(const QWidget* widget);
// A window's help number: its context help id; else the dialog's help number;
// else, for a tab widget (property sheet), its current page's; else 0.
unsigned ZentGetWindowHelpID(const QWidget* widget);

// The widgets where the topic walk starts, in the order they are tried.
struct ZentHelpProbeStarts {
    QWidget* mousePoint = nullptr;  // under the cursor while the left button is down
    QWidget* capture = nullptr;     // the widget that grabs the mouse
    QWidget* focus = nullptr;       // the focus widget
    QWidget* active = nullptr;      // the active popup/modal window of the main window
};

// Walks from start up through parents until a widget with a help number (or
// a context help id) is met, appending the walk to trace. True when found;
// window and topic then name the widget and its number (else nullptr, 0).
bool ZentHelpProbe(QWidget* start, QWidget*& window, int& topic, QString& trace);
// The four attempts of the topic search, the first that finds a number wins;
// all failing give topic 0 and no window.
int ZentHelpTopicWalk(const ZentHelpProbeStarts& starts, QWidget*& window, QString& trace);
// The section of the page the help opens at: the first anchor met on the
// way from `start` up to `window` (the widget whose number the walk used),
// "" when there is none or `start` does not lie within `window`.
QString ZentHelpAnchor(QWidget* start, QWidget* window);
// The same for the walk over `starts`: taken from the first start that lies
// within `window`.
QString ZentHelpAnchor(const ZentHelpProbeStarts& starts, QWidget* window);
// The live starts: mouse, grabber, focus widget, active popup or modal
// window (or the main window itself), nothing for the last one without a
// main window.
ZentHelpProbeStarts ZentHelpCurrentStarts(QWidget* mainWindow);

// A window text as the trace shows it: longer than 25 characters becomes the
// first 24 and "…"; carriage returns, line feeds and tabs are dropped.
QString ZentHelpShortTitle(const QString& text);
// The text a widget shows (button, label, edit, group box, window title).
QString ZentHelpWidgetText(const QWidget* widget);
// "class (Class::Base::...)" for the trace.
QString ZentHelpDescription(const QWidget* widget);

// The module name of a module file: no folder, no extension, every trailing
// '_' and 'D' removed ("ToolD.exe" and "Tool_D.exe" give "Tool").
QString ZentHelpModuleName(const QString& moduleFile);
// The help folder: the "Help" setting when not empty, else the program
// folder followed by "HELP".
QString ZentHelpFolder(const QString& helpSetting, const QString& programFolder);
// Folder (a separator added when missing) + "%s_%05ld" + ".HTML".
QString ZentHelpPageFile(const QString& folder, const QString& moduleName, long topic);
// " первая страница" for topic 0, " содержание" for the default topic, else "".
QString ZentHelpTopicLabel(long topic, long defaultTopic);
// The developer box text.
QString ZentHelpDeveloperText(const QString& moduleName, long topic, const QString& label, const QString& trace,
                              const QString& result);
// "SUCCESS" when the page can be opened for reading, else
// "ERROR N <errno> - <system text>".
QString ZentHelpPageResult(const QString& pageFile, bool* ok = nullptr);

// Placement of the help window. Stored values come from the profile section
// "Help" (absent ones take the defaults: a sixth of the work area from the
// corner, two thirds of it in size); values off the screen are corrected.
struct ZentHelpStoredPlacement {
    bool hasLeft = false, hasTop = false, hasWidth = false, hasHeight = false;
    int left = 0, top = 0, width = 0, height = 0;
};
// workArea: the full-screen work area size; screen: the screen size.
QRect ZentHelpPlacement(const ZentHelpStoredPlacement& stored, QSize workArea, QSize screen);
ZentHelpStoredPlacement ZentHelpReadPlacement();
void ZentHelpWritePlacement(const QRect& r);
