#pragma once
// A small grid control on Qt's item views: a table of cells addressed by
// column and row, each with a text or a boolean (shown as a check box), its
// colours and an optional border pen. A derived grid is told what happens
// through virtual notifications: a cell is set, a cell is double-clicked, a
// key goes down, the pop-up menu is about to open, a menu command was
// chosen.
//
// Results follow the grid kit's convention: UG_SUCCESS (0) or UG_ERROR (1).
#include "platform/resmodule.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QMenu>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>
#include <vector>

class QMenu;
class QAction;

enum : int { UG_SUCCESS = 0, UG_ERROR = 1 };
// Where a pop-up menu was asked for.
enum : int { UG_GRID = 1, UG_TOPHEADING = 2, UG_SIDEHEADING = 3 };

class CUGCell {
public:
    void SetText(const QString& text);
    QString GetText() const { return text_; }
    // A boolean cell shows a check box.
    void SetBool(bool value);
    bool GetBool() const { return value_; }
    bool IsBool() const { return isBool_; }
    void SetBorderColor(const QPen* pen);
    const std::optional<QPen>& GetBorderColor() const { return border_; }
    void SetTextColor(const QColor& c) { textColor_ = c; }
    QColor GetTextColor() const { return textColor_; }
    void SetBackColor(const QColor& c) { backColor_ = c; }
    QColor GetBackColor() const { return backColor_; }
    void SetReadOnly(bool on) { readOnly_ = on; }
    bool GetReadOnly() const { return readOnly_; }

private:
    QString text_;
    bool value_ = false;
    bool isBool_ = false;
    std::optional<QPen> border_;
    QColor textColor_;
    QColor backColor_;
    bool readOnly_ = false;
};

class CUGCtrl;

// The grid's cells as a table model; every change goes through the grid.
class CUGModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CUGModel(CUGCtrl* grid);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    friend class CUGCtrl;
    CUGCtrl* grid_;
    std::vector<std::vector<CUGCell>> rows_;  // rows_[row][col]
    std::vector<QString> headings_;
    std::vector<QString> rowHeadings_;  // parallel to rows_
    int cols_ = 0;
};

class CUGCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CUGCtrl(QWidget* parent = nullptr);
    ~CUGCtrl() override;

    int SetNumberCols(int cols);
    int GetNumberCols() const;
    int SetNumberRows(long rows);
    long GetNumberRows() const;
    int AppendRow();
    int InsertRow(long row);
    int DeleteRow(long row);
    int SetColHeading(int col, const QString& text);
    int SetRowHeading(long row, const QString& text);

    // A copy of the cell; UG_ERROR outside the grid.
    int GetCell(int col, long row, CUGCell* cell) const;
    // Stores the cell (OnSetCell sees it first and may change it).
    int SetCell(int col, long row, CUGCell* cell);
    int QuickSetText(int col, long row, const QString& text);
    QString QuickGetText(int col, long row) const;
    int RedrawRange(int startCol, long startRow, int endCol, long endRow);

    // Where the check box of a boolean cell is drawn, in the viewport's
    // coordinates; empty for a cell without one or outside the grid.
    QRect CheckRect(int col, long row) const;

    int GetCurrentCol() const;
    long GetCurrentRow() const;
    int GotoCell(int col, long row);

    // The pop-up menu: shown on a right click while enabled.
    int EnableMenu(bool enable);
    bool IsMenuEnabled() const { return menuEnabled_; }
    QMenu* GetPopupMenu() const { return popup_.data(); }
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }

    // Switches redrawing off and on.
    virtual void SetRedraw(bool on);

    // Notifications.
    virtual void OnSetCell(int col, long row, CUGCell* cell);
    virtual void OnDClicked(int col, long row, const QRect* rect, const QPoint* point, bool processed);
    // A click on the check box of a boolean cell: the grid turns the
    // value over through SetCell (so OnSetCell sees it).
    virtual void OnCheckClicked(int col, long row);
    virtual void OnKeyDown(unsigned* vcKey, bool processed);
    virtual int OnMenuStart(int col, long row, int section);
    virtual void OnMenuCommand(int col, long row, int section, QAction* item);

signals:
    void menuCommand(int col, long row, QAction* item);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class CUGModel;
    CUGModel* model_;
    QPointer<QMenu> popup_;
    bool menuEnabled_ = false;
    // The check box a button went down on; a release there is a click.
    QPersistentModelIndex pressedCheck_;
    // The release that ends a double click is no click of its own.
    bool releaseEndsDoubleClick_ = false;
    QModelIndex CheckAt(const QPoint& viewportPos) const;
};
