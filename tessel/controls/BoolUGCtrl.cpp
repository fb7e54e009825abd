/*
 * Implements the boolean access, the resource menu and the parent-message protocol of CBoolUGCtrl.
 * Set and activate notices go to parentWidget() through platform::SendMessage, carrying the cell's
 * address and the packed column and row. When an activate message is set, keys and check-box
 * clicks funnel into OnDClicked, so each activation takes one confirm-and-store path.
 */
#include "tessel/controls/BoolUGCtrl.h"

#include "platform/uiresources.h"

#include <QMenu>

CBoolUGCtrl::CBoolUGCtrl(QWidget* parent) : CUGCtrl(parent) {}

CBoolUGCtrl::~CBoolUGCtrl()
{
    // Clears the grid's pop-up before menu_ releases the menu it came from.
    SetPopupMenu(nullptr);
}

void CBoolUGCtrl::QuickSetBool(long col, long row, bool value)
{
    CUGCell cell;
    // A failed lookup leaves the grid unchanged.
    if (GetCell(static_cast<int>(col), row, &cell) != UG_SUCCESS) return;
    cell.SetBool(value);
    SetCell(static_cast<int>(col), row, &cell);
}

bool CBoolUGCtrl::QuickGetBool(long col, long row) const
{
    CUGCell cell;
    if (GetCell(static_cast<int>(col), row, &cell) != UG_SUCCESS) return false;
    return cell.GetBool();
}

void CBoolUGCtrl::EnablePopupMenu(platform::ResourceModule module, unsigned menuId)
{
    menuModule_ = module;
    menuId_ = menuId;
    // The earlier menu goes, with the pop-up the grid held of it.
    SetPopupMenu(nullptr);
    // reset deletes the previous menu; on a failed load menu_ stays empty and the grid has no
    // pop-up.
    menu_.reset(platform::LoadMenu(module, platform::ResName(menuId)));
    if (!menu_) return;
    // Only the first sub-menu serves as the pop-up, and the menu is enabled only when it exists.
    if (QMenu* first = platform::GetSubMenu(menu_.get(), 0)) {
        SetPopupMenu(first);
        EnableMenu(true);
    }
}

void CBoolUGCtrl::DeleteAllRows()
{
    SetRedraw(false);
    // Deleting from the last row down keeps the remaining indices valid; redraw is off to avoid a
    // repaint per deletion.
    for (long row = GetNumberRows() - 1; row >= 0; --row) DeleteRow(row);
    SetRedraw(true);
}

void CBoolUGCtrl::OnSetCell(int col, long row, CUGCell* cell)
{
    if (!setCellMessage_) return;
    const qintptr answer = platform::SendMessage(parentWidget(), setCellMessage_, reinterpret_cast<quintptr>(cell),
                                                 platform::MakeLong(static_cast<unsigned>(col), static_cast<unsigned>(row)));
    // The border changes only for a nonzero answer with a pen set.
    if (answer && setPen_) cell->SetBorderColor(setPen_);
}

void CBoolUGCtrl::OnDClicked(int col, long row, const QRect*, const QPoint*, bool processed)
{
    // Events the grid already processed are left alone.
    if (!actCellMessage_ || processed) return;
    CUGCell copy;
    if (GetCell(col, row, &copy) != UG_SUCCESS) return;
    // The parent may change the copy; only a confirmation stores it.
    const qintptr answer = platform::SendMessage(parentWidget(), actCellMessage_, reinterpret_cast<quintptr>(&copy),
                                                 platform::MakeLong(static_cast<unsigned>(col), static_cast<unsigned>(row)));
    if (!answer) return;
    SetCell(col, row, &copy);
    RedrawRange(col, row, col, row);
}

void CBoolUGCtrl::OnKeyDown(unsigned* key, bool processed)
{
    // Key code 13 activates the current cell as a double click would.
    if (key && *key == 13 && actCellMessage_ && !processed)
        OnDClicked(GetCurrentCol(), GetCurrentRow(), nullptr, nullptr, false);
}

void CBoolUGCtrl::OnCheckClicked(int col, long row)
{
    if (!actCellMessage_) {
        CUGCtrl::OnCheckClicked(col, row);
        return;
    }
    OnDClicked(col, row, nullptr, nullptr, false);
}

int CBoolUGCtrl::OnMenuStart(int col, long row, int section)
{
    return CUGCtrl::OnMenuStart(col, row, section);
}
