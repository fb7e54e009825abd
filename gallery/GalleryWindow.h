// The gallery's main window: the list of pages on the left, the chosen page
// on the right. Pages are built when first shown.
#pragma once

#include <QMainWindow>

#include <vector>

class QLabel;
class QListWidget;
class QStackedWidget;

class GalleryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    int pageCount() const;
    // Shows the page of the given class; returns its widget (built on first
    // use) or nullptr when there is no such page.
    QWidget* showPage(const QString& className);
    QWidget* currentPage() const;

private:
    void onRowChanged(int row);

    QListWidget* m_list = nullptr;
    QLabel* m_description = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<QWidget*> m_built;  // one slot per page, null until built
};
