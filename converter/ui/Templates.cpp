#include "converter/ui/Templates.h"

namespace zent6 {

using tessel::CtlKind;
using namespace tessel;  // style bits

namespace {

// Template 102, in tab order.
const ControlTemplate kMainControls[] = {
    {IDC_EXECUTE, CtlKind::PushButton, "Расчёт", 7, 327, 78, 14},
    {IDC_CLOSE, CtlKind::PushButton, "Закрыть", 419, 327, 78, 14},
    {IDC_DB_FRAME, CtlKind::GroupBox, "  Выбор БД ЗЕНТ 6  ", 15, 15, 403, 39},
    {IDC_DB_LABEL, CtlKind::Static, "Путь к БД:", 45, 29, 51, 14},
    {IDC_DB_PATH, CtlKind::Edit, "", 104, 29, 230, 14, CTL_READONLY | CTL_AUTOHSCROLL},
    {IDC_DB_SELECT, CtlKind::PushButton, "•••", 350, 29, 52, 14},
    {IDC_KVS_LABEL, CtlKind::Static, "КВС (№ - название):", 18, 64, 83, 14},
    {IDC_KVS_LIST, CtlKind::DropDownList, "", 104, 64, 230, 84},
    {IDC_PALETTE_SELECT, CtlKind::PushButton, "Выбор палитры...", 350, 62, 79, 14},
    {IDC_SHEET_LABEL, CtlKind::Static, "Лист:", 68, 93, 33, 14},
    {IDC_SHEET_LIST, CtlKind::DropDownList, "", 104, 94, 230, 84},
    {IDC_PALETTE_LABEL, CtlKind::Static, "Выбранная палитра:", 351, 80, 85, 11},
    {IDC_PALETTE_PATH, CtlKind::Edit, "", 350, 92, 139, 14, CTL_READONLY},
    {IDC_POINT_LABEL, CtlKind::Static, "Путь / Имя Shape файла (точечного):", 18, 213, 140, 12},
    {IDC_POINT_PATH, CtlKind::Edit, "", 18, 227, 239, 14, CTL_READONLY},
    {IDC_LINE_LABEL, CtlKind::Static, "Путь / Имя Shape файла (линейного):", 18, 249, 140, 12},
    {IDC_LINE_PATH, CtlKind::Edit, "", 18, 263, 239, 14, CTL_READONLY},
    {IDC_POINT_SELECT, CtlKind::PushButton, "•••", 276, 227, 52, 14},
    {IDC_LINE_SELECT, CtlKind::PushButton, "•••", 276, 263, 52, 14},
    {IDC_CHANGE_FIELDS, CtlKind::PushButton, "Изменить атрибуты", 396, 245, 93, 14},
    {IDC_MODE_FRAME, CtlKind::GroupBox, "", 18, 285, 182, 30},
    {IDC_MODE_ADD, CtlKind::RadioButton, "Добавлять", 37, 296, 70, 13, CTL_GROUP},
    {IDC_MODE_OVERWRITE, CtlKind::RadioButton, "Перезаписывать", 109, 296, 81, 13},
    {IDC_PROGRESS, CtlKind::ProgressBar, "", 94, 327, 316, 9, CTL_SMOOTH | CTL_HIDDEN},
    {IDC_POINT_CLEAR, CtlKind::BitmapButton, "", 346, 227, 20, 14},
    {IDC_LINE_CLEAR, CtlKind::BitmapButton, "", 346, 263, 20, 14},
    {IDC_ENCODING, CtlKind::DropDownList, "", 266, 295, 62, 46, CTL_SORTED},
    {IDC_ENCODING_LABEL, CtlKind::Static, "Кодировка:", 207, 295, 54, 12, CTL_RIGHT},
    // The choices for the GIS, between the sheet and the targets.
    {IDC_GIS_FRAME, CtlKind::GroupBox, "  Координаты и оформление  ", 15, 132, 474, 68},
    {IDC_SRS_LABEL, CtlKind::Static, "Система координат:", 18, 146, 83, 12},
    {IDC_SRS_NAME, CtlKind::Edit, "", 104, 144, 230, 14, CTL_READONLY | CTL_AUTOHSCROLL},
    {IDC_SRS_CHANGE, CtlKind::PushButton, "Изменить…", 340, 144, 60, 14},
    {IDC_AXES_LABEL, CtlKind::Static, "Порядок осей в БД:", 18, 164, 83, 12},
    {IDC_AXES, CtlKind::DropDownList, "", 104, 162, 230, 46},
    {IDC_STYLE, CtlKind::CheckBox, "Стиль для QGIS (.qml)", 340, 163, 140, 13},
    {IDC_SUGGEST_LABEL, CtlKind::Static, "По данным БД:", 18, 182, 83, 12},
    {IDC_SUGGEST_TEXT, CtlKind::Edit, "", 104, 180, 230, 14, CTL_READONLY | CTL_AUTOHSCROLL},
    {IDC_SUGGEST_APPLY, CtlKind::PushButton, "Применить", 340, 180, 60, 14},
    {IDC_FRAMES, CtlKind::CheckBox, "Рамки листов", 408, 181, 78, 13},
};

const DialogTemplate kMainDialog{
    IDD_ZENT6TOSHAPE_DIALOG,
    "ЗЕНТ10 - Конвертация из ЗЕНТ 6 в Shape",
    504, 348,
    "MS Shell Dlg", 8,
    DLG_RESIZABLE | DLG_SYSMENU | DLG_MINIMIZEBOX | DLG_MAXIMIZEBOX | DLG_APPWINDOW,
    kMainControls,
};

// Template 100: a fixed-size box.
const ControlTemplate kAboutControls[] = {
    {IDC_ABOUT_ICON, CtlKind::Static, "", 11, 17, 20, 20},
    {IDC_ABOUT_TEXT, CtlKind::Static, "Zent6ToShape Version 1.0", 40, 10, 119, 8, CTL_NOTABSTOP},
    {IDC_ABOUT_OK, CtlKind::DefPushButton, "OK", 178, 7, 50, 14, CTL_GROUP},
};

const DialogTemplate kAboutDialog{
    IDD_ABOUTBOX, "About Zent6ToShape", 235, 55, "MS Shell Dlg", 8, DLG_SYSMENU, kAboutControls,
};

// 0x10 follows the right edge, 0x20 the bottom edge, 0x30 both; 0x20001
// stretches to the right; 0x20021 stretches to the right and follows the
// bottom. The palette column shares the width gained with the two lists on
// its left: they take half of it, the palette field moves by half and
// stretches by the other half, its label and button move by half.
// Height gained opens the gaps between the blocks of the form (database;
// КВС, sheet, palette and the GIS row; targets and mode) a little and goes
// mostly above the buttons, so that a maximised form neither gathers it
// all in one band between two of its blocks nor scatters them over the
// screen: the second block moves down by a sixth of it, the third by a
// third, the buttons by all of it. (The lists are drop-down lists: taller
// would not show more.)
constexpr double kSecondBlock = 1.0 / 6.0, kThirdBlock = 1.0 / 3.0;
const ResizeEntry kResizeEntries[] = {
    {IDC_POINT_PATH, 0x20021, {0, kThirdBlock}},    {IDC_POINT_SELECT, 0x30, {0, kThirdBlock}},
    {IDC_LINE_PATH, 0x20021, {0, kThirdBlock}},     {IDC_LINE_SELECT, 0x30, {0, kThirdBlock}},
    {IDC_CHANGE_FIELDS, 0x30, {0, kThirdBlock}},    {IDC_POINT_LABEL, 0x20, {0, kThirdBlock}},
    {IDC_LINE_LABEL, 0x20, {0, kThirdBlock}},       {IDC_MODE_FRAME, 0x20, {0, kThirdBlock}},
    {IDC_MODE_ADD, 0x20, {0, kThirdBlock}},         {IDC_MODE_OVERWRITE, 0x20, {0, kThirdBlock}},
    {IDC_POINT_CLEAR, 0x30, {0, kThirdBlock}},      {IDC_LINE_CLEAR, 0x30, {0, kThirdBlock}},
    {IDC_ENCODING_LABEL, 0x20, {0, kThirdBlock}},   {IDC_ENCODING, 0x20, {0, kThirdBlock}},
    {IDC_DB_SELECT, 0x10},
    {IDC_DB_PATH, 0x20001},
    {IDC_KVS_LABEL, 0x20, {0, kSecondBlock}},
    {IDC_KVS_LIST, 0x20021, {0, kSecondBlock}, {0.5, 0}},
    {IDC_SHEET_LABEL, 0x20, {0, kSecondBlock}},
    {IDC_SHEET_LIST, 0x20021, {0, kSecondBlock}, {0.5, 0}},
    {IDC_DB_FRAME, 0x20001},
    {IDC_PALETTE_PATH, 0x20031, {0.5, kSecondBlock}, {0.5, 0}},
    {IDC_PALETTE_SELECT, 0x30, {0.5, kSecondBlock}},
    {IDC_PALETTE_LABEL, 0x30, {0.5, kSecondBlock}},
    {IDC_EXECUTE, 0x20},          {IDC_CLOSE, 0x30},
    {IDC_PROGRESS, 0x20021},
    // The GIS row moves with the block above it and stretches with the
    // window; its button and check box keep to its right end.
    {IDC_GIS_FRAME, 0x20021, {0, kSecondBlock}},
    {IDC_SRS_LABEL, 0x20, {0, kSecondBlock}},
    {IDC_SRS_NAME, 0x20021, {0, kSecondBlock}},
    {IDC_SRS_CHANGE, 0x30, {0, kSecondBlock}},
    {IDC_AXES_LABEL, 0x20, {0, kSecondBlock}},
    {IDC_AXES, 0x20021, {0, kSecondBlock}},
    {IDC_STYLE, 0x30, {0, kSecondBlock}},
    {IDC_SUGGEST_LABEL, 0x20, {0, kSecondBlock}},
    {IDC_SUGGEST_TEXT, 0x20021, {0, kSecondBlock}},
    {IDC_SUGGEST_APPLY, 0x30, {0, kSecondBlock}},
    {IDC_FRAMES, 0x30, {0, kSecondBlock}},
};

} // namespace

const tessel::DialogTemplate& MainDialogTemplate()
{
    static const DialogTemplateRegistrar registrar(kMainDialog);
    return kMainDialog;
}

const tessel::DialogTemplate& AboutDialogTemplate()
{
    static const DialogTemplateRegistrar registrar(kAboutDialog);
    return kAboutDialog;
}

std::span<const ResizeEntry> MainDialogResizeEntries() { return kResizeEntries; }

} // namespace zent6
