#pragma once
// GUICSmartList: the library's report list on QTableView.
//
// Two modes. In custom mode (the list style has LVS_OWNERDATA and the
// custom-mode switch is on, the default) the list keeps every item in its
// own item store (GUICItemStore) and the view asks a thin model for the
// rows on screen only, selection and check boxes included; sorting by a
// header click reorders the store. In standard mode the items live in an
// ordinary QStandardItemModel and a header click only turns the arrow
// (a derived class sorts in PreSortItems).
//
// Columns have a caption, an alignment (0 left, 1 right, 2 centre), a type
// for sorting (0 text, 1 number, 2 date, 3 month) and a key that stays with
// the column when others are inserted in front of it.
#include "tessel/lists/HeaderCtrl.h"
#include "tessel/lists/ItemStore.h"
#include "tessel/lists/ListCompare.h"

#include <QIcon>
#include <QList>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <vector>

class QStandardItemModel;
class QStandardItem;
class GUICSmartListModel;

namespace tessel {

// List styles.
enum : unsigned {
    LVS_REPORT = 0x1,
    LVS_SINGLESEL = 0x4,
    LVS_SHOWSELALWAYS = 0x8,
    LVS_EDITLABELS = 0x200,
    LVS_OWNERDATA = 0x1000,
    LVS_NOCOLUMNHEADER = 0x4000,
};
// Extended list styles.
enum : unsigned {
    LVS_EX_GRIDLINES = 0x1,
    LVS_EX_CHECKBOXES = 0x4,
    LVS_EX_FULLROWSELECT = 0x20,
};
// Column description masks.
enum : unsigned {
    LVCF_FMT = 0x1,
    LVCF_WIDTH = 0x2,
    LVCF_TEXT = 0x4,
    LVCF_SUBITEM = 0x8,
    LVCF_IMAGE = 0x10,
};
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

} // namespace tessel

struct GUICListColumn {
    unsigned mask = 0;
    int fmt = tessel::LVCFMT_LEFT;
    int cx = -1;
    QString text;
    int iSubItem = 0;
    int iImage = -1;
};

class GUICSmartList : public QTableView {
    Q_OBJECT
public:
    explicit GUICSmartList(QWidget* parent = nullptr,
                           unsigned style = tessel::LVS_REPORT | tessel::LVS_OWNERDATA | tessel::LVS_SHOWSELALWAYS);
    ~GUICSmartList() override;

    // ---- style
    unsigned GetStyle() const { return style_; }
    void ModifyStyle(unsigned remove, unsigned add);
    unsigned GetExtendedStyle() const { return exStyle_; }
    void SetExtendedStyle(unsigned long exStyle);
    void EnableCustomMode();
    void DisableCustomMode();
    virtual int IsCustom() const;
    // Pictures for items and columns, by index.
    void SetImageList(const QList<QIcon>& images);
    const QList<QIcon>& GetImageList() const { return images_; }

    // ---- items (both modes)
    int InsertItem(const GUICListItem& item);
    int InsertItem(int index, const QString& text);
    int InsertItem(int index, const QString& text, int image);
    int InsertItem(unsigned mask, int index, const QString& text, unsigned state, unsigned stateMask, int image,
                   quintptr data);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    bool GetItem(GUICListItem& item) const;
    bool SetItem(const GUICListItem& item);
    bool SetItem(int item, int subItem, unsigned mask, const QString& text, int image, unsigned state,
                 unsigned stateMask, quintptr data);
    // The text of a cell (custom mode: at most 1023 characters).
    QString GetItemText(int item, int subItem) const;
    // The text into a UTF-8 buffer of `size` bytes, cut at a character
    // boundary and always ended; returns its length in bytes.
    int GetItemText(int item, int subItem, char* buffer, int size) const;
    bool SetItemText(int item, int subItem, const QString& text);
    quintptr GetItemData(int item) const;
    bool SetItemData(int item, quintptr data);
    std::uint64_t GetItemData64(int item) const;       // custom mode only
    bool SetItemData64(int item, std::uint64_t data);  // custom mode only
    int GetItemWeight(int item) const;                 // custom mode only
    bool SetItemWeight(int item, int weight);          // custom mode only
    unsigned GetItemState(int item, unsigned mask) const;
    bool SetItemState(int item, unsigned state, unsigned mask);
    bool SetItemState(int item, const GUICListItem& item2);
    bool GetCheck(int item) const;
    bool SetCheck(int item, int check = 1);
    int FindItem(const GUICFindInfo& info, int start = -1) const;
    int GetItemCount() const;
    void SetItemCount(int count);                              // custom mode: nothing
    void SetItemCountEx(int count, unsigned long flags = 0);   // custom mode: nothing
    // The row that has the focus, or -1.
    int GetFocusedItem() const;
    // The selection mark: the row the user last clicked or moved to.
    int GetSelectionMark() const { return mark_; }
    void SetSelectionMark(int row) { mark_ = row; }
    int GetSelectedCount() const;
    bool EnsureVisible(int row);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    // Suspends (false) and resumes (true) drawing; while suspended the
    // view learns of inserted and deleted rows only once, at the resume.
    void SetRedraw(bool redraw);
    // Starts in-place editing of a row's column-0 text.
    bool EditLabel(int row);
    bool IsEditingLabel() const { return editRow_ >= 0; }

    // ---- columns
    int InsertColumn(int position, const QString& caption, int alignment = tessel::LVCFMT_LEFT, int width = -1,
                     int key = -1, int type = tessel::COLUMN_TEXT, int image = -1);
    int InsertColumn(int position, const GUICListColumn& column, int type = tessel::COLUMN_TEXT);
    bool DeleteColumn(int position);
    void DeleteAllColumns();
    int GetColumnsCount() const;
    bool SetColumnText(int column, const QString& text);
    QString GetColumnText(int column) const;  // at most 511 characters
    int GetColumnText(int column, char* buffer, int size) const;
    bool SetColumnFormat(int column, int format);
    int GetColumnFormat(int column) const;
    bool SetColumnType(int column, int type);
    int GetColumnType(int column) const;
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    // Display position p shows column GetColumnOrder()[p].
    std::vector<int> GetColumnOrderArray() const;
    bool SetColumnOrderArray(const std::vector<int>& order);

    // ---- column keys
    int Indx2SubItem(int position) const;
    int SubItem2Indx(int key) const;
    bool GetItemEx(GUICListItem& item) const;   // item.iSubItem is a key
    bool SetItemEx(const GUICListItem& item);   // item.iSubItem is a key
    bool SetItemEx(int item, int key, unsigned mask, const QString& text, int image, unsigned state,
                   unsigned stateMask, quintptr data);
    QString GetItemTextEx(int item, int key) const;
    int GetItemTextEx(int item, int key, char* buffer, int size) const;
    bool SetItemTextEx(int item, int key, const QString& text);

    // ---- sorting and state
    void SetSortOptions(int column, int descending);
    void GetSortOptions(int& column, int& descending) const;
    void EnableSorting(int enable);
    int IsSortingEnabled() const;
    int SortItems();
    void SetRegistrySection(const QString& section) { section_ = section; }
    const QString& GetRegistrySection() const { return section_; }
    int LoadState();
    int SaveState();
    GUICHeaderCtrl* GetHeaderCtrl() const;
    void Initialize();

    static int CompareProc(const QString& a, const QString& b, int type);
    static int CompareStrings(const QString& a, const QString& b);
    static int CompareNumbers(const QString& a, const QString& b);
    static int CompareDates(const QString& a, const QString& b);
    static int CompareMonths(const QString& a, const QString& b);
    // Qt widgets need no window class; dialog tables make the list by its
    // identifier. Kept for hosts that call it; always true.
    static bool RegisterClass() { return true; }

    // The sort request (a header click, SetSortOptions, SortItems): -1 when
    // PreSortItems refused it, else 1.
    int OnSort(int column, int descending);

    // The store (custom mode), for hosts that fill large lists directly.
    GUICItemStore& Store() { return store_; }
    const GUICItemStore& Store() const { return store_; }
    // Tells the view about rows added to the store directly.
    void StoreChanged();

    // How many answers the custom-mode model has given the view so far
    // (the view asks only for the rows it shows).
    long long DataRequests() const;

    // Ctrl+F: the search dialog, then find next or mark all.
    void OnSearch();
    // The search itself, as confirmed in the dialog. Returns how many rows
    // match (0: nothing found, said with the error beep) and tells it by
    // `searched`.
    int Search(const QString& text, bool fullMatch, bool markAll);

    // In-place editing, answered by the owner: whether editing may begin;
    // at the end the row, whether a text was delivered (Escape and an
    // unchanged text deliver none), the text and how it ended (Enter,
    // Escape or neither). Returns whether the text is taken as it is.
    enum class EditEnd { Other, Enter, Escape };
    std::function<bool(int row)> onBeginLabelEdit;
    std::function<bool(int row, bool delivered, const QString& text, EditEnd how)> onEndLabelEdit;

signals:
    // A row's state changed (row -1: every row).
    void itemStateChanged(int row, unsigned newState, unsigned oldState);
    void itemDoubleClicked(int row);
    // A right-click or the context-menu key without a menu of the list.
    void rightClicked(int row, const QPoint& clientPos);
    // A key went down (before the list handled it); set *handled to keep it.
    void keyDown(int key, Qt::KeyboardModifiers modifiers, bool* handled);
    // A search ended: its text and how many rows match it.
    void searched(const QString& text, int found);

protected:
    virtual int PreSortItems(int column, int descending, int type);
    virtual void PostSortItems(int column, int descending, int type);
    virtual void AttachHeaderCtrl();

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GUICSmartListModel;
    struct ColumnInfo {
        QString caption;
        int format = 0;
        int type = 0;
        int image = -1;
    };

    void InstallModel();
    QVariant HeaderData(int section, Qt::Orientation orientation, int role) const;
    void ApplySelectionLook();
    QStandardItem* StdItem(int row, int column, bool create) const;
    void UpdateRow(int row);
    void RowsInserted(int row);
    void RowsRemoved(int row);
    void SetStoreState(int row, unsigned state, unsigned mask, bool notify);
    void ToggleCheckByUser(int row);
    void SelectOnly(int row);
    void SelectRange(int from, int to, bool keepOthers);
    void ClearAllSelection();
    bool RowMatches(int row, const QString& lowered, bool fullMatch) const;

    unsigned style_;
    unsigned exStyle_ = 0;
    int customSwitch_ = 1;
    bool modelCustom_ = false;
    GUICHeaderCtrl* header_ = nullptr;
    GUICItemStore store_;
    GUICSmartListModel* customModel_ = nullptr;
    QStandardItemModel* standardModel_ = nullptr;
    QString section_;
    std::vector<int> keys_;
    std::vector<ColumnInfo> columns_;
    QList<QIcon> images_;
    int mark_ = -1;
    int anchor_ = -1;
    bool redraw_ = true;
    bool structureDirty_ = false;
    int editRow_ = -1;
    QString editOriginal_;
    QString editText_;
    bool editCommitted_ = false;
};
