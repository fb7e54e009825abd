/*
 * Implements a table view that works in one of two modes. Standard mode keeps rows in a
 * QStandardItemModel and uses Qt's own selection. Custom mode, which needs the owner-data style
 * and the custom switch, keeps texts, states and data in store_ and serves them through a thin
 * model that only tracks the row count and relays changes. Nearly every item, column, state, sort
 * and search method branches on modelCustom_, and insertions and removals adjust mark_, anchor_
 * and the edited row. While redraw is off, structural changes in custom mode are only flagged,
 * then replayed as one model reset when redraw returns.
 */
#include "tessel/lists/SmartList.h"

#include "tessel/layout/ProResize.h"
#include "tessel/lists/SearchParamsDlg.h"

#include "platform/profile.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>
#include <cstring>

using namespace tessel;

namespace {

// Custom-mode role through which the delegate learns a row's selection from the store. It is set
// well apart from the data, image and indent roles below.
constexpr int kSelectedRole = Qt::UserRole + 100;
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kIndentRole = Qt::UserRole + 3;
// Custom-mode texts come back cut to 1023 characters, and captions read as a QString to 511.
constexpr int kCustomTextLimit = 1023;
constexpr int kCaptionLimit = 511;

// Only the low two bits of a format are looked at. Any value that is neither right nor centre
// aligns left.
Qt::Alignment AlignmentOf(int format)
{
    switch (format & 3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Writes UTF-8 into a caller's buffer, cut at a character boundary.
int CopyToBuffer(const QString& text, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    const QByteArray utf8 = text.toUtf8();
    // The loop below steps back over UTF-8 continuation bytes, so a cut never splits a character.
    // With "бв" (D0 B1 D0 B2) and size 2, n starts at 1, byte 1 is a continuation byte, so n drops
    // to 0 and only the terminator is written. Size 3 keeps "б". The result is the byte count
    // without the terminator.
    int n = std::min<int>(static_cast<int>(utf8.size()), size - 1);
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, utf8.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

std::string_view View(const std::string& s)
{
    return std::string_view(s);
}

} // namespace

// The model of custom mode: answers from the store, for the rows the view
// asks about (the rows on screen).
class GUICSmartListModel : public QAbstractTableModel {
public:
    // Parented to the list, so Qt deletes it with the list unless InstallModel retires it first.
    explicit GUICSmartListModel(GUICSmartList* list) : QAbstractTableModel(list), list_(list) {}

    // rows_ is the count the view has been told about. It can trail the store while redraw is off,
    // which is why data() checks the store's own count.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(list_->columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const int row = index.row(), col = index.column();
        const GUICItemStore& s = list_->store_;
        if (row < 0 || row >= s.GetCount()) return {};
        // Counts only requests for rows the store holds. DataRequests reports the total.
        ++dataCalls;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const std::string_view t = s.Text(row, col);
            return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        }
        case Qt::DecorationRole: {
            const int image = s.Image(row, col);
            if (image >= 0 && image < list_->images_.size()) return list_->images_[image];
            return {};
        }
        case Qt::CheckStateRole:
            // Any state image other than unchecked reads as checked.
            if (col == 0 && (list_->exStyle_ & LVS_EX_CHECKBOXES))
                return (s.State(row) & LVIS_STATEIMAGEMASK) != LVIS_UNCHECKED ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            if (col < static_cast<int>(list_->columns_.size()))
                return int(AlignmentOf(list_->columns_[static_cast<std::size_t>(col)].format));
            return {};
        case kSelectedRole:
            // Without full-row select only column 0 paints as selected. Returning false rather
            // than an empty value makes the delegate clear the selected look on the other cells.
            if (col > 0 && !(list_->exStyle_ & LVS_EX_FULLROWSELECT)) return false;
            return (s.State(row) & LVIS_SELECTED) != 0;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return list_->HeaderData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0) {
            if (list_->style_ & LVS_EDITLABELS) f |= Qt::ItemIsEditable;
            if (list_->exStyle_ & LVS_EX_CHECKBOXES) f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        // A click on a check box: the list toggles it as the user's change.
        if (role == Qt::CheckStateRole && index.column() == 0) {
            list_->ToggleCheckByUser(index.row());
            return true;
        }
        return false;  // texts change only through the list's own operations
    }

    // Each call changes rows_ by one between the begin and end notifications. The store must
    // already hold the change so that data() answers consistently.
    void InsertRow(int row)
    {
        beginInsertRows(QModelIndex(), row, row);
        ++rows_;
        endInsertRows();
    }
    void RemoveRow(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        --rows_;
        endRemoveRows();
    }
    // Brings rows_ back in line with the store in a single reset. Used after changes piled up with
    // redraw off.
    void Reset()
    {
        beginResetModel();
        rows_ = list_->store_.GetCount();
        endResetModel();
    }
    void RowChanged(int row)
    {
        if (row < 0 || row >= rows_ || columnCount() == 0) return;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void Relayout()
    {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    void BeginColumns(int first, bool insert)
    {
        if (insert) beginInsertColumns(QModelIndex(), first, first);
        else beginRemoveColumns(QModelIndex(), first, first);
    }
    void EndColumns(bool insert)
    {
        if (insert) endInsertColumns();
        else endRemoveColumns();
    }
    void HeaderChanged(int first, int last) { emit headerDataChanged(Qt::Horizontal, first, last); }

    int rows_ = 0;
    mutable long long dataCalls = 0;

private:
    GUICSmartList* list_;
};

namespace {

// Standard mode: the ordinary item model, with the list's column captions.
class StandardModel : public QStandardItemModel {
public:
    // The header callback lets the standard model answer captions from the list's columns_, just
    // as the custom model does.
    explicit StandardModel(GUICSmartList* list, std::function<QVariant(int, Qt::Orientation, int)> header)
        : QStandardItemModel(list), header_(std::move(header))
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return header_(section, orientation, role);
    }

private:
    std::function<QVariant(int, Qt::Orientation, int)> header_;
};

// Paints custom-mode rows as selected when the store says so.
class SelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Sets State_Selected on or off from kSelectedRole, overriding the view's selection, which
        // custom mode switches off. Standard items have no such role, so the invalid value leaves
        // Qt's own painting alone.
        const QVariant selected = index.data(kSelectedRole);
        if (!selected.isValid()) return;
        if (selected.toBool())
            option->state |= QStyle::State_Selected;
        else
            option->state &= ~QStyle::State_Selected;
    }
};

} // namespace

// ------------------------------------------------------------------ set-up

GUICSmartList::GUICSmartList(QWidget* parent, unsigned style) : QTableView(parent), style_(style)
{
    // The sorting header replaces the stock one, and its sort requests come back through OnSort.
    header_ = new GUICHeaderCtrl(this);
    setHorizontalHeader(header_);
    connect(header_, &GUICHeaderCtrl::sortRequested, this, [this](int column, int descending) {
        OnSort(column, descending);
    });
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has a fixed height of the font height plus 4 pixels. GetCountPerPage divides by
    // this same height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    // Editing starts only through EditLabel, never from Qt's click or typing triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new SelectionDelegate(this));
    setTabKeyNavigation(false);
    // The header must exist before this, since AttachHeaderCtrl reads it and InstallModel installs
    // the first model.
    Initialize();
}

GUICSmartList::~GUICSmartList()
{
    // Saves widths, column order and sort settings only when a profile section and columns exist;
    // SaveState returns 0 otherwise.
    SaveState();
}

void GUICSmartList::Initialize()
{
    AttachHeaderCtrl();
    InstallModel();
}

void GUICSmartList::AttachHeaderCtrl()
{
    header_->setVisible(!(style_ & LVS_NOCOLUMNHEADER));
}

int GUICSmartList::IsCustom() const
{
    // Custom mode needs both the owner-data style and EnableCustomMode. Either one alone gives the
    // standard model.
    return (style_ & LVS_OWNERDATA) && customSwitch_ == 1 ? 1 : 0;
}

void GUICSmartList::InstallModel()
{
    const bool custom = IsCustom() != 0;
    // When the mode is unchanged only the selection look is refreshed, so items survive a
    // ModifyStyle that keeps the mode.
    if ((custom && customModel_) || (!custom && standardModel_)) {
        ApplySelectionLook();
        return;
    }
    QAbstractItemModel* old = model();
    if (custom) {
        customModel_ = new GUICSmartListModel(this);
        customModel_->rows_ = store_.GetCount();
        setModel(customModel_);
    } else {
        standardModel_ = new StandardModel(this, [this](int s, Qt::Orientation o, int r) { return HeaderData(s, o, r); });
        standardModel_->setColumnCount(static_cast<int>(columns_.size()));
        setModel(standardModel_);
    }
    modelCustom_ = custom;
    // The replaced model is scheduled for deletion and its pointer cleared, so afterwards only the
    // pointer of the mode in use is non-null.
    if (old && old != model()) {
        old->deleteLater();
        if (old == customModel_) customModel_ = nullptr;
        if (old == standardModel_) standardModel_ = nullptr;
    }
    if (custom) standardModel_ = nullptr;
    else customModel_ = nullptr;
    // Entering custom mode empties the store, and leaving it builds a fresh empty standard model,
    // so rows never carry over from one mode to the other.
    if (custom) store_.DeleteAll();
    ApplySelectionLook();
}

void GUICSmartList::ApplySelectionLook()
{
    // Custom mode keeps the selection in the store; the view's own
    // selection is not used there.
    if (modelCustom_)
        setSelectionMode(QAbstractItemView::NoSelection);
    else
        setSelectionMode((style_ & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    // Grid lines follow the extended style on every mode or style change.
    setShowGrid(exStyle_ & LVS_EX_GRIDLINES);
}

void GUICSmartList::ModifyStyle(unsigned remove, unsigned add)
{
    style_ = (style_ & ~remove) | add;
    AttachHeaderCtrl();
    InstallModel();
}

void GUICSmartList::SetExtendedStyle(unsigned long exStyle)
{
    exStyle_ = static_cast<unsigned>(exStyle);
    // Turning check boxes on makes column 0 of every existing standard row checkable, creating the
    // cell when it is missing.
    if (standardModel_ && (exStyle_ & LVS_EX_CHECKBOXES))
        for (int r = 0; r < standardModel_->rowCount(); ++r)
            if (QStandardItem* it = StdItem(r, 0, true)) it->setCheckable(true);
    ApplySelectionLook();
    viewport()->update();
}

void GUICSmartList::EnableCustomMode()
{
    customSwitch_ = 1;
    InstallModel();
}

void GUICSmartList::DisableCustomMode()
{
    customSwitch_ = 0;
    InstallModel();
}

void GUICSmartList::SetImageList(const QList<QIcon>& images)
{
    images_ = images;
    viewport()->update();
}

QVariant GUICSmartList::HeaderData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const ColumnInfo& c = columns_[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole: return c.caption;
    case Qt::TextAlignmentRole: return int(AlignmentOf(c.format));
    case Qt::DecorationRole:
        if (c.image >= 0 && c.image < images_.size()) return images_[c.image];
        return {};
    default: return {};
    }
}

QStandardItem* GUICSmartList::StdItem(int row, int column, bool create) const
{
    // Returns null outside the existing rows. With create set, a missing cell is made read-only,
    // growing the column count when needed, and made checkable in column 0 when check boxes are
    // on.
    if (!standardModel_ || row < 0 || row >= standardModel_->rowCount() || column < 0) return nullptr;
    QStandardItem* it = standardModel_->item(row, column);
    if (!it && create) {
        if (column >= standardModel_->columnCount()) standardModel_->setColumnCount(column + 1);
        it = new QStandardItem;
        it->setEditable(false);
        if (column == 0 && (exStyle_ & LVS_EX_CHECKBOXES)) {
            it->setCheckable(true);
            it->setCheckState(Qt::Unchecked);
        }
        standardModel_->setItem(row, column, it);
    }
    return it;
}

// ------------------------------------------------------------------- items

void GUICSmartList::RowsInserted(int row)
{
    // Standard-mode inserts are reported by QStandardItemModel itself.
    if (!customModel_) return;
    // With redraw off the view is not told yet. StoreChanged later resets the model in one go.
    if (!redraw_) {
        structureDirty_ = true;
        return;
    }
    customModel_->InsertRow(row);
    // Marks at or after the insertion point move down: inserting at row 2 turns a mark of 2 into
    // 3.
    if (mark_ >= row) ++mark_;
    if (anchor_ >= row) ++anchor_;
}

void GUICSmartList::RowsRemoved(int row)
{
    // Removal adjusts mark_ and anchor_ in both modes. A mark on the removed row becomes -1, and
    // later ones move up, so removing row 2 turns a mark of 5 into 4.
    if (mark_ == row) mark_ = -1;
    else if (mark_ > row) --mark_;
    if (anchor_ == row) anchor_ = -1;
    else if (anchor_ > row) --anchor_;
    if (!customModel_) return;
    if (!redraw_) {
        structureDirty_ = true;
        return;
    }
    customModel_->RemoveRow(row);
}

void GUICSmartList::StoreChanged()
{
    if (!customModel_) return;
    if (!redraw_) {
        structureDirty_ = true;
        return;
    }
    // A reset moves the scroll bar, so its value is saved here and restored at the end.
    const int scroll = verticalScrollBar()->value();
    customModel_->Reset();
    structureDirty_ = false;
    const int focused = store_.FocusedRow();
    if (focused >= 0) {
        // The store's focused row becomes the view's current index again while the list's own
        // signals are blocked.
        QSignalBlocker block(this);
        selectionModel()->setCurrentIndex(customModel_->index(focused, 0), QItemSelectionModel::NoUpdate);
    }
    verticalScrollBar()->setValue(scroll);
}

void GUICSmartList::SetRedraw(bool redraw)
{
    // Repeating the current value does nothing. Turning redraw back on replays any flagged
    // structural change as one reset.
    if (redraw == redraw_) return;
    redraw_ = redraw;
    setUpdatesEnabled(redraw);
    if (redraw && structureDirty_) StoreChanged();
    if (redraw) viewport()->update();
}

void GUICSmartList::UpdateRow(int row)
{
    // Only the custom model needs telling; standard items notify their model themselves.
    if (customModel_) {
        if (redraw_) customModel_->RowChanged(row);
    }
}

int GUICSmartList::InsertItem(const GUICListItem& item)
{
    if (modelCustom_) {
        const int row = store_.Insert(item);
        RowsInserted(row);
        return row;
    }
    const int count = standardModel_->rowCount();
    // An index outside 0..count-1, including -1, appends the row.
    const int row = (item.iItem >= 0 && item.iItem < count) ? item.iItem : count;
    standardModel_->insertRow(row);
    if (QStandardItem* it = StdItem(row, 0, true)) {
        it->setText(item.text);
        if (item.mask & LVIF_PARAM) it->setData(QVariant::fromValue<qulonglong>(item.lParam), kDataRole);
        // Without the image flag the row still records image 0, so a list with images shows its
        // first image.
        const int image = (item.mask & LVIF_IMAGE) ? item.iImage : 0;
        it->setData(image, kImageRole);
        if (image >= 0 && image < images_.size()) it->setIcon(images_[image]);
        if (item.mask & LVIF_INDENT) it->setData(item.iIndent, kIndentRole);
    }
    // State is applied once the item exists, and only the bits in stateMask count.
    if (item.mask & LVIF_STATE) SetItemState(row, item.state & item.stateMask, item.stateMask);
    return row;
}

int GUICSmartList::InsertItem(int index, const QString& text)
{
    GUICListItem it;
    it.mask = LVIF_TEXT;
    it.iItem = index;
    it.text = text;
    return InsertItem(it);
}

int GUICSmartList::InsertItem(int index, const QString& text, int image)
{
    GUICListItem it;
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = index;
    it.text = text;
    it.iImage = image;
    return InsertItem(it);
}

int GUICSmartList::InsertItem(unsigned mask, int index, const QString& text, unsigned state, unsigned stateMask,
                              int image, quintptr data)
{
    GUICListItem it;
    it.mask = mask;
    it.iItem = index;
    it.text = text;
    it.state = state;
    it.stateMask = stateMask;
    it.iImage = image;
    it.lParam = data;
    return InsertItem(it);
}

bool GUICSmartList::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount()) return false;
    // Deleting the row being edited forgets the edit, so closeEditor reports nothing for it.
    if (editRow_ == row) editRow_ = -1;
    if (modelCustom_) {
        store_.Delete(row);
        RowsRemoved(row);
        return true;
    }
    RowsRemoved(row);
    return standardModel_->removeRow(row);
}

bool GUICSmartList::DeleteAllItems()
{
    mark_ = anchor_ = -1;
    if (modelCustom_) {
        store_.DeleteAll();
        StoreChanged();
        return true;
    }
    standardModel_->removeRows(0, standardModel_->rowCount());
    return true;
}

bool GUICSmartList::GetItem(GUICListItem& item) const
{
    if (modelCustom_) return store_.Get(item);
    const int row = item.iItem;
    if (row < 0 || row >= GetItemCount()) return false;
    if (item.mask & LVIF_STATE) {
        item.state = GetItemState(row, item.stateMask);
        // Sub-items carry no check image, so those bits are cleared for every column but 0.
        if (item.iSubItem != 0) item.state &= ~LVIS_STATEIMAGEMASK;
    }
    if (item.mask & LVIF_PARAM) item.lParam = GetItemData(row);
    QStandardItem* it = StdItem(row, item.iSubItem, false);
    if (item.mask & LVIF_TEXT) item.text = it ? it->text() : QString();
    // -1 when the cell has no recorded image.
    if (item.mask & LVIF_IMAGE) item.iImage = it && it->data(kImageRole).isValid() ? it->data(kImageRole).toInt() : -1;
    if (item.mask & LVIF_INDENT) item.iIndent = it ? it->data(kIndentRole).toInt() : 0;
    return true;
}

bool GUICSmartList::SetItem(const GUICListItem& item)
{
    const int row = item.iItem;
    if (modelCustom_) {
        const unsigned old = store_.State(row);
        GUICListItem copy = item;
        // The store gets everything but the state. The state goes through SetStoreState so that
        // the focus is synced and itemStateChanged is emitted.
        copy.mask &= ~LVIF_STATE;
        const bool ok = store_.Set(copy);
        if (item.mask & LVIF_STATE) SetStoreState(row, item.state, item.stateMask, true);
        (void)old;
        if (ok) UpdateRow(row);
        return ok;
    }
    if (row < 0 || row >= GetItemCount() || item.iSubItem < 0) return false;
    if (item.mask & LVIF_STATE) SetItemState(row, item.state, item.stateMask);
    if (item.mask & LVIF_PARAM) SetItemData(row, item.lParam);
    QStandardItem* it = StdItem(row, item.iSubItem, true);
    if (!it) return false;
    if (item.mask & LVIF_TEXT) it->setText(item.text);
    if (item.mask & LVIF_IMAGE) {
        it->setData(item.iImage, kImageRole);
        it->setIcon(item.iImage >= 0 && item.iImage < images_.size() ? images_[item.iImage] : QIcon());
    }
    if (item.mask & LVIF_INDENT) it->setData(item.iIndent, kIndentRole);
    return true;
}

bool GUICSmartList::SetItem(int item, int subItem, unsigned mask, const QString& text, int image, unsigned state,
                            unsigned stateMask, quintptr data)
{
    GUICListItem it;
    it.mask = mask;
    it.iItem = item;
    it.iSubItem = subItem;
    it.text = text;
    it.iImage = image;
    it.state = state;
    it.stateMask = stateMask;
    it.lParam = data;
    return SetItem(it);
}

QString GUICSmartList::GetItemText(int item, int subItem) const
{
    if (modelCustom_) {
        const std::string_view t = store_.Text(item, subItem);
        QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        if (s.size() > kCustomTextLimit) s.truncate(kCustomTextLimit);
        return s;
    }
    QStandardItem* it = StdItem(item, subItem, false);
    return it ? it->text() : QString();
}

int GUICSmartList::GetItemText(int item, int subItem, char* buffer, int size) const
{
    return CopyToBuffer(GetItemText(item, subItem), buffer, size);
}

bool GUICSmartList::SetItemText(int item, int subItem, const QString& text)
{
    if (modelCustom_) {
        // The store holds UTF-8 text.
        if (!store_.SetText(item, subItem, text.toStdString())) return false;
        UpdateRow(item);
        return true;
    }
    QStandardItem* it = StdItem(item, subItem, true);
    if (!it) return false;
    it->setText(text);
    return true;
}

quintptr GUICSmartList::GetItemData(int item) const
{
    if (modelCustom_) return store_.Data(item);
    QStandardItem* it = StdItem(item, 0, false);
    // Item data lives under kDataRole of column 0 and reads as 0 when the row or the data is
    // missing.
    return it ? static_cast<quintptr>(it->data(kDataRole).toULongLong()) : 0;
}

bool GUICSmartList::SetItemData(int item, quintptr data)
{
    if (modelCustom_) return store_.SetData(item, data);
    QStandardItem* it = StdItem(item, 0, true);
    if (!it) return false;
    it->setData(QVariant::fromValue<qulonglong>(data), kDataRole);
    return true;
}

std::uint64_t GUICSmartList::GetItemData64(int item) const
{
    // 64-bit data and weights exist only in custom mode. Standard mode reads 0 and refuses to set
    // them.
    return modelCustom_ ? store_.Data64(item) : 0;
}

bool GUICSmartList::SetItemData64(int item, std::uint64_t data)
{
    return modelCustom_ ? store_.SetData64(item, data) : false;
}

int GUICSmartList::GetItemWeight(int item) const
{
    return modelCustom_ ? store_.Weight(item) : 0;
}

bool GUICSmartList::SetItemWeight(int item, int weight)
{
    return modelCustom_ ? store_.SetWeight(item, weight) : false;
}

unsigned GUICSmartList::GetItemState(int item, unsigned mask) const
{
    if (item < 0 || item >= GetItemCount()) return 0;
    if (modelCustom_) return store_.State(item) & mask;
    unsigned state = 0;
    // Standard-mode state is assembled from the view: the selection model, the current index and
    // the column-0 check state.
    if (selectionModel() && selectionModel()->isRowSelected(item, QModelIndex())) state |= LVIS_SELECTED;
    if (currentIndex().isValid() && currentIndex().row() == item) state |= LVIS_FOCUSED;
    if (exStyle_ & LVS_EX_CHECKBOXES) {
        QStandardItem* it = StdItem(item, 0, false);
        state |= (it && it->checkState() == Qt::Checked) ? LVIS_CHECKED : LVIS_UNCHECKED;
    }
    return state & mask;
}

void GUICSmartList::SetStoreState(int row, unsigned state, unsigned mask, bool notify)
{
    const unsigned old = store_.State(row);
    store_.SetState(row, state, mask);
    const unsigned now = store_.State(row);
    if (now == old) return;
    // A newly focused row becomes the view's current index with the selection model's signals
    // blocked, so currentChanged does not write the focus back into the store.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED) && customModel_ && redraw_) {
        QSignalBlocker block(selectionModel());
        selectionModel()->setCurrentIndex(customModel_->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    UpdateRow(row);
    // UpdateRow does nothing with redraw off, so the whole viewport is marked for update instead.
    if (!redraw_) viewport()->update();
    if (notify) emit itemStateChanged(row, now, old);
}

bool GUICSmartList::SetItemState(int item, unsigned state, unsigned mask)
{
    // Row -1 applies the state to every row, one call per row. Any other row outside the list
    // fails.
    if (item < 0 || item >= GetItemCount()) {
        if (item != -1) return false;
        // Row -1: every row.
        for (int r = 0; r < GetItemCount(); ++r) SetItemState(r, state, mask);
        return true;
    }
    if (modelCustom_) {
        SetStoreState(item, state, mask, true);
        return true;
    }
    // The full state is compared before and after, so itemStateChanged fires only on a real
    // change.
    const unsigned old = GetItemState(item, ~0u);
    QItemSelectionModel* sel = selectionModel();
    const QModelIndex index = standardModel_->index(item, 0);
    if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED)
            sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else if (currentIndex().row() == item)
            sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    if (mask & LVIS_SELECTED)
        sel->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
    // Check images are written only when check boxes are on. Only the exact checked image counts
    // as checked.
    if ((mask & LVIS_STATEIMAGEMASK) && (exStyle_ & LVS_EX_CHECKBOXES))
        if (QStandardItem* it = StdItem(item, 0, true))
            it->setCheckState((state & LVIS_STATEIMAGEMASK) == LVIS_CHECKED ? Qt::Checked : Qt::Unchecked);
    const unsigned now = GetItemState(item, ~0u);
    if (now != old) emit itemStateChanged(item, now, old);
    return true;
}

bool GUICSmartList::SetItemState(int item, const GUICListItem& item2)
{
    return SetItemState(item, item2.state, item2.stateMask);
}

bool GUICSmartList::GetCheck(int item) const
{
    // In custom mode any image other than unchecked counts as checked. In standard mode only
    // LVIS_CHECKED does, since GetItemState reports just checked or unchecked there.
    if (modelCustom_) return item >= 0 && item < GetItemCount() && (store_.State(item) & LVIS_STATEIMAGEMASK) != LVIS_UNCHECKED;
    return (GetItemState(item, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == LVIS_CHECKED;
}

bool GUICSmartList::SetCheck(int item, int check)
{
    return SetItemState(item, check ? LVIS_CHECKED : LVIS_UNCHECKED, LVIS_STATEIMAGEMASK);
}

void GUICSmartList::ToggleCheckByUser(int row)
{
    if (row < 0 || row >= GetItemCount()) return;
    // The change as the list reports it: old and new check images swapped,
    // the current value read from the store.
    const bool checked = GetCheck(row);
    const unsigned oldState = checked ? LVIS_CHECKED : LVIS_UNCHECKED;
    const unsigned newState = checked ? LVIS_UNCHECKED : LVIS_CHECKED;
    if (modelCustom_) {
        store_.ApplyStateChange(row, newState, oldState);
        UpdateRow(row);
        // The old state passed on is the store's current state with only the check image replaced,
        // so listeners see a change of that one bit group.
        emit itemStateChanged(row, store_.State(row), (store_.State(row) & ~LVIS_STATEIMAGEMASK) | oldState);
    } else {
        SetCheck(row, !checked);
    }
}

int GUICSmartList::FindItem(const GUICFindInfo& info, int start) const
{
    if (modelCustom_) return store_.Find(info, start);
    // Position searches have no answer in standard mode.
    if (info.flags & LVFI_NEARESTXY) return -1;
    const int n = GetItemCount();
    // The search starts after start; -1 starts at row 0.
    const int from = start < 0 ? 0 : start + 1;
    if (info.flags & LVFI_PARAM) {
        for (int r = from; r < n; ++r)
            if (GetItemData(r) == info.lParam) return r;
        return -1;
    }
    // The ordinary list's search ignores case.
    const bool partial = info.flags & (LVFI_PARTIAL | LVFI_SUBSTRING);
    // Partial and substring both mean a prefix match of column 0 here: "Ив" finds "Иванов", but
    // "ванов" finds nothing.
    auto matches = [&](int r) {
        const QString t = GetItemText(r, 0);
        return partial ? t.startsWith(info.psz, Qt::CaseInsensitive)
                       : t.compare(info.psz, Qt::CaseInsensitive) == 0;
    };
    for (int r = from; r < n; ++r)
        if (matches(r)) return r;
    // With wrap, the rows up to and including start are tried afterwards: start 5 searches rows 6
    // to n-1, then rows 0 to 5.
    if (info.flags & LVFI_WRAP)
        for (int r = 0; r < std::min(from, n); ++r)
            if (matches(r)) return r;
    return -1;
}

int GUICSmartList::GetItemCount() const
{
    return modelCustom_ ? store_.GetCount() : (standardModel_ ? standardModel_->rowCount() : 0);
}

void GUICSmartList::SetItemCount(int count)
{
    if (modelCustom_ || !standardModel_ || count < 0) return;
    // The ordinary list takes the count as a hint for memory only.
}

void GUICSmartList::SetItemCountEx(int count, unsigned long)
{
    SetItemCount(count);
}

int GUICSmartList::GetFocusedItem() const
{
    if (modelCustom_) return store_.FocusedRow();
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int GUICSmartList::GetSelectedCount() const
{
    int n = 0;
    for (int r = 0; r < GetItemCount(); ++r)
        if (GetItemState(r, LVIS_SELECTED)) ++n;
    return n;
}

bool GUICSmartList::EnsureVisible(int row)
{
    if (row < 0 || row >= GetItemCount() || !model()) return false;
    // In custom mode a row the view has not been told about yet (redraw off) cannot be scrolled
    // to.
    if (modelCustom_ && row >= customModel_->rows_) return false;
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
    return true;
}

int GUICSmartList::GetTopIndex() const
{
    const int row = rowAt(0);
    // rowAt(0) is -1 on an empty list, which is reported as 0.
    return row < 0 ? 0 : row;
}

int GUICSmartList::GetCountPerPage() const
{
    const int h = std::max(1, verticalHeader()->defaultSectionSize());
    // At least 1, even when the viewport is shorter than a row.
    return std::max(1, viewport()->height() / h);
}

bool GUICSmartList::EditLabel(int row)
{
    if (!(style_ & LVS_EDITLABELS) || row < 0 || row >= GetItemCount() || columns_.empty()) return false;
    // Only one edit runs at a time.
    if (editRow_ >= 0) return false;
    EnsureVisible(row);
    // AllEditTriggers marks the request as the list's own, which the edit override uses to tell it
    // from Qt's triggers.
    return edit(model()->index(row, 0), QAbstractItemView::AllEditTriggers, nullptr);
}

bool GUICSmartList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Qt's own triggers pass straight through. Only the list's request runs the begin hook and
    // records the row and its original text.
    if (trigger != QAbstractItemView::AllEditTriggers) return QTableView::edit(index, trigger, event);
    if (!index.isValid() || index.column() != 0 || !(style_ & LVS_EDITLABELS)) return false;
    const int row = index.row();
    // onBeginLabelEdit can refuse the edit.
    if (onBeginLabelEdit && !onBeginLabelEdit(row)) return false;
    editRow_ = row;
    editOriginal_ = GetItemText(row, 0);
    editText_.clear();
    editCommitted_ = false;
    if (!QTableView::edit(index, trigger, event)) {
        editRow_ = -1;
        return false;
    }
    return true;
}

void GUICSmartList::commitData(QWidget* editor)
{
    // The text stays with the list until the owner has accepted it.
    if (editRow_ < 0) return;
    // Reads the editor's user property (a QLineEdit's text) without writing the model; closeEditor
    // decides what happens to it.
    const QMetaProperty user = editor->metaObject()->userProperty();
    editText_ = user.isValid() ? user.read(editor).toString() : QString();
    editCommitted_ = true;
}

void GUICSmartList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const int row = editRow_;
    // When focus loss ends the edit without a commit, the line edit's current text is taken as
    // committed, except when the edit was reverted.
    if (row >= 0 && !editCommitted_ && hint != QAbstractItemDelegate::RevertModelCache) {
        // Focus went elsewhere: the text as it stands is delivered.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            editText_ = line->text();
            editCommitted_ = true;
        }
    }
    // Qt always gets NoHint, so it neither submits nor moves to another cell. The real hint is
    // kept for the owner.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (row < 0) return;
    editRow_ = -1;
    const EditEnd how = hint == QAbstractItemDelegate::SubmitModelCache   ? EditEnd::Enter
                        : hint == QAbstractItemDelegate::RevertModelCache ? EditEnd::Escape
                                                                          : EditEnd::Other;
    // The text counts as delivered only when it was committed, the edit did not end with Escape,
    // and it differs from the original. An unchanged text is not delivered.
    const bool delivered = how != EditEnd::Escape && editCommitted_ && editText_ != editOriginal_;
    const QString text = editText_;
    // Without an end hook the text is never accepted.
    const bool accept = onEndLabelEdit ? onEndLabelEdit(row, delivered, text, how) : false;
    // The text is written only if the row still exists, since the list may have shrunk during the
    // callback.
    if (accept && delivered && row < GetItemCount()) SetItemText(row, 0, text);
}

// ----------------------------------------------------------------- columns

int GUICSmartList::InsertColumn(int position, const QString& caption, int alignment, int width, int key, int type,
                                int image)
{
    const int count = static_cast<int>(columns_.size());
    // A position past the end appends, and a negative one inserts first.
    position = std::clamp(position, 0, count);
    ColumnInfo info;
    info.caption = caption;
    info.format = alignment & 3;
    info.type = type;
    info.image = image < 0 ? -1 : image;
    if (modelCustom_) {
        // The column enters columns_, keys_ and the store between the model's begin and end
        // notifications, so the view never sees them disagree.
        customModel_->BeginColumns(position, true);
        columns_.insert(columns_.begin() + position, info);
        keys_.insert(keys_.begin() + position, key);
        store_.InsertColumn(position);
        customModel_->EndColumns(true);
    } else {
        columns_.insert(columns_.begin() + position, info);
        keys_.insert(keys_.begin() + position, key);
        // The standard model may already have extra columns from cells created beyond the known
        // ones, so a column is inserted only when the model is short.
        if (standardModel_->columnCount() < static_cast<int>(columns_.size()))
            standardModel_->insertColumn(std::min(position, standardModel_->columnCount()));
        // Captions are looked up by position, so every section is refreshed because the later
        // positions shifted.
        standardModel_->headerDataChanged(Qt::Horizontal, 0, standardModel_->columnCount() - 1);
    }
    // A negative width keeps the header's default.
    if (width >= 0) header_->resizeSection(position, width);
    return position;
}

int GUICSmartList::InsertColumn(int position, const GUICListColumn& column, int type)
{
    // The key is the sub-item number when one is given, else 0. The Ex methods look up keys, not
    // positions.
    const int key = (column.mask & LVCF_SUBITEM) ? column.iSubItem : 0;
    return InsertColumn(position, (column.mask & LVCF_TEXT) ? column.text : QString(),
                        (column.mask & LVCF_FMT) ? column.fmt : LVCFMT_LEFT,
                        (column.mask & LVCF_WIDTH) ? column.cx : -1, key, type,
                        (column.mask & LVCF_IMAGE) ? column.iImage : -1);
}

bool GUICSmartList::DeleteColumn(int position)
{
    if (position < 0 || position >= static_cast<int>(columns_.size())) return false;
    if (modelCustom_) {
        customModel_->BeginColumns(position, false);
        columns_.erase(columns_.begin() + position);
        keys_.erase(keys_.begin() + position);
        store_.DeleteColumn(position);
        customModel_->EndColumns(false);
    } else {
        columns_.erase(columns_.begin() + position);
        keys_.erase(keys_.begin() + position);
        if (position < standardModel_->columnCount()) standardModel_->removeColumn(position);
    }
    return true;
}

// Deletes from the last column, so each position it uses stays valid.
void GUICSmartList::DeleteAllColumns()
{
    while (!columns_.empty()) DeleteColumn(static_cast<int>(columns_.size()) - 1);
}

int GUICSmartList::GetColumnsCount() const
{
    return static_cast<int>(columns_.size());
}

bool GUICSmartList::SetColumnText(int column, const QString& text)
{
    if (column < 0 || column >= GetColumnsCount()) return false;
    columns_[static_cast<std::size_t>(column)].caption = text;
    if (customModel_) customModel_->HeaderChanged(column, column);
    if (standardModel_) standardModel_->headerDataChanged(Qt::Horizontal, column, column);
    header_->viewport()->update();
    return true;
}

QString GUICSmartList::GetColumnText(int column) const
{
    if (column < 0 || column >= GetColumnsCount()) return QString();
    // Captions come back cut to 511 characters. The buffer form copies the whole caption, up to
    // the buffer size.
    return columns_[static_cast<std::size_t>(column)].caption.left(kCaptionLimit);
}

int GUICSmartList::GetColumnText(int column, char* buffer, int size) const
{
    if (column < 0 || column >= GetColumnsCount()) {
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return CopyToBuffer(columns_[static_cast<std::size_t>(column)].caption, buffer, size);
}

bool GUICSmartList::SetColumnFormat(int column, int format)
{
    if (column < 0 || column >= GetColumnsCount()) return false;
    columns_[static_cast<std::size_t>(column)].format = format & 3;
    if (customModel_) customModel_->HeaderChanged(column, column);
    if (standardModel_) {
        standardModel_->headerDataChanged(Qt::Horizontal, column, column);
        // Standard mode also realigns every existing cell of the column. Custom mode answers
        // alignment from columns_ on each request.
        for (int r = 0; r < standardModel_->rowCount(); ++r)
            if (QStandardItem* it = StdItem(r, column, false)) it->setTextAlignment(AlignmentOf(format));
    }
    viewport()->update();
    return true;
}

int GUICSmartList::GetColumnFormat(int column) const
{
    if (column < 0 || column >= GetColumnsCount()) return -1;
    return columns_[static_cast<std::size_t>(column)].format;
}

bool GUICSmartList::SetColumnType(int column, int type)
{
    if (column < 0 || column >= GetColumnsCount()) return false;
    columns_[static_cast<std::size_t>(column)].type = type;
    return true;
}

int GUICSmartList::GetColumnType(int column) const
{
    if (column < 0 || column >= GetColumnsCount()) return -1;
    return columns_[static_cast<std::size_t>(column)].type;
}

int GUICSmartList::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnsCount()) return 0;
    return header_->sectionSize(column);
}

bool GUICSmartList::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnsCount() || width < 0) return false;
    header_->resizeSection(column, width);
    return true;
}

std::vector<int> GUICSmartList::GetColumnOrderArray() const
{
    std::vector<int> order;
    // Visual position p maps to the logical column shown there.
    for (int p = 0; p < GetColumnsCount(); ++p) order.push_back(header_->logicalIndex(p));
    return order;
}

bool GUICSmartList::SetColumnOrderArray(const std::vector<int>& order)
{
    const int n = GetColumnsCount();
    if (static_cast<int>(order.size()) != n) return false;
    std::vector<int> seen(static_cast<std::size_t>(n), 0);
    for (int c : order) {
        // The order must be a permutation of 0..n-1; anything else is refused with the header
        // unchanged. {1, 1, 0} fails on the second 1.
        if (c < 0 || c >= n || seen[static_cast<std::size_t>(c)]) return false;  // not a permutation
        seen[static_cast<std::size_t>(c)] = 1;
    }
    // Each wanted column is moved to position p in turn. Earlier positions are already settled, so
    // later moves cannot disturb them.
    for (int p = 0; p < n; ++p) header_->moveSection(header_->visualIndex(order[static_cast<std::size_t>(p)]), p);
    return true;
}

int GUICSmartList::Indx2SubItem(int position) const
{
    if (position < 0 || position >= static_cast<int>(keys_.size())) return -1;
    return keys_[static_cast<std::size_t>(position)];
}

int GUICSmartList::SubItem2Indx(int key) const
{
    // When keys repeat, the first position with the key wins.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return static_cast<int>(i);
    return -1;
}

bool GUICSmartList::GetItemEx(GUICListItem& item) const
{
    // The key is turned into a position, the plain method runs, and the caller's key is put back
    // into the result.
    const int pos = SubItem2Indx(item.iSubItem);
    if (pos < 0) return false;
    GUICListItem copy = item;
    copy.iSubItem = pos;
    const bool ok = GetItem(copy);
    copy.iSubItem = item.iSubItem;
    item = copy;
    return ok;
}

bool GUICSmartList::SetItemEx(const GUICListItem& item)
{
    const int pos = SubItem2Indx(item.iSubItem);
    if (pos < 0) return false;
    GUICListItem copy = item;
    copy.iSubItem = pos;
    return SetItem(copy);
}

bool GUICSmartList::SetItemEx(int item, int key, unsigned mask, const QString& text, int image, unsigned state,
                              unsigned stateMask, quintptr data)
{
    const int pos = SubItem2Indx(key);
    return pos < 0 ? false : SetItem(item, pos, mask, text, image, state, stateMask, data);
}

QString GUICSmartList::GetItemTextEx(int item, int key) const
{
    const int pos = SubItem2Indx(key);
    return pos < 0 ? QString() : GetItemText(item, pos);
}

int GUICSmartList::GetItemTextEx(int item, int key, char* buffer, int size) const
{
    return CopyToBuffer(GetItemTextEx(item, key), buffer, size);
}

bool GUICSmartList::SetItemTextEx(int item, int key, const QString& text)
{
    const int pos = SubItem2Indx(key);
    return pos < 0 ? false : SetItemText(item, pos, text);
}

// ----------------------------------------------------------------- sorting

void GUICSmartList::SetSortOptions(int column, int descending)
{
    header_->SetSortOptions(column, descending);
    // Sorting happens at once only when it is enabled; otherwise only the options are stored.
    if (header_->IsSortingEnabled()) OnSort(header_->GetSortColumn(), header_->IsDescending());
}

void GUICSmartList::GetSortOptions(int& column, int& descending) const
{
    header_->GetSortOptions(column, descending);
}

void GUICSmartList::EnableSorting(int enable)
{
    header_->EnableSorting(enable);
}

int GUICSmartList::IsSortingEnabled() const
{
    return header_->IsSortingEnabled();
}

int GUICSmartList::SortItems()
{
    if (!header_->IsSortingEnabled()) return 0;
    OnSort(header_->GetSortColumn(), header_->IsDescending());
    return 1;
}

int GUICSmartList::PreSortItems(int, int, int)
{
    return 1;
}

void GUICSmartList::PostSortItems(int, int, int) {}

int GUICSmartList::OnSort(int column, int descending)
{
    // A derived PreSortItems returning 0 cancels the sort. The type argument handed to it here is
    // 0.
    if (!PreSortItems(column, descending, 0)) return -1;
    // Standard mode reorders nothing.
    if (!modelCustom_) return 1;  // the ordinary list: only the arrow changes
    const int type = GetColumnType(column);
    // The store is sorted between layout notifications. Afterwards the focused row becomes the
    // current index again and both marks move to it. With redraw off, the change is only flagged.
    if (customModel_ && redraw_) emit customModel_->layoutAboutToBeChanged();
    store_.Sort(column, descending, type);
    PostSortItems(column, descending, type);
    if (customModel_ && redraw_) {
        emit customModel_->layoutChanged();
        const int focused = store_.FocusedRow();
        QSignalBlocker block(selectionModel());
        selectionModel()->setCurrentIndex(focused >= 0 ? customModel_->index(focused, 0) : QModelIndex(),
                                          QItemSelectionModel::NoUpdate);
        mark_ = focused;
        anchor_ = focused;
    } else {
        structureDirty_ = true;
    }
    viewport()->update();
    return 1;
}

int GUICSmartList::LoadState()
{
    const int n = GetColumnsCount();
    if (!GetHeaderCtrl() || n == 0 || section_.isEmpty()) return 0;
    for (int i = 0; i < n; ++i) {
        const int w = platform::ProfileGetInt(section_, QStringLiteral("w%1").arg(i), -1);
        // Only the low 16 bits of a stored width are used, and -1 means no entry, so the default
        // width stays.
        if (w != -1) header_->resizeSection(i, w & 0xFFFF);
    }
    std::vector<int> order;
    // A missing order entry defaults to its own position, so an absent order gives the identity.
    for (int p = 0; p < n; ++p) order.push_back(platform::ProfileGetInt(section_, QStringLiteral("o%1").arg(p), p));
    SetColumnOrderArray(order);  // a damaged order is left alone
    // Sorting defaults to enabled, column 0, ascending.
    EnableSorting(platform::ProfileGetInt(section_, QStringLiteral("SE"), 1));
    SetSortOptions(platform::ProfileGetInt(section_, QStringLiteral("SC"), 0),
                   platform::ProfileGetInt(section_, QStringLiteral("SD"), 0));
    return 1;
}

int GUICSmartList::SaveState()
{
    const int n = GetColumnsCount();
    // Nothing is saved without a header, columns and a profile section.
    if (!GetHeaderCtrl() || n == 0 || section_.isEmpty()) return 0;
    for (int i = 0; i < n; ++i) platform::ProfileWriteInt(section_, QStringLiteral("w%1").arg(i), header_->sectionSize(i));
    for (int p = 0; p < n; ++p)
        platform::ProfileWriteInt(section_, QStringLiteral("o%1").arg(p), header_->logicalIndex(p));
    platform::ProfileWriteInt(section_, QStringLiteral("SE"), header_->IsSortingEnabled());
    platform::ProfileWriteInt(section_, QStringLiteral("SC"), header_->GetSortColumn());
    platform::ProfileWriteInt(section_, QStringLiteral("SD"), header_->IsDescending());
    return 1;
}

GUICHeaderCtrl* GUICSmartList::GetHeaderCtrl() const
{
    // Reports no header when the header style is off, though the widget still exists, hidden.
    return (style_ & LVS_NOCOLUMNHEADER) ? nullptr : header_;
}

int GUICSmartList::CompareProc(const QString& a, const QString& b, int type)
{
    // The views point into temporaries that last until the end of the full call expression.
    return tessel::CompareProc(View(a.toStdString()), View(b.toStdString()), type);
}
int GUICSmartList::CompareStrings(const QString& a, const QString& b)
{
    return tessel::CompareStrings(a.toStdString(), b.toStdString());
}
int GUICSmartList::CompareNumbers(const QString& a, const QString& b)
{
    return tessel::CompareNumbers(a.toStdString(), b.toStdString());
}
int GUICSmartList::CompareDates(const QString& a, const QString& b)
{
    return tessel::CompareDates(a.toStdString(), b.toStdString());
}
int GUICSmartList::CompareMonths(const QString& a, const QString& b)
{
    return tessel::CompareMonths(a.toStdString(), b.toStdString());
}

// --------------------------------------------------------------- selection

void GUICSmartList::ClearAllSelection()
{
    if (modelCustom_) {
        // Row -1 clears the selection of every row in the store at once, and one itemStateChanged
        // with row -1 tells listeners.
        store_.ApplyStateChange(-1, 0, LVIS_SELECTED);
        viewport()->update();
        emit itemStateChanged(-1, 0, LVIS_SELECTED);
    } else {
        selectionModel()->clearSelection();
    }
}

void GUICSmartList::SelectOnly(int row)
{
    ClearAllSelection();
    if (row >= 0) SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

void GUICSmartList::SelectRange(int from, int to, bool keepOthers)
{
    if (!keepOthers) ClearAllSelection();
    if (from > to) std::swap(from, to);
    // Out-of-range ends are clamped, so from -3 to 2 selects rows 0 to 2. Custom rows are set in
    // the store directly, with one notification at the end instead of one per row.
    for (int r = std::max(0, from); r <= to && r < GetItemCount(); ++r) {
        if (modelCustom_)
            store_.SetState(r, LVIS_SELECTED, LVIS_SELECTED);
        else
            SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
    viewport()->update();
    // One notification with row -1 covers the whole range.
    emit itemStateChanged(-1, LVIS_SELECTED, 0);
}

void GUICSmartList::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!modelCustom_) return;
    // The view's current index is mirrored into the store's focus flag. Losing it clears the focus
    // of the previous row, if that row still exists.
    if (current.isValid())
        SetStoreState(current.row(), LVIS_FOCUSED, LVIS_FOCUSED, true);
    else if (previous.isValid() && previous.row() < GetItemCount())
        SetStoreState(previous.row(), 0, LVIS_FOCUSED, true);
}

void GUICSmartList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    if (!modelCustom_) {
        QTableView::mousePressEvent(event);
        if (row >= 0) mark_ = row;
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    QTableView::mousePressEvent(event);
    // A right click on a selected row keeps the selection, so a pop-up menu can act on all of it.
    if (event->button() == Qt::RightButton && row >= 0 && (store_.State(row) & LVIS_SELECTED)) return;
    if (row < 0) {
        // A click on empty space clears the selection unless Ctrl or Shift is held.
        if (!(mods & (Qt::ControlModifier | Qt::ShiftModifier))) ClearAllSelection();
        return;
    }
    // Single-selection lists and plain clicks select only this row and make it the anchor. Shift
    // extends from the anchor, and Ctrl alone toggles the row.
    if ((style_ & LVS_SINGLESEL) || !(mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
        SelectOnly(row);
        anchor_ = row;
    } else if (mods & Qt::ShiftModifier) {
        // Anchor 3 with a Shift click on row 7 selects rows 3 to 7, dropping the rest unless Ctrl
        // is also held.
        SelectRange(anchor_ < 0 ? row : anchor_, row, mods & Qt::ControlModifier);
    } else {
        SetItemState(row, (store_.State(row) & LVIS_SELECTED) ? 0u : unsigned(LVIS_SELECTED), LVIS_SELECTED);
        anchor_ = row;
    }
    mark_ = row;
    // In every case the clicked row gets the focus, and listeners are notified.
    SetStoreState(row, LVIS_FOCUSED, LVIS_FOCUSED, true);
}

void GUICSmartList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) emit itemDoubleClicked(index.row());
}

void GUICSmartList::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    // Listeners see every key first. Setting handled stops all further processing.
    emit keyDown(event->key(), event->modifiers(), &handled);
    if (handled) {
        event->accept();
        return;
    }
    // Keypad keys count as their plain ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F && mods == Qt::ControlModifier) {
        event->accept();
        OnSearch();
        return;
    }
    if (event->key() == Qt::Key_S && mods == Qt::AltModifier) {
        event->accept();
        EnableSorting(!IsSortingEnabled());
        return;
    }
    if (event->key() == Qt::Key_F2 && mods == Qt::NoModifier && (style_ & LVS_EDITLABELS)) {
        event->accept();
        // F2 edits the focused row or, when nothing has focus, the mark.
        EditLabel(GetFocusedItem() >= 0 ? GetFocusedItem() : mark_);
        return;
    }
    if (!modelCustom_) {
        const int before = currentIndex().row();
        QTableView::keyPressEvent(event);
        // Standard mode leaves selection to Qt and only moves the mark with the current row.
        if (currentIndex().row() != before && currentIndex().isValid()) mark_ = currentIndex().row();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        // Qt moves the current index, then the store's selection follows the new row. Shift
        // selects from the anchor, Ctrl moves the focus only, and a plain key selects just the new
        // row.
        const int before = currentIndex().isValid() ? currentIndex().row() : -1;
        QTableView::keyPressEvent(event);
        const int now = currentIndex().isValid() ? currentIndex().row() : -1;
        if (now < 0 || now == before) return;
        if ((mods & Qt::ShiftModifier) && !(style_ & LVS_SINGLESEL)) {
            SelectRange(anchor_ < 0 ? now : anchor_, now, false);
        } else if (!(mods & Qt::ControlModifier)) {
            SelectOnly(now);
            anchor_ = now;
        }
        mark_ = now;
        return;
    }
    case Qt::Key_Space:
        event->accept();
        if (exStyle_ & LVS_EX_CHECKBOXES) ToggleCheckByUser(GetFocusedItem());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QTableView::keyPressEvent(event);
        return;
    // Plain typed characters are swallowed, so Qt's keyboard search cannot move the current row.
    default:
        // Typed characters mean nothing to a list that keeps its own items.
        if (!event->text().isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
}

// ------------------------------------------------------------------ search

void GUICSmartList::OnSearch()
{
    GUICSearchParamsDlg dlg(this);
    // Reads the statics, which OnOK fills on confirmation; after IDOK they hold the same values as
    // the dialog's getters.
    if (dlg.DoModal() != CProResize::IDOK) return;
    Search(GUICSearchParamsDlg::m_strOldText, GUICSearchParamsDlg::m_bOldFullMatch != 0,
           GUICSearchParamsDlg::m_bOldMarkAll != 0);
}

bool GUICSmartList::RowMatches(int row, const QString& lowered, bool fullMatch) const
{
    for (int c = 0; c < GetColumnsCount(); ++c) {
        // Any column can match, and case is ignored by lowering both sides. A full match needs the
        // whole cell to be equal; otherwise a substring suffices.
        const QString t = GetItemText(row, c).toLower();
        if (fullMatch ? t == lowered : t.contains(lowered)) return true;
    }
    return false;
}

int GUICSmartList::Search(const QString& text, bool fullMatch, bool markAll)
{
    const QString lowered = text.toLower();
    const int n = GetItemCount();
    int found = 0;
    // Says how many rows match, and beeps when none does.
    auto done = [&] {
        // A search with no match beeps. searched is emitted in every case with the count.
        if (found == 0) QApplication::beep();
        emit searched(text, found);
        return found;
    };
    // Mark-all rewrites the selection of every row, selecting matches and clearing the rest, then
    // scrolls to the first match.
    if (markAll) {
        int first = -1;
        for (int r = 0; r < n; ++r) {
            const bool match = RowMatches(r, lowered, fullMatch);
            if (match) ++found;
            if (match && first < 0) first = r;
            if (modelCustom_)
                store_.SetState(r, match ? LVIS_SELECTED : 0u, LVIS_SELECTED);
            else
                SetItemState(r, match ? LVIS_SELECTED : 0u, LVIS_SELECTED);
        }
        viewport()->update();
        // Row -1 with zero states tells listeners the whole selection may have changed.
        emit itemStateChanged(-1, 0, 0);
        if (first >= 0) EnsureVisible(first);
        return done();
    }
    std::vector<int> matches;
    for (int r = 0; r < n; ++r)
        if (RowMatches(r, lowered, fullMatch)) matches.push_back(r);
    found = static_cast<int>(matches.size());
    if (matches.empty()) return done();
    // The first selected row is the starting point. It loses selection and focus before the next
    // match gets both.
    int start = -1;
    for (int r = 0; r < n; ++r)
        if (GetItemState(r, LVIS_SELECTED)) {
            start = r;
            break;
        }
    if (start >= 0) SetItemState(start, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // The next match after the selected row, round to the top.
    int next = matches.front();
    // Takes the first match after start, or wraps to the first match overall: with matches at rows
    // 2 and 8 and row 8 selected, row 2 is chosen.
    for (int r : matches)
        if (r > start) {
            next = r;
            break;
        }
    SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    mark_ = anchor_ = next;
    EnsureVisible(next);
    return done();
}

long long GUICSmartList::DataRequests() const
{
    // 0 in standard mode.
    return customModel_ ? customModel_->dataCalls : 0;
}
