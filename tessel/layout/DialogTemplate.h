#pragma once
// Dialog templates as C++ tables. A template lists the dialog's controls in
// tab order, each with its identifier, kind, caption, rectangle in dialog
// units and style bits; BuildDialog turns it into Qt widgets that are direct
// children of the dialog, and FindControl finds a control by its identifier.
//
//   const tessel::ControlTemplate kControls[] = {
//       {1, tessel::CtlKind::DefPushButton, "OK", 10, 80, 50, 14},
//       {1002, tessel::CtlKind::Edit, "", 10, 10, 120, 14, tessel::CTL_READONLY},
//   };
//   const tessel::DialogTemplate kDialog{200, "Caption", 180, 100, "MS Shell Dlg", 8,
//                                        tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, kControls};
//
// Dialog units: x * average character width / 4, y * character height / 8
// of the dialog font.
#include "tessel/layout/ResizeMath.h"

#include <QString>
#include <span>

class QButtonGroup;
class QFont;
class QWidget;

namespace tessel {

enum class CtlKind {
    PushButton,      // QPushButton
    DefPushButton,   // QPushButton, the default button
    BitmapButton,    // QPushButton without text; the dialog gives it pictures
    CheckBox,        // QCheckBox (automatic)
    RadioButton,     // QRadioButton (automatic, exclusive within its group)
    GroupBox,        // QGroupBox, a frame behind its sibling controls
    Static,          // QLabel
    Edit,            // QLineEdit (QPlainTextEdit with CTL_MULTILINE)
    DropDownList,    // QComboBox, not editable; the height is that of the open list
    DropDown,        // QComboBox, editable
    ListBox,         // QListWidget
    ListView,        // QTreeWidget without root decoration (report view)
    TreeView,        // QTreeWidget
    ProgressBar,     // QProgressBar without text, range 0..100
    Placeholder,     // QWidget, hidden: marks an area (e.g. the minimum size)
};

// Control style bits.
enum CtlStyle : unsigned {
    CTL_GROUP = 0x1,        // starts a group (radio buttons: a new exclusive group)
    CTL_READONLY = 0x2,     // edit
    CTL_AUTOHSCROLL = 0x4,  // edit (Qt edits always scroll; kept for completeness)
    CTL_HIDDEN = 0x8,       // initially hidden
    CTL_DISABLED = 0x10,    // initially disabled
    CTL_SORTED = 0x20,      // combo and list boxes keep their items sorted
    CTL_SMOOTH = 0x40,      // progress bar (Qt's bar is always smooth)
    CTL_RIGHT = 0x80,       // static: right-aligned text
    CTL_CENTER = 0x100,     // static: centred text
    CTL_MULTILINE = 0x200,  // edit: several lines
    CTL_PASSWORD = 0x400,   // edit
    CTL_NOTABSTOP = 0x800,  // not reached with Tab
};

// Dialog style bits.
enum DlgStyle : unsigned {
    DLG_RESIZABLE = 0x1,    // sizing border
    DLG_SYSMENU = 0x2,      // window menu and close button
    DLG_MINIMIZEBOX = 0x4,
    DLG_MAXIMIZEBOX = 0x8,
    DLG_APPWINDOW = 0x10,   // shown in the task bar (every parentless Qt window is)
    DLG_CHILD = 0x20,       // a child window inside another (property page)
};

struct ControlTemplate {
    int id = 0;
    CtlKind kind = CtlKind::Static;
    const char* caption = "";  // UTF-8
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned style = 0;
};

struct DialogTemplate {
    int id = 0;
    const char* caption = "";  // UTF-8
    int cx = 0, cy = 0;         // client size in dialog units
    const char* fontFamily = "MS Shell Dlg";
    int pointSize = 8;
    unsigned style = 0;
    std::span<const ControlTemplate> controls;
};

// Registry of templates by identifier, so that a dialog can be made from a
// numeric template identifier. Keep the registered template alive (static).
void RegisterDialogTemplate(const DialogTemplate& t);
const DialogTemplate* FindDialogTemplate(int id);
struct DialogTemplateRegistrar {
    explicit DialogTemplateRegistrar(const DialogTemplate& t) { RegisterDialogTemplate(t); }
};

// The dialog font of a template (the family falls back to the system's sans
// serif font when it is not installed).
QFont DialogFont(const DialogTemplate& t);
// Base units of a font: average width of the Latin letters, rounded as the
// window system does, and the character height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Builds the template into `dialog`: caption, font, window hints, client
// size (fixed unless DLG_RESIZABLE), and every control as a direct child in
// tab order. Returns the base units that converted the rectangles.
DialogBaseUnits BuildDialog(QWidget* dialog, const DialogTemplate& t);
// One control as a child of `parent`, placed by `units`.
QWidget* CreateControl(QWidget* parent, const ControlTemplate& c, const DialogBaseUnits& units);

// Control identifiers: every control made by the builder carries one; any
// other widget may be given one. 0 means none.
void SetControlId(QWidget* w, int id);
int ControlId(const QWidget* w);
// The direct child of `owner` with this identifier, or null.
QWidget* FindControl(const QWidget* owner, int id);
template <class T>
T* FindControl(const QWidget* owner, int id)
{
    return dynamic_cast<T*>(FindControl(owner, id));
}

// The text of a control of any kind (button and label captions, edit text,
// group box title, the current text of a combo box); empty for others.
QString ControlText(const QWidget* w);
void SetControlText(QWidget* w, const QString& text);

// Radio groups, found by the identifier of any radio button of the group.
// RadioIndex gives the position of the checked button within its group
// (0 = first), or -1 when none is checked.
QButtonGroup* RadioGroup(const QWidget* owner, int radioId);
int RadioIndex(const QWidget* owner, int firstRadioId);
void SetRadioIndex(const QWidget* owner, int firstRadioId, int index);

} // namespace tessel
