#pragma once
// The smart list's column header: draws every section itself (caption,
// the sort arrow of the sort column, a column picture) and turns clicks
// into sort requests.
#include <QHeaderView>
#include <QPixmap>

class GUICHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit GUICHeaderCtrl(QWidget* parent = nullptr);

    void SetSortOptions(int column, int descending);
    void GetSortOptions(int& column, int& descending) const;
    int GetSortColumn() const { return sortColumn_; }
    int IsDescending() const { return descending_; }
    void EnableSorting(int enable);
    int IsSortingEnabled() const { return sortingEnabled_; }

    // A click on a section as the user makes it: with sorting enabled the
    // same column toggles the direction, another column becomes the sort
    // column in the current direction; then the sort request goes out.
    void OnItemClick(int column);

    // The two arrows, 12 pixels wide: 0 ascending, 1 descending.
    static QPixmap ArrowGlyph(int descending);

signals:
    // The sort request to the list.
    void sortRequested(int column, int descending);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    QFont HeaderFont() const;

    int sortColumn_ = -1;
    int descending_ = 0;
    int sortingEnabled_ = 1;
};
