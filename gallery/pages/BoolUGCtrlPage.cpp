// Gallery page: CBoolUGCtrl as a table of map layers and what is shown of
// each; the page is the grid's parent and answers its messages.
#include "gallery/GalleryPage.h"
#include "platform/uiresources.h"
#include "platform/winmsg.h"
#include "tessel/controls/BoolUGCtrl.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr unsigned kSetCellMsg = platform::WM_USER + 201;
constexpr unsigned kActCellMsg = platform::WM_USER + 202;
constexpr unsigned IDR_GRIDMENU = 1201;
const char* const kModule = "tessel-gallery";

const char* const kLayers[] = {"Гидрография", "Рельеф", "Дороги", "Населённые пункты", "Растительность",
                               "Границы"};
const char* const kColumns[] = {"Показывать", "Подписи", "Печать"};
constexpr long kLockedRow = 5;  // "Границы": protected from changes

class BoolUGCtrlPage : public QWidget {
public:
    explicit BoolUGCtrlPage(QWidget* parent) : QWidget(parent), pen_(QColor(0, 110, 0), 2)
    {
        platform::RegisterMenu(kModule, platform::ResName(IDR_GRIDMENU), [] {
            auto* bar = new QMenu;
            QMenu* popup = bar->addMenu(QString::fromUtf8("Сетка"));
            popup->addAction(QString::fromUtf8("Отметить всё в столбце"));
            popup->addAction(QString::fromUtf8("Снять всё в столбце"));
            return bar;
        });
        auto* layout = new QVBoxLayout(this);
        status_ = new QLabel(QString::fromUtf8("Двойной щелчок или Enter меняет отметку."), this);
        layout->addWidget(status_);

        grid_ = new CBoolUGCtrl(this);  // the page is the grid's parent window
        grid_->setObjectName(QStringLiteral("grid"));
        layout->insertWidget(0, grid_, 1);
        grid_->SetNumberCols(3);
        grid_->SetNumberRows(static_cast<long>(std::size(kLayers)));
        for (int c = 0; c < 3; ++c) grid_->SetColHeading(c, QString::fromUtf8(kColumns[c]));
        for (long r = 0; r < static_cast<long>(std::size(kLayers)); ++r) {
            grid_->SetRowHeading(r, QString::fromUtf8(kLayers[r]));
            for (int c = 0; c < 3; ++c) grid_->QuickSetBool(c, r, c == 0 || (c == 2 && r != 4));
        }
        grid_->ChangeColorOnSet(&pen_);
        grid_->SetMessageForSetCell(kSetCellMsg);
        grid_->SetMessageForActCell(kActCellMsg);
        grid_->EnablePopupMenu(kModule, IDR_GRIDMENU);
        connect(grid_, &CUGCtrl::menuCommand, this, [this](int col, long, QAction* a) {
            if (col < 0) return;
            const bool on = a->text().startsWith(QString::fromUtf8("Отметить"));
            for (long r = 0; r < grid_->GetNumberRows(); ++r)
                if (r != kLockedRow) grid_->QuickSetBool(col, r, on);
        });
    }

protected:
    bool event(QEvent* e) override
    {
        if (auto* m = platform::MessageEvent::From(e, kActCellMsg)) {
            const long row = CBoolUGCtrl::RowOf(*m);
            if (row == kLockedRow) {
                status_->setText(QString::fromUtf8("Слой «Границы» защищён от изменений."));
                m->setResult(0);
            } else {
                CUGCell* cell = CBoolUGCtrl::CellOf(*m);
                cell->SetBool(!cell->GetBool());
                status_->setText(QString::fromUtf8("%1, «%2»: %3")
                                     .arg(QString::fromUtf8(kLayers[row]),
                                          QString::fromUtf8(kColumns[CBoolUGCtrl::ColOf(*m)]),
                                          cell->GetBool() ? QString::fromUtf8("да") : QString::fromUtf8("нет")));
                m->setResult(1);
            }
            return true;
        }
        if (auto* m = platform::MessageEvent::From(e, kSetCellMsg)) {
            // Cells changed while the page runs get the green border.
            m->setResult(ready_ ? 1 : 0);
            return true;
        }
        if (e->type() == QEvent::Show) ready_ = true;
        return QWidget::event(e);
    }

private:
    CBoolUGCtrl* grid_;
    QLabel* status_;
    QPen pen_;
    bool ready_ = false;
};

GalleryPageRegistration s_page({
    QStringLiteral("CBoolUGCtrl"), QString::fromUtf8("Сетка отметок"),
    QString::fromUtf8("Слои карты и что из них показывать. Двойной щелчок или Enter меняет отметку с согласия "
                      "окна-владельца (слой «Границы» оно не даёт менять); изменённые ячейки обводятся зелёным. "
                      "Правая кнопка — меню сетки."),
    [](QWidget* parent) { return new BoolUGCtrlPage(parent); }});

} // namespace
