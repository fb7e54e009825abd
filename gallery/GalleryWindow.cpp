#include "gallery/GalleryWindow.h"

#include "gallery/GalleryPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

GalleryWindow::GalleryWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Галерея классов Tessel и Basalt"));
    setObjectName(QStringLiteral("GalleryWindow"));

    auto* splitter = new QSplitter(this);
    m_list = new QListWidget(splitter);
    m_list->setObjectName(QStringLiteral("pageList"));

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    m_description = new QLabel(right);
    m_description->setWordWrap(true);
    m_description->setObjectName(QStringLiteral("pageDescription"));
    m_stack = new QStackedWidget(right);
    rightLayout->addWidget(m_description);
    rightLayout->addWidget(m_stack, 1);

    const auto& pages = GalleryPages();
    m_built.assign(pages.size(), nullptr);
    for (const auto& p : pages) {
        auto* item = new QListWidgetItem(p.className + QStringLiteral(" — ") + p.title, m_list);
        item->setData(Qt::UserRole, p.className);
    }
    if (pages.empty()) {
        m_description->setText(QStringLiteral("В галерее пока нет страниц."));
    }

    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    resize(1100, 700);

    connect(m_list, &QListWidget::currentRowChanged, this, &GalleryWindow::onRowChanged);
    if (!pages.empty()) {
        m_list->setCurrentRow(0);
    }
}

int GalleryWindow::pageCount() const
{
    return static_cast<int>(GalleryPages().size());
}

void GalleryWindow::onRowChanged(int row)
{
    const auto& pages = GalleryPages();
    if (row < 0 || row >= static_cast<int>(pages.size())) {
        return;
    }
    if (!m_built[row]) {
        m_built[row] = pages[row].create(m_stack);
        m_stack->addWidget(m_built[row]);
    }
    m_description->setText(pages[row].description);
    m_stack->setCurrentWidget(m_built[row]);
}

QWidget* GalleryWindow::showPage(const QString& className)
{
    const auto& pages = GalleryPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].className == className) {
            m_list->setCurrentRow(static_cast<int>(i));
            return m_built[i];
        }
    }
    return nullptr;
}

QWidget* GalleryWindow::currentPage() const
{
    return m_stack->currentWidget();
}
