#pragma once
// GUICListCtrl: the smart list with list-box-style operations, totals rows
// ("Итого"), selection operations, a right-click pop-up menu and the copy
// to the clipboard or a spreadsheet (CDlgListCtrlToClipboard).
#include "tessel/lists/SmartList.h"

#include <QString>

#include <functional>
#include <vector>

class QMenu;

// A window that receives the commands of a list's pop-up menu (the dialog
// or main window that owns the list).
class GUICMenuHost {
public:
    virtual ~GUICMenuHost();
    // Called after the menu was made and before it shows.
    virtual void OnInitPopupMenu(QMenu* menu, int menuId);
    // A command chosen in the menu.
    virtual void OnMenuCommand(int commandId) = 0;
};

class GUICListCtrl : public GUICSmartList {
    Q_OBJECT
public:
    explicit GUICListCtrl(QWidget* parent = nullptr,
                          unsigned style = tessel::LVS_REPORT | tessel::LVS_OWNERDATA | tessel::LVS_SHOWSELALWAYS);
    ~GUICListCtrl() override;

    // ---- list-box style
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    bool DeleteString(int index);
    void ResetContent();
    // Row whose column-0 text is the whole text, searching from the row
    // after `start` (the ordinary list ignores case, custom mode does not).
    int FindString(const QString& text, int start = -1) const;
    int GetCount() const { return GetItemCount(); }
    QString GetString(int item) const;              // at most 255 characters
    int GetString(char* buffer, int item) const;    // buffer of 256 bytes

    // Empty at the buffer start first, as the list-box form does.
    using GUICSmartList::GetItemText;
    int GetItemText(int item, int subItem, char* buffer, int size) const;

    // An empty row and an "Итого" row at `index` (-1: at the end), item
    // data all bits set, weights `weight` and `weight` + 1; returns the
    // index of the "Итого" row.
    int SetTotal(int index = -1, int weight = 1, int image = -1);

    // ---- selection
    unsigned IsSelected(int item) const;
    int GetSelIndex() const;
    int GetSelString(QString& text) const;
    int GetSelIndexes(int* buffer, int max) const;     // -1 for a single-selection list
    int GetSelIndexes(std::vector<int>& rows) const;
    int SetCurSel(int item);
    int SetSelIndex(int item);
    void SetSelIndexes(const int* rows, int count, int select);
    void SetTopIndex(int item);
    int SelectByID(quintptr data);
    // For every row with item data, hands the data to `release` (which
    // frees what it points to) and sets it to 0.
    void ClearItemData(const std::function<void(quintptr)>& release);
    void AddStyle(unsigned long style);
    bool SetIcon(int item, int image, int subItem = 0);
    int GetNumIcon(int item, int subItem = 0) const;
    bool SetIconEx(int item, int image, int key);
    int GetNumIconEx(int item, int key) const;

    // ---- pop-up menu: a menu the host registered under an identifier
    using MenuFactory = std::function<QMenu*(QWidget* owner)>;
    static void RegisterPopupMenu(int menuId, MenuFactory factory);
    static void UnregisterPopupMenu(int menuId);
    void SetPopupMenu(int menuId, int second = 0);
    int GetPopupMenu() const { return menuId_; }
    int RunMouseMenu(int item, int x, int y);

    // ---- state and sorting
    void SaveColumnState(const QString& a, const QString& b);
    int LoadColumnWidths() { return LoadState(); }
    int SaveColumnWidths() { return SaveState(); }
    void GetSortInfo(int* column, int* ascending) const;
    void SetSortInfo(int column, int ascending);
    int ReSortItemsColumn() { return SortItems(); }

    // The copy dialog for this list; 1 when the user confirmed.
    int CopyThisToClipboard();

signals:
    // A command chosen in the pop-up menu (also given to the owner when it
    // is a GUICMenuHost).
    void menuCommand(int commandId);

protected:
    int PreSortItems(int column, int descending, int type) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int menuId_ = 0;
    int menuSecond_ = 0;
};
