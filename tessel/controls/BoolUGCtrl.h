#pragma once
// CBoolUGCtrl: a grid of cells read and written as booleans in one call,
// with a context menu from the host's resources and a small protocol with
// the parent window. When a cell is set, and when the user activates one
// (double click, Enter, or a click on its check box), the parent receives
// a message (a platform::MessageEvent: wParam the address of a CUGCell,
// lParam the column in the low and the row in the high 16 bits) and decides by its
// answer (setResult, nonzero confirms) whether the cell is marked with the
// set pen or takes the changed copy.
//
//   grid->SetMessageForActCell(WM_USER + 10);
//   // in the parent's event():
//   if (auto* m = platform::MessageEvent::From(e, WM_USER + 10)) {
//       CUGCell* cell = CBoolUGCtrl::CellOf(*m);
//       cell->SetBool(!cell->GetBool());
//       m->setResult(1);
//       return true;
//   }
#include "tessel/controls/UGCtrl.h"

#include "platform/winmsg.h"

#include <QPen>

#include <memory>

class CBoolUGCtrl : public CUGCtrl {
    Q_OBJECT
public:
    explicit CBoolUGCtrl(QWidget* parent = nullptr);
    ~CBoolUGCtrl() override;

    void QuickSetBool(long col, long row, bool value);
    bool QuickGetBool(long col, long row) const;
    void EnablePopupMenu(platform::ResourceModule module, unsigned menuId);
    // The border pen of a cell whose setting the parent confirms (not owned;
    // null: none).
    void ChangeColorOnSet(const QPen* pen) { setPen_ = pen; }
    void SetMessageForSetCell(unsigned message) { setCellMessage_ = message; }
    void SetMessageForActCell(unsigned message) { actCellMessage_ = message; }
    void DeleteAllRows();

    // The parts of a cell message.
    static CUGCell* CellOf(const platform::MessageEvent& m) { return reinterpret_cast<CUGCell*>(m.wParam()); }
    static int ColOf(const platform::MessageEvent& m) { return static_cast<int>(platform::LoWord(m.lParam())); }
    static long RowOf(const platform::MessageEvent& m) { return static_cast<long>(platform::HiWord(m.lParam())); }

    platform::ResourceModule MenuModule() const { return menuModule_; }
    unsigned MenuId() const { return menuId_; }

    void OnSetCell(int col, long row, CUGCell* cell) override;
    void OnDClicked(int col, long row, const QRect* rect, const QPoint* point, bool processed) override;
    void OnKeyDown(unsigned* vcKey, bool processed) override;
    // With an activate-cell message, a click on a check box is an
    // activation: the parent decides, as for a double click or Enter.
    void OnCheckClicked(int col, long row) override;
    int OnMenuStart(int col, long row, int section) override;

private:
    platform::ResourceModule menuModule_ = nullptr;
    unsigned menuId_ = 0;
    std::unique_ptr<QMenu> menu_;
    unsigned setCellMessage_ = 0;
    unsigned actCellMessage_ = 0;
    const QPen* setPen_ = nullptr;
};
