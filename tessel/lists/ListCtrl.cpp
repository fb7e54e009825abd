/*
 * GUICListCtrl puts list-box style calls (add, find and read strings by index, select by index)
 * and a few extras (totals rows, icons addressed by column key, popup menus, sort info) on top of
 * GUICSmartList, mostly by forwarding to its item calls. Popup menus come from one registry of
 * factories keyed by menu id and shared by every list. SetPopupMenu picks the id; a right click or
 * the menu key then goes through RunMouseMenu, which builds the menu for the owning window, lets
 * that window prepare it, runs it, deletes it and passes on the chosen command. With no menu id
 * set, these events only emit rightClicked.
 */
#include "tessel/lists/ListCtrl.h"

#include "tessel/lists/DlgListCtrlToClipboard.h"
#include "tessel/lists/ListHooks.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <cstring>
#include <map>

using namespace tessel;

namespace {

// A function-local static, so it is created on first use; registering an id that is already
// present replaces its factory for every list using that id.
std::map<int, GUICListCtrl::MenuFactory>& Menus()
{
    static std::map<int, GUICListCtrl::MenuFactory> menus;
    return menus;
}

// GetString cuts texts to this many characters; the char-buffer overload passes one more byte for
// the terminating zero.
constexpr int kStringLimit = 255;

} // namespace

GUICMenuHost::~GUICMenuHost() = default;
void GUICMenuHost::OnInitPopupMenu(QMenu*, int) {}

GUICListCtrl::GUICListCtrl(QWidget* parent, unsigned style) : GUICSmartList(parent, style) {}

GUICListCtrl::~GUICListCtrl() = default;

int GUICListCtrl::AddString(const QString& text)
{
    return InsertItem(GetItemCount(), text);
}

int GUICListCtrl::InsertString(int index, const QString& text)
{
    return InsertItem(index, text);
}

bool GUICListCtrl::DeleteString(int index)
{
    return DeleteItem(index);
}

void GUICListCtrl::ResetContent()
{
    DeleteAllItems();
}

int GUICListCtrl::FindString(const QString& text, int start) const
{
    GUICFindInfo info;
    info.flags = LVFI_STRING;
    info.psz = text;
    return FindItem(info, start);
}

QString GUICListCtrl::GetString(int item) const
{
    return GUICSmartList::GetItemText(item, 0).left(kStringLimit);
}

int GUICListCtrl::GetString(char* buffer, int item) const
{
    // The buffer must hold at least kStringLimit + 1 = 256 bytes.
    return GetItemText(item, 0, buffer, kStringLimit + 1);
}

int GUICListCtrl::GetItemText(int item, int subItem, char* buffer, int size) const
{
    // Cleared first, so the buffer holds an empty string even if the base call writes nothing.
    if (buffer && size > 0) buffer[0] = '\0';
    return GUICSmartList::GetItemText(item, subItem, buffer, size);
}

int GUICListCtrl::SetTotal(int index, int weight, int image)
{
    // An index out of range appends: with 10 items, index -1 or 12 inserts at 10.
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    const quintptr all = ~quintptr(0);
    const unsigned mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0u);
    // The empty row and the totals row get weights w and w + 1 (weight 5 gives 5 and 6), so the
    // totals row sorts after the empty one and both stay below the rows with weight 0.
    const int blank = InsertItem(mask, index, QString(), 0, 0, image, all);
    SetItemWeight(blank, weight);
    const int total = InsertItem(mask, blank + 1, QStringLiteral("Итого"), 0, 0, image, all);
    SetItemWeight(total, weight + 1);
    return total;
}

int GUICListCtrl::PreSortItems(int, int, int)
{
    // Totals rows added as plain rows ("ИТОГО" last, an empty row before
    // it) get weights, so they stay at the bottom too.
    const int last = GetItemCount() - 1;
    // An empty list returns 1 without changing any weight.
    if (last < 0) return 1;
    // Only a last row with weight 0 is touched, so weights already set, such as those from
    // SetTotal, are kept.
    if (GetItemText(last, 0).compare(QStringLiteral("ИТОГО"), Qt::CaseInsensitive) == 0 &&
        GetItemWeight(last) == 0) {
        SetItemWeight(last, 2);
        if (last > 0 && GetItemText(last - 1, 0).isEmpty() && GetItemWeight(last - 1) == 0)
            SetItemWeight(last - 1, 1);
    }
    return 1;
}

unsigned GUICListCtrl::IsSelected(int item) const
{
    return GetItemState(item, LVIS_SELECTED);
}

int GUICListCtrl::GetSelIndex() const
{
    return GetSelectionMark();
}

int GUICListCtrl::GetSelString(QString& text) const
{
    const int mark = GetSelectionMark();
    text = mark >= 0 ? GetString(mark) : QString();
    return mark;
}

int GUICListCtrl::GetSelIndexes(int* buffer, int max) const
{
    // Single-selection lists return -1. At most `max` rows are counted; a null buffer only counts
    // them.
    if (GetStyle() & LVS_SINGLESEL) return -1;
    int n = 0;
    for (int r = 0; r < GetItemCount() && n < max; ++r)
        if (IsSelected(r)) {
            if (buffer) buffer[n] = r;
            ++n;
        }
    return n;
}

int GUICListCtrl::GetSelIndexes(std::vector<int>& rows) const
{
    rows.clear();
    for (int r = 0; r < GetItemCount(); ++r)
        if (IsSelected(r)) rows.push_back(r);
    return static_cast<int>(rows.size());
}

int GUICListCtrl::SetCurSel(int item)
{
    return SetSelIndex(item);
}

int GUICListCtrl::SetSelIndex(int item)
{
    // Returns 0 in every case; an index out of range changes nothing.
    if (item < 0 || item >= GetItemCount()) return 0;
    // Selected and focused; the other state bits are cleared, the check
    // box is kept.
    SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, 0xFF);
    SetSelectionMark(item);
    EnsureVisible(item);
    return 0;
}

void GUICListCtrl::SetSelIndexes(const int* rows, int count, int select)
{
    if (!rows) return;
    // The row numbers themselves are not checked here; when selecting, SetSelIndex skips rows out
    // of range, and the selection mark ends on the last selected row.
    count = std::min(count, GetItemCount());
    for (int k = 0; k < count; ++k) {
        if (select)
            SetSelIndex(rows[k]);
        else
            SetItemState(rows[k], 0, 0xFF);
    }
}

void GUICListCtrl::SetTopIndex(int item)
{
    EnsureVisible(item);
}

int GUICListCtrl::SelectByID(quintptr data)
{
    // The selected bit is cleared with item -1 before the search; the result is the row found or
    // FindItem's negative miss.
    SetItemState(-1, 0, LVIS_SELECTED);
    GUICFindInfo info;
    info.flags = LVFI_PARAM;
    info.lParam = data;
    const int row = FindItem(info, -1);
    if (row >= 0) SetSelIndex(row);
    return row;
}

// Each nonzero data value is released once and then set to 0, so a second call releases nothing
// again.
void GUICListCtrl::ClearItemData(const std::function<void(quintptr)>& release)
{
    for (int r = 0; r < GetItemCount(); ++r) {
        const quintptr data = GetItemData(r);
        if (!data) continue;
        if (release) release(data);
        SetItemData(r, 0);
    }
}

void GUICListCtrl::AddStyle(unsigned long style)
{
    ModifyStyle(0, static_cast<unsigned>(style));
}

bool GUICListCtrl::SetIcon(int item, int image, int subItem)
{
    return SetItem(item, subItem, LVIF_IMAGE, QString(), image, 0, 0, 0);
}

int GUICListCtrl::GetNumIcon(int item, int subItem) const
{
    GUICListItem it;
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    it.iSubItem = subItem;
    it.iImage = -1;
    return GetItem(it) ? it.iImage : -1;
}

bool GUICListCtrl::SetIconEx(int item, int image, int key)
{
    // A negative position means the key has no column: the call returns false here and -1 in
    // GetNumIconEx.
    const int pos = SubItem2Indx(key);
    return pos >= 0 && SetIcon(item, image, pos);
}

int GUICListCtrl::GetNumIconEx(int item, int key) const
{
    const int pos = SubItem2Indx(key);
    return pos >= 0 ? GetNumIcon(item, pos) : -1;
}

void GUICListCtrl::RegisterPopupMenu(int menuId, MenuFactory factory)
{
    Menus()[menuId] = std::move(factory);
}

void GUICListCtrl::UnregisterPopupMenu(int menuId)
{
    Menus().erase(menuId);
}

void GUICListCtrl::SetPopupMenu(int menuId, int second)
{
    menuId_ = menuId;
    menuSecond_ = second;
}

int GUICListCtrl::RunMouseMenu(int, int x, int y)
{
    if (menuId_ == 0) return 0;
    const auto it = Menus().find(menuId_);
    if (it == Menus().end() || !it->second) return 0;
    // The commands go to the window that owns the list (a dialog or a main
    // window), not to the list.
    QWidget* owner = window();
    // The menu is deleted here after it runs, so the factory must return a new heap menu on every
    // call; a null menu ends the call.
    QMenu* menu = it->second(owner);
    if (!menu) return 0;
    auto* host = dynamic_cast<GUICMenuHost*>(owner);
    if (host) host->OnInitPopupMenu(menu, menuId_);
    QAction* chosen = tessel::ExecPopupMenu(*menu, QPoint(x, y));
    // Commands are read from the action's data; 0 (no action chosen, or no int data) sends
    // nothing.
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu;
    if (command != 0) {
        if (host) host->OnMenuCommand(command);
        emit menuCommand(command);
    }
    return 0;
}

void GUICListCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base handles the press first, so the row under the pointer is already selected when the
    // menu opens.
    GUICSmartList::mousePressEvent(event);
    if (event->button() != Qt::RightButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const QPoint global = viewport()->mapToGlobal(event->position().toPoint());
    if (menuId_ != 0)
        RunMouseMenu(index.isValid() ? index.row() : -1, global.x(), global.y());
    else
        emit rightClicked(index.isValid() ? index.row() : -1, event->position().toPoint());
}

void GUICListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Menu) {
        GUICSmartList::keyReleaseEvent(event);
        return;
    }
    // The menu key opens the menu at the viewport's top-left corner, for the selection-mark row.
    const QPoint global = viewport()->mapToGlobal(QPoint(1, 1));
    if (menuId_ != 0)
        RunMouseMenu(GetSelectionMark(), global.x(), global.y());
    else
        emit rightClicked(GetSelectionMark(), QPoint(1, 1));
}

void GUICListCtrl::SaveColumnState(const QString& a, const QString& b)
{
    // The section name joins both parts with an underscore: "Orders" and "Main" give
    // "Orders_Main".
    SetRegistrySection(QStringLiteral("%1_%2").arg(a, b));
}

void GUICListCtrl::GetSortInfo(int* column, int* ascending) const
{
    int c = -1, d = 0;
    GetSortOptions(c, d);
    if (column) *column = c;
    // The base's second value is inverted: d = 1 gives ascending 0, and SetSortInfo applies the
    // same inversion in reverse.
    if (ascending) *ascending = d ? 0 : 1;
}

void GUICListCtrl::SetSortInfo(int column, int ascending)
{
    SetSortOptions(column, ascending ? 0 : 1);
}

int GUICListCtrl::CopyThisToClipboard()
{
    CDlgListCtrlToClipboard dlg(this);
    dlg.SetSource(this);
    // Returns 1 only when the dialog closes with OK.
    return dlg.DoModal() == CProResize::IDOK ? 1 : 0;
}
