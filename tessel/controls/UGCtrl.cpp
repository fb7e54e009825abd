/*
 * Keeps a grid of cells in a table model that a QTableView shows, and turns the view's mouse, key
 * and context-menu events into the grid's virtual notifications. Every cell change goes through
 * CUGCtrl::SetCell: it calls OnSetCell first, stores a copy in the model and then emits
 * dataChanged. The view's own editing is switched off. A check box is turned over only by a left
 * press and release on the same box, outside a double click, and that goes through OnCheckClicked
 * and SetCell. A private item role carries each cell's border pen from the model to a delegate
 * that draws it over the cell.
 */
#include "tessel/controls/UGCtrl.h"

#include "platform/uiresources.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

// A custom role, past Qt::UserRole, through which data() hands a cell's QPen to BorderDelegate; it
// has no value when the cell has no border.
constexpr int kBorderRole = Qt::UserRole + 0x55;

// Draws a cell's border pen over the cell.
class BorderDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Where the style puts the check box of the cell drawn with `option`.
    QRect CheckRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* view) const
    {
        // The copy gets the cell's own data (its check state among it), so the check-indicator
        // feature reflects this cell rather than the bare option passed in.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // Text cells give no CheckStateRole value, so they have no indicator and get an empty
        // rect.
        if (!(o.features & QStyleOptionViewItem::HasCheckIndicator)) return {};
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, view);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The normal item is drawn first so the border lands on top of the background and text.
        QStyledItemDelegate::paint(p, option, index);
        const QVariant v = index.data(kBorderRole);
        if (!v.isValid()) return;
        p->save();
        QPen pen = v.value<QPen>();
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // A pen width of 0 is treated as 1 for the inset.
        const int w = std::max(1, pen.width());
        // The stroke is centred on the outline, so the rect is pulled in by half the width on each
        // side to keep it inside the cell: w = 3 gives adjusted(1, 1, -2, -2), and w = 1 gives
        // adjusted(0, 0, -1, -1).
        p->drawRect(option.rect.adjusted(w / 2, w / 2, -(w + 1) / 2, -(w + 1) / 2));
        p->restore();
    }
};

// The key as the window system numbers it (letters, digits and the common
// editing keys); other keys keep Qt's number.
unsigned VirtualKey(const QKeyEvent* e)
{
    // The numbers are the window system's virtual-key codes for these keys, which is what
    // OnKeyDown receives.
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    // Qt numbers A–Z and 0–9 by their ASCII codes, which are also the virtual-key codes for those
    // keys.
    if ((e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) || (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9))
        return static_cast<unsigned>(e->key());
    return static_cast<unsigned>(e->key());
}

} // namespace

// ---------------------------------------------------------------------- cell

void CUGCell::SetText(const QString& text)
{
    // Setting text makes the cell a text cell again; the boolean value is kept but no longer
    // shown.
    text_ = text;
    isBool_ = false;
}

void CUGCell::SetBool(bool value)
{
    // A boolean cell keeps its text, but data() stops returning it while isBool_ is set.
    value_ = value;
    isBool_ = true;
}

void CUGCell::SetBorderColor(const QPen* pen)
{
    // A null pen removes the border, so kBorderRole gives no value and the delegate draws nothing
    // extra.
    if (pen)
        border_ = *pen;
    else
        border_.reset();
}

// --------------------------------------------------------------------- model

CUGModel::CUGModel(CUGCtrl* grid) : QAbstractTableModel(grid), grid_(grid) {}

int CUGModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CUGModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant CUGModel::data(const QModelIndex& index, int role) const
{
    // Indexes outside the stored rows or columns give an empty QVariant instead of reaching into
    // rows_.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= cols_) return {};
    const CUGCell& c = rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A boolean cell shows only its check box, with no display text.
        return c.IsBool() ? QVariant() : QVariant(c.GetText());
    case Qt::CheckStateRole:
        return c.IsBool() ? QVariant(c.GetBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ForegroundRole:
        // An invalid (default) colour returns no value, so the view's style colours apply.
        return c.GetTextColor().isValid() ? QVariant(c.GetTextColor()) : QVariant();
    case Qt::BackgroundRole:
        return c.GetBackColor().isValid() ? QVariant(c.GetBackColor()) : QVariant();
    case kBorderRole:
        return c.GetBorderColor() ? QVariant::fromValue(*c.GetBorderColor()) : QVariant();
    default:
        return {};
    }
}

// Reads the current cell and writes it back through the grid, so OnSetCell sees the change.
// Read-only cells, cells outside the grid and a role that does not match the cell's kind all give
// false.
bool CUGModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid()) return false;
    CUGCell cell;
    if (grid_->GetCell(index.column(), index.row(), &cell) != UG_SUCCESS || cell.GetReadOnly()) return false;
    if (role == Qt::CheckStateRole && cell.IsBool())
        cell.SetBool(value.toInt() == Qt::Checked);
    else if (role == Qt::EditRole && !cell.IsBool())
        cell.SetText(value.toString());
    else
        return false;
    return grid_->SetCell(index.column(), index.row(), &cell) == UG_SUCCESS;
}

// Returns only the base flags; without Qt::ItemIsUserCheckable the view never toggles a box
// itself.
Qt::ItemFlags CUGModel::flags(const QModelIndex& index) const
{
    // The check boxes are not the view's to turn over: a click on one goes
    // through the grid (OnCheckClicked), where a derived grid may ask
    // before anything changes.
    return QAbstractTableModel::flags(index);
}

// An empty or missing heading falls back to the 1-based section number: column 0 with no heading
// shows "1".
QVariant CUGModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) {
        if (section >= 0 && section < static_cast<int>(headings_.size()) && !headings_[static_cast<std::size_t>(section)].isEmpty())
            return headings_[static_cast<std::size_t>(section)];
        return QString::number(section + 1);
    }
    if (section >= 0 && section < static_cast<int>(rowHeadings_.size()) && !rowHeadings_[static_cast<std::size_t>(section)].isEmpty())
        return rowHeadings_[static_cast<std::size_t>(section)];
    return QString::number(section + 1);
}

// ---------------------------------------------------------------------- grid

CUGCtrl::CUGCtrl(QWidget* parent) : QTableView(parent), model_(new CUGModel(this))
{
    // The model's parent is the grid itself, so the grid owns it.
    setModel(model_);
    setItemDelegate(new BorderDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place; changes come through SetCell, the check-box click path or
    // setData.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font's line height plus 6 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

CUGCtrl::~CUGCtrl() = default;

int CUGCtrl::SetNumberCols(int cols)
{
    if (cols < 0) return UG_ERROR;
    // A model reset instead of column insert/remove signals; shrinking drops the cells past the
    // new count from every row, and growing adds default text cells.
    model_->beginResetModel();
    model_->cols_ = cols;
    for (auto& r : model_->rows_) r.resize(static_cast<std::size_t>(cols));
    model_->headings_.resize(static_cast<std::size_t>(cols));
    model_->endResetModel();
    return UG_SUCCESS;
}

int CUGCtrl::GetNumberCols() const { return model_->cols_; }

int CUGCtrl::SetNumberRows(long rows)
{
    if (rows < 0) return UG_ERROR;
    model_->beginResetModel();
    // New rows get cols_ default cells each, and existing rows keep their contents; shrinking
    // drops the trailing rows. rowHeadings_ is resized with rows_ so the two stay parallel.
    model_->rows_.resize(static_cast<std::size_t>(rows), std::vector<CUGCell>(static_cast<std::size_t>(model_->cols_)));
    model_->rowHeadings_.resize(static_cast<std::size_t>(rows));
    model_->endResetModel();
    return UG_SUCCESS;
}

long CUGCtrl::GetNumberRows() const { return static_cast<long>(model_->rows_.size()); }

int CUGCtrl::AppendRow()
{
    return InsertRow(GetNumberRows());
}

int CUGCtrl::InsertRow(long row)
{
    // row may equal the row count, which appends; AppendRow relies on this.
    if (row < 0 || row > GetNumberRows()) return UG_ERROR;
    model_->beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    model_->rows_.insert(model_->rows_.begin() + row, std::vector<CUGCell>(static_cast<std::size_t>(model_->cols_)));
    model_->rowHeadings_.insert(model_->rowHeadings_.begin() + row, QString());
    model_->endInsertRows();
    return UG_SUCCESS;
}

int CUGCtrl::DeleteRow(long row)
{
    if (row < 0 || row >= GetNumberRows()) return UG_ERROR;
    model_->beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    model_->rows_.erase(model_->rows_.begin() + row);
    model_->rowHeadings_.erase(model_->rowHeadings_.begin() + row);
    model_->endRemoveRows();
    return UG_SUCCESS;
}

int CUGCtrl::SetColHeading(int col, const QString& text)
{
    // headings_ is kept at cols_ entries by SetNumberCols, so a column inside the grid always has
    // a slot.
    if (col < 0 || col >= model_->cols_) return UG_ERROR;
    model_->headings_[static_cast<std::size_t>(col)] = text;
    emit model_->headerDataChanged(Qt::Horizontal, col, col);
    return UG_SUCCESS;
}

int CUGCtrl::SetRowHeading(long row, const QString& text)
{
    if (row < 0 || row >= GetNumberRows()) return UG_ERROR;
    model_->rowHeadings_[static_cast<std::size_t>(row)] = text;
    emit model_->headerDataChanged(Qt::Vertical, static_cast<int>(row), static_cast<int>(row));
    return UG_SUCCESS;
}

int CUGCtrl::GetCell(int col, long row, CUGCell* cell) const
{
    if (!cell || col < 0 || col >= model_->cols_ || row < 0 || row >= GetNumberRows()) return UG_ERROR;
    *cell = model_->rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    return UG_SUCCESS;
}

int CUGCtrl::SetCell(int col, long row, CUGCell* cell)
{
    if (!cell || col < 0 || col >= model_->cols_ || row < 0 || row >= GetNumberRows()) return UG_ERROR;
    // The notification runs before the store and may change *cell; whatever it leaves there is
    // what gets kept.
    OnSetCell(col, row, cell);
    model_->rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = *cell;
    const QModelIndex i = model_->index(static_cast<int>(row), col);
    emit model_->dataChanged(i, i);
    return UG_SUCCESS;
}

int CUGCtrl::QuickSetText(int col, long row, const QString& text)
{
    // Starting from the stored cell keeps its colours, border and read-only flag; a boolean cell
    // becomes a text cell.
    CUGCell cell;
    if (GetCell(col, row, &cell) != UG_SUCCESS) return UG_ERROR;
    cell.SetText(text);
    return SetCell(col, row, &cell);
}

QString CUGCtrl::QuickGetText(int col, long row) const
{
    CUGCell cell;
    return GetCell(col, row, &cell) == UG_SUCCESS ? cell.GetText() : QString();
}

int CUGCtrl::RedrawRange(int startCol, long startRow, int endCol, long endRow)
{
    // An empty grid has no valid index to emit, so it gives UG_ERROR.
    if (model_->cols_ == 0 || GetNumberRows() == 0) return UG_ERROR;
    // The range is clamped to the grid: on 3 columns and 4 rows, (-5, -5) to (100, 100) becomes
    // (0, 0) to (2, 3).
    const QModelIndex a = model_->index(static_cast<int>(std::max(0L, startRow)), std::max(0, startCol));
    const QModelIndex b = model_->index(static_cast<int>(std::min(endRow, GetNumberRows() - 1)),
                                        std::min(endCol, model_->cols_ - 1));
    emit model_->dataChanged(a, b);
    viewport()->update();
    return UG_SUCCESS;
}

QRect CUGCtrl::CheckRect(int col, long row) const
{
    const QModelIndex i = model_->index(static_cast<int>(row), col);
    if (!i.isValid()) return {};
    // The delegate installed in the constructor is a BorderDelegate, so its check-box geometry
    // comes from the same style call used to draw the box.
    auto* delegate = static_cast<const BorderDelegate*>(itemDelegate());
    QStyleOptionViewItem option;
    // Fills the option as the view itself would for painting; the cell's rect is then set so the
    // indicator is placed as drawn.
    const_cast<CUGCtrl*>(this)->initViewItemOption(&option);
    option.rect = visualRect(i);
    return delegate->CheckRect(option, i, this);
}

QModelIndex CUGCtrl::CheckAt(const QPoint& viewportPos) const
{
    const QModelIndex i = indexAt(viewportPos);
    if (!i.isValid()) return {};
    CUGCell cell;
    // Only editable boolean cells count, and only when the point falls inside the drawn check box
    // rather than anywhere in the cell.
    if (GetCell(i.column(), i.row(), &cell) != UG_SUCCESS || !cell.IsBool() || cell.GetReadOnly()) return {};
    return CheckRect(i.column(), i.row()).contains(viewportPos) ? i : QModelIndex();
}

int CUGCtrl::GetCurrentCol() const
{
    // Gives 0 when there is no current cell, the same value as the first column.
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

long CUGCtrl::GetCurrentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : 0;
}

int CUGCtrl::GotoCell(int col, long row)
{
    const QModelIndex i = model_->index(static_cast<int>(row), col);
    // A column or row outside the grid gives an invalid model index and UG_ERROR.
    if (!i.isValid()) return UG_ERROR;
    setCurrentIndex(i);
    return UG_SUCCESS;
}

int CUGCtrl::EnableMenu(bool enable)
{
    menuEnabled_ = enable;
    return UG_SUCCESS;
}

void CUGCtrl::SetRedraw(bool on)
{
    setUpdatesEnabled(on);
    // Turning updates back on schedules one repaint for whatever changed while they were off.
    if (on) viewport()->update();
}

void CUGCtrl::OnSetCell(int, long, CUGCell*) {}
void CUGCtrl::OnDClicked(int, long, const QRect*, const QPoint*, bool) {}
void CUGCtrl::OnKeyDown(unsigned*, bool) {}

void CUGCtrl::OnCheckClicked(int col, long row)
{
    CUGCell cell;
    // The same tests as CheckAt, so a cell made read-only or changed to text between press and
    // release is left alone.
    if (GetCell(col, row, &cell) != UG_SUCCESS || !cell.IsBool() || cell.GetReadOnly()) return;
    cell.SetBool(!cell.GetBool());
    SetCell(col, row, &cell);
}
// The default lets every menu open; a derived grid returns 0 to stop it.
int CUGCtrl::OnMenuStart(int, long, int) { return 1; }
void CUGCtrl::OnMenuCommand(int col, long row, int, QAction* item) { emit menuCommand(col, row, item); }

void CUGCtrl::mousePressEvent(QMouseEvent* e)
{
    // A new press starts a fresh click, so any flag left by an earlier double click is cleared.
    releaseEndsDoubleClick_ = false;
    // A persistent index keeps pointing at the same cell even if rows are inserted or removed
    // before the release.
    pressedCheck_ = e->button() == Qt::LeftButton ? QPersistentModelIndex(CheckAt(e->position().toPoint()))
                                                  : QPersistentModelIndex();
    QTableView::mousePressEvent(e);
}

void CUGCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    // The state is taken and cleared before the base handler runs, so nothing it triggers sees a
    // stale press.
    const QPersistentModelIndex pressed = pressedCheck_;
    pressedCheck_ = QPersistentModelIndex();
    const bool endsDoubleClick = std::exchange(releaseEndsDoubleClick_, false);
    QTableView::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || endsDoubleClick || !pressed.isValid()) return;
    // A click is a press and a release on the same check box.
    if (CheckAt(e->position().toPoint()) == QModelIndex(pressed)) OnCheckClicked(pressed.column(), pressed.row());
}

void CUGCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The release that follows must not also count as a check-box click.
    releaseEndsDoubleClick_ = true;
    pressedCheck_ = QPersistentModelIndex();
    const QModelIndex i = indexAt(e->position().toPoint());
    // The base handler runs only off the cells; on a cell the grid handles the double click itself
    // and the view's own double-click handling is skipped.
    if (!i.isValid()) {
        QTableView::mouseDoubleClickEvent(e);
        return;
    }
    setCurrentIndex(i);
    const QRect r = visualRect(i);
    const QPoint p = e->position().toPoint();
    OnDClicked(i.column(), i.row(), &r, &p, false);
    e->accept();
}

void CUGCtrl::keyPressEvent(QKeyEvent* e)
{
    // OnKeyDown gets the virtual-key code and may change it.
    unsigned key = VirtualKey(e);
    OnKeyDown(&key, false);
    if (key == 0) {  // the notification took the key
        e->accept();
        return;
    }
    // Swallowing Enter stops it from reaching a dialog's default button while the grid has focus.
    if (key == 13) {  // Enter belongs to the grid, not to a default button
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void CUGCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    // Ignoring the event lets the parent widget offer its own menu.
    if (!menuEnabled_ || !popup_) {
        e->ignore();
        return;
    }
    int col = -1;
    long row = -1;
    // The section is always UG_GRID; col and row stay -1 when the click is off the cells.
    int section = UG_GRID;
    const QModelIndex i = indexAt(viewport()->mapFromGlobal(e->globalPos()));
    if (i.isValid()) {
        col = i.column();
        row = i.row();
        // The cell under the pointer becomes current before OnMenuStart, so GetCurrentCol and
        // GetCurrentRow agree with col and row.
        setCurrentIndex(i);
    }
    if (!OnMenuStart(col, row, section)) return;
    // OnMenuCommand runs only when the call hands back an action.
    if (QAction* chosen = platform::TrackPopupMenu(popup_.data(), e->globalPos(), 0, this))
        OnMenuCommand(col, row, section, chosen);
    e->accept();
}
