// CMoxDlg at work: the symbol browser over this page as its host, with the
// sample library of topographic signs; every pick the page receives (the
// WM_MOX_DATA event) is listed with its kind, B_CODE and text.
#include "gallery/GalleryPage.h"

#include "moxlib/CMoxDlg.h"
#include "moxlib/MoxData.h"
#include "platform/folders.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Opens the modeless symbol browser CMoxDlg over this page and records every pick the browser
// sends back. The browser is created the first time the button is pressed. If it is not open, it
// is attached to this page and loaded with the first sample library found, so this page is the
// host that receives WM_MOX_DATA events. The event override adds one row per received record,
// showing its kind, code and text. The page owns the browser and deletes it when the page is
// destroyed.
class MoxDlgPage : public QWidget {
public:
    explicit MoxDlgPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* open = new QPushButton(QStringLiteral("Открыть «МОКС» с образцовой библиотекой"), this);
        open->setObjectName(QStringLiteral("openMox"));
        connect(open, &QPushButton::clicked, this, [this] { ShowBrowser(); });
        layout->addWidget(open, 0, Qt::AlignLeft);
        auto* hint = new QLabel(QStringLiteral("Наведите мышь на знак и подождите две секунды — появится образец. "
                                               "Правая кнопка на знаке или таблице знаков предлагает выбор; "
                                               "выбранное приходит сюда сообщением WM_MOX_DATA."),
                                this);
        hint->setWordWrap(true);
        layout->addWidget(hint);
        picks_ = new QTreeWidget(this);
        picks_->setHeaderLabels({QStringLiteral("Вид"), QStringLiteral("B_CODE"), QStringLiteral("Текст")});
        picks_->setRootIsDecorated(false);
        picks_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(picks_, 1);
    }
    // The browser is created with no parent, so the page deletes it here itself.
    ~MoxDlgPage() override { delete browser_; }

protected:
    // WM_MOX_DATA is treated as a custom event type. The event is cast to MoxDataEvent to get at
    // its record.
    bool event(QEvent* e) override
    {
        if (e->type() == WM_MOX_DATA) {
            // A missing record adds no row, but the event is still consumed.
            if (const MOX_MESSAGE_DATA* r = static_cast<MoxDataEvent*>(e)->Record()) {
                auto* row = new QTreeWidgetItem(picks_);
                row->setText(0, QString::number(r->kind));
                row->setText(1, QString::number(r->code));
                row->setText(2, r->text);
            }
            // Returning true stops the event from reaching QWidget's default handling.
            return true;
        }
        return QWidget::event(e);
    }

private:
    void ShowBrowser()
    {
        // The browser object is created only once and then reused across openings.
        if (!browser_) browser_ = new CMoxDlg;
        // Create and the library load run only while the browser is closed, so pressing the button
        // again does not reload a library that is already showing.
        if (!browser_->IsOpen()) {
            browser_->Create(this);
            // The folder path is joined by plain concatenation, so it is right only when
            // ProgramFolder() ends with a path separator.
            const QDir dir(QString::fromStdString(platform::ProgramFolder()) + QStringLiteral("symbols"));
            const QStringList found = dir.entryList({QStringLiteral("*.gly")}, QDir::Files, QDir::Name);
            // Of the .gly files found, the first in name order is opened. If there are none, the
            // browser opens with no library.
            if (!found.isEmpty()) browser_->OpenLibrary(dir.filePath(found.first()));
        }
        // Show and raise run on every press, so the button also brings a browser that is already
        // open to the front.
        browser_->show();
        browser_->raise();
    }

    CMoxDlg* browser_ = nullptr;
    QTreeWidget* picks_ = nullptr;
};

const GalleryPageRegistration s_page({
    QStringLiteral("CMoxDlg"), QStringLiteral("Браузер библиотек знаков «МОКС»"),
    QStringLiteral("Немодальное окно «МОКС» над страницей: дерево каталога условных знаков, образцы при наведении "
                   "и меню выбора; каждый выбор приходит странице сообщением WM_MOX_DATA."),
    [](QWidget* parent) { return new MoxDlgPage(parent); }});

} // namespace
