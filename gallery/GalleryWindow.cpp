#include "gallery/GalleryWindow.h"

#include "gallery/GalleryPage.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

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
        // The class name over its title: narrow enough for a small screen.
        auto* item = new QListWidgetItem(p.className + QLatin1Char('\n') + p.title, m_list);
        item->setData(Qt::UserRole, p.className);
    }
    if (pages.empty()) {
        m_description->setText(QStringLiteral("В галерее пока нет страниц."));
    }

    // The page list never gets narrower than its class names; the titles
    // show whole where there is room (a third of the window at most).
    int names = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setToolTip(item->text());
        names = std::max(names, m_list->fontMetrics().horizontalAdvance(item->data(Qt::UserRole).toString()));
    }
    const int listChrome = 2 * m_list->frameWidth() + m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    m_list->setMinimumWidth(names + listChrome);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(2);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    // 1100 x 700 where the screen has room, else nine tenths of it; the list
    // takes at most a third.
    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1100, 700);
    const int width = std::min(1100, avail.width() * 9 / 10);
    resize(width, std::min(700, avail.height() * 9 / 10));
    const int listWidth = std::max(m_list->minimumWidth(), std::min(m_list->sizeHintForColumn(0) + listChrome + 16, width / 3));
    splitter->setSizes({listWidth, width - listWidth});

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
    // Only the page on show counts for the window's size: a page seen
    // before neither widens the window nor squeezes the page list.
    for (QWidget* built : m_built)
        if (built)
            built->setSizePolicy(built == m_built[row] ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                                       : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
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
