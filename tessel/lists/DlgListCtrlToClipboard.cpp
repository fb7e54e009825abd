/*
 * Copies a source list to the clipboard. OnInitDialog fills a checkable list with one row per
 * source column in display order. Collect turns the checked columns, and optionally only the
 * selected rows, into a ListExport. OnOK copies that as text and can also write it to a workbook
 * opened with the desktop's spreadsheet program. Without a source, OK is disabled and OnOK does
 * nothing.
 */
#include "tessel/lists/DlgListCtrlToClipboard.h"

#include "tessel/lists/ListCtrl.h"
#include "tessel/lists/ListHooks.h"

#include "platform/msgbox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryFile>

using namespace tessel;

namespace {

const tessel::ControlTemplate kControls[] = {
    {CDlgListCtrlToClipboard::IDC_COLUMNS, CtlKind::Placeholder, "", 7, 7, 172, 118},
    {CDlgListCtrlToClipboard::IDC_SELECTED_ONLY, CtlKind::CheckBox, "Только выделенные строки", 7, 130, 172, 10},
    {CDlgListCtrlToClipboard::IDC_CAPTIONS, CtlKind::CheckBox, "Копировать заголовки столбцов", 7, 143, 172, 10},
    {CDlgListCtrlToClipboard::IDC_SPREADSHEET, CtlKind::CheckBox, "Открыть в электронной таблице", 7, 156, 172, 10},
    {1, CtlKind::DefPushButton, "OK", 7, 173, 50, 14},
    {2, CtlKind::PushButton, "Cancel", 129, 173, 50, 14},
};
const tessel::DialogTemplate kTemplate{CDlgListCtrlToClipboard::IDD, "В буфер обмена", 186, 194, "MS Shell Dlg", 8,
                                       tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, kControls};
const tessel::DialogTemplateRegistrar kRegistered(kTemplate);

} // namespace

CDlgListCtrlToClipboard::CDlgListCtrlToClipboard(QWidget* parent) : CProResize(kTemplate, parent, true, true)
{
    // The column list takes the place the template keeps for it.
    columns_ = tessel::PutListInPlace(this, IDC_COLUMNS, LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    // Lets eventFilter refit the single column when the list is resized.
    columns_->installEventFilter(this);
}

CDlgListCtrlToClipboard::~CDlgListCtrlToClipboard() = default;

int CDlgListCtrlToClipboard::DoModal()
{
    return tessel::RunModal(*this);
}

bool CDlgListCtrlToClipboard::OnInitDialog()
{
    CProResize::OnInitDialog();
    AddArea(IDC_COLUMNS, 0xA0003);
    AddArea(IDC_CAPTIONS, 0x20021);
    AddArea(IDC_SELECTED_ONLY, 0x20021);
    AddArea(IDC_SPREADSHEET, 0x20021);
    AddArea(IDOK, 0x20);
    AddArea(IDCANCEL, 0x30);
    Recalculate();

    columns_->SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    columns_->InsertColumn(0, QStringLiteral("Данные в общий буфер"), LVCFMT_LEFT, 215, -1, COLUMN_TEXT);
    columns_->EnableSorting(0);
    if (source_) {
        const std::vector<int> order = source_->GetColumnOrderArray();
        // Each row shows a column caption and starts checked. Its item data is the display
        // position p, not the column index; Collect finds rows by this value, so row order does
        // not matter.
        for (std::size_t p = 0; p < order.size(); ++p) {
            const int row = columns_->InsertItem(static_cast<int>(p), source_->GetColumnText(order[p]));
            columns_->SetItemData(row, static_cast<quintptr>(p));
            columns_->SetCheck(row, 1);
        }
    }
    // OK is disabled when there is no source or the source has no header.
    if (!source_ || !source_->GetHeaderCtrl())
        if (QWidget* ok = Control(IDOK)) ok->setEnabled(false);
    FitColumn();
    return true;
}

// The column gets the list width minus both frame edges, minus the scrollbar when the rows exceed
// a page, and at least 20 pixels. fitted_ then enables refitting on resize.
void CDlgListCtrlToClipboard::FitColumn()
{
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, columns_);
    int width = columns_->width() - 2 * edge;
    if (columns_->GetItemCount() > columns_->GetCountPerPage())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, columns_);
    columns_->SetColumnWidth(0, std::max(20, width));
    fitted_ = true;
}

bool CDlgListCtrlToClipboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == columns_ && event->type() == QEvent::Resize && fitted_) FitColumn();
    return CProResize::eventFilter(watched, event);
}

// A missing control counts as unchecked.
bool CDlgListCtrlToClipboard::IsChecked(int id) const
{
    auto* box = Control<QCheckBox>(id);
    return box && box->isChecked();
}

// For each display position it finds the row tagged with it and skips rows that are missing or
// unchecked. For example, order {2,0,1} with column 0 unchecked takes columns 2 and 1, in that
// order, for captions, types, widths and cells.
tessel::ListExport CDlgListCtrlToClipboard::Collect() const
{
    tessel::ListExport out;
    if (!source_) return out;
    out.withCaptions = IsChecked(IDC_CAPTIONS);
    const std::vector<int> order = source_->GetColumnOrderArray();
    // The columns the user left checked, in display order.
    std::vector<int> taken;
    for (std::size_t p = 0; p < order.size(); ++p) {
        GUICFindInfo find;
        find.flags = LVFI_PARAM;
        find.lParam = static_cast<quintptr>(p);
        const int row = columns_->FindItem(find, -1);
        if (row < 0 || !columns_->GetCheck(row)) continue;
        const int column = order[p];
        taken.push_back(column);
        out.captions << source_->GetColumnText(column);
        out.types.push_back(source_->GetColumnType(column));
        out.widths.push_back(source_->GetColumnWidth(column));
    }
    const bool selectedOnly = IsChecked(IDC_SELECTED_ONLY);
    // Every included source row is added even when no column is checked; such a row is then an
    // empty list.
    for (int r = 0; r < source_->GetItemCount(); ++r) {
        if (selectedOnly && !source_->IsSelected(r)) continue;
        QStringList row;
        for (int column : taken) row << source_->GetItemText(r, column);
        out.rows.push_back(row);
    }
    return out;
}

void CDlgListCtrlToClipboard::OnOK()
{
    if (!source_) return;
    const tessel::ListExport data = Collect();
    if (!CProResizeBase::CopyToClipboard(tessel::ClipboardText(data))) return;  // the reason was shown
    if (!IsChecked(IDC_SPREADSHEET)) {
        EndDialog(IDOK);
        return;
    }
    // The same rows as a workbook in the temporary folder, opened with the
    // desktop's program for spreadsheets.
    QTemporaryFile name(QDir::temp().filePath(
        QStringLiteral("Список-%1-XXXXXX.xlsx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))));
    // The file must outlive this object so the spreadsheet program can open it.
    name.setAutoRemove(false);
    if (!name.open()) {
        platform::MessageBox(QStringLiteral("Не могу создать файл электронной таблицы в папке %1.")
                                 .arg(QDir::toNativeSeparators(QDir::tempPath())),
                             QStringLiteral("Ошибка"), platform::MB_OK | platform::MB_ICONINFORMATION, this);
        return;
    }
    // The generated name is kept and the handle closed before WriteXlsx writes to the path itself.
    const QString path = name.fileName();
    name.close();
    QString why;
    if (!tessel::WriteXlsx(data, path, &why)) {
        platform::MessageBox(QStringLiteral("Не могу записать файл электронной таблицы\n%1\n(%2).")
                                 .arg(QDir::toNativeSeparators(path), why),
                             QStringLiteral("Ошибка"), platform::MB_OK | platform::MB_ICONINFORMATION, this);
        return;
    }
    // workbook_ records the path as soon as the file is written, even if opening it then fails.
    workbook_ = path;
    if (!tessel::OpenWithDesktop(path)) {
        // The clipboard already holds the text; the file stays for the user.
        platform::MessageBox(QStringLiteral("Не могу открыть электронную таблицу.\nВозможно, программа для файлов "
                                            ".xlsx не установлена на этой машине.\nФайл сохранён:\n%1")
                                 .arg(QDir::toNativeSeparators(path)),
                             QStringLiteral("Ошибка"), platform::MB_OK | platform::MB_ICONINFORMATION, this);
        return;
    }
    EndDialog(IDOK);
}
