#pragma once
// Dialog templates of the converter: the main dialog (102) and the About
// box (100), with the identifiers of their controls.
#include "tessel/layout/DialogTemplate.h"

namespace zent6 {

enum : int {
    IDD_ABOUTBOX = 100,
    IDD_ZENT6TOSHAPE_DIALOG = 102,
    IDM_ABOUTBOX = 0x0010,   // command of the About item
    IDR_MAINFRAME = 128,     // icon of the About box
    IDI_PROGRAM = 130,       // icon of the main dialog
    IDB_CROSS = 131,         // red cross
    IDB_CROSS_DISABLED = 132 // grey cross
};

// Controls of the main dialog.
enum : int {
    IDC_CLOSE = 2,
    IDC_DB_FRAME = 1000,
    IDC_DB_LABEL = 1001,
    IDC_DB_PATH = 1002,
    IDC_DB_SELECT = 1003,
    IDC_KVS_LABEL = 1004,
    IDC_KVS_LIST = 1005,
    IDC_PALETTE_SELECT = 1006,
    IDC_SHEET_LABEL = 1007,
    IDC_SHEET_LIST = 1008,
    IDC_PALETTE_LABEL = 1009,
    IDC_MODE_FRAME = 1010,
    IDC_PALETTE_PATH = 1011,
    IDC_POINT_LABEL = 1012,
    IDC_POINT_PATH = 1013,
    IDC_LINE_LABEL = 1014,
    IDC_LINE_PATH = 1015,
    IDC_POINT_SELECT = 1016,
    IDC_LINE_SELECT = 1017,
    IDC_CHANGE_FIELDS = 1018,
    IDC_MODE_ADD = 1019,
    IDC_MODE_OVERWRITE = 1020,
    IDC_EXECUTE = 1021,
    IDC_PROGRESS = 1022,
    IDC_POINT_CLEAR = 1023,
    IDC_LINE_CLEAR = 1024,
    IDC_ENCODING = 1025,
    IDC_ENCODING_LABEL = 1026,
    // The row of the choices for the GIS that opens the shapefiles.
    IDC_GIS_FRAME = 1027,
    IDC_SRS_LABEL = 1028,
    IDC_SRS_NAME = 1029,    // the chosen coordinate system by name
    IDC_SRS_CHANGE = 1030,  // «Изменить…»: the coordinate-system dialog
    IDC_AXES_LABEL = 1031,
    IDC_AXES = 1032,        // what the database stores first: east or north
    IDC_STYLE = 1033,       // the QGIS style beside each shapefile
    IDC_SUGGEST_LABEL = 1034,
    IDC_SUGGEST_TEXT = 1035,   // the system and axis order the data suggest, and why
    IDC_SUGGEST_APPLY = 1036,  // «Применить»: takes the suggestion
    IDC_FRAMES = 1037,         // the sheet index grid beside the targets
};

// Controls of the About box.
enum : int {
    IDC_ABOUT_ICON = 1100,
    IDC_ABOUT_TEXT = 1101,
    IDC_ABOUT_OK = 1,
};

const tessel::DialogTemplate& MainDialogTemplate();
const tessel::DialogTemplate& AboutDialogTemplate();

// The main dialog's controls that follow the window, with their anchoring
// flags, in the order they are registered with the layout engine.
struct ResizeEntry {
    int id;
    int flags;
    CR_Coff move{};  // 0: as the flags say
    CR_Coff size{};
};
std::span<const ResizeEntry> MainDialogResizeEntries();

// Texts of the About item and box.
inline constexpr const char* kAboutMenuText = "&About Zent6ToShape...";  // string 101

} // namespace zent6
