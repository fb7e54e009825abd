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

#include <array>
#include <iterator>

namespace {

// Message number the grid sends to the page before it changes a cell's tick; the handler in
// event() answers it.
constexpr unsigned kSetCellMsg = platform::WM_USER + 201;
// Message number the grid sends to the page after a cell has been set; the handler in event()
// compares the cell with initial_.
constexpr unsigned kActCellMsg = platform::WM_USER + 202;
// Menu resource id: the same module and id are passed to RegisterMenu here and to EnablePopupMenu
// below.
constexpr unsigned IDR_GRIDMENU = 1201;
const char* const kModule = "tessel-gallery";

const char* const kLayers[] = {"Гидрография", "Рельеф", "Дороги", "Населённые пункты", "Растительность",
                               "Границы"};
const char* const kColumns[] = {"Показывать", "Подписи", "Печать"};
// Row index into kLayers; both the toggle handler and the column menu skip this row.
constexpr long kLockedRow = 5;  // "Границы": protected from changes

class BoolUGCtrlPage : public QWidget {
public:
    explicit BoolUGCtrlPage(QWidget* parent) : QWidget(parent), pen_(QColor(0, 110, 0), 2)
    {
        // Registers a factory that builds the grid's context menu: a bar with one popup that holds
        // two actions, "mark all" and "clear all" for a column.
        platform::RegisterMenu(kModule, platform::ResName(IDR_GRIDMENU), [] {
            auto* bar = new QMenu;
            QMenu* popup = bar->addMenu(QString::fromUtf8("Сетка"));
            popup->addAction(QString::fromUtf8("Отметить всё в столбце"));
            popup->addAction(QString::fromUtf8("Снять всё в столбце"));
            return bar;
        });
        auto* layout = new QVBoxLayout(this);
        status_ = new QLabel(QString::fromUtf8("Щелчок по флажку, двойной щелчок или Enter меняет отметку."), this);
        status_->setObjectName(QStringLiteral("status"));
        layout->addWidget(status_);

        grid_ = new CBoolUGCtrl(this);  // the page is the grid's parent window
        grid_->setObjectName(QStringLiteral("grid"));
        // Index 0 puts the grid above the status label added earlier, and stretch 1 gives the grid
        // the spare height.
        layout->insertWidget(0, grid_, 1);
        grid_->SetNumberCols(3);
        grid_->SetNumberRows(static_cast<long>(std::size(kLayers)));
        for (int c = 0; c < 3; ++c) grid_->SetColHeading(c, QString::fromUtf8(kColumns[c]));
        for (long r = 0; r < static_cast<long>(std::size(kLayers)); ++r) {
            grid_->SetRowHeading(r, QString::fromUtf8(kLayers[r]));
            for (int c = 0; c < 3; ++c) {
                // Column 0 starts ticked on every row, column 1 on none, and column 2 on every row
                // but 4. Row 4 therefore starts as true, false, false.
                const bool on = c == 0 || (c == 2 && r != 4);
                grid_->QuickSetBool(c, r, on);
                // Keeps the starting ticks so the set-cell handler can tell an edited cell from an
                // untouched one.
                initial_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = on;
            }
        }
        // Passes the address of the member pen, a green pen 2 pixels wide, so the pen lives as
        // long as the page.
        grid_->ChangeColorOnSet(&pen_);
        grid_->SetMessageForSetCell(kSetCellMsg);
        grid_->SetMessageForActCell(kActCellMsg);
        grid_->EnablePopupMenu(kModule, IDR_GRIDMENU);
        // Column menu: a negative column means the click was not on a column and is ignored. An
        // action whose text begins with "Отметить" ticks the column and the other action clears
        // it. The loop uses QuickSetBool and leaves kLockedRow as it is.
        connect(grid_, &CUGCtrl::menuCommand, this, [this](int col, long, QAction* a) {
            if (col < 0) return;
            const bool on = a->text().startsWith(QString::fromUtf8("Отметить"));
            for (long r = 0; r < grid_->GetNumberRows(); ++r)
                if (r != kLockedRow) grid_->QuickSetBool(col, r, on);
            status_->setText(QString::fromUtf8("«%1»: %2, кроме защищённого слоя «Границы».")
                                 .arg(QString::fromUtf8(kColumns[col]),
                                      on ? QString::fromUtf8("отмечены все слои") : QString::fromUtf8("сняты все отметки")));
        });
    }

protected:
    bool event(QEvent* e) override
    {
        // The page decides each toggle: it answers 0 for the locked row, and for any other row it
        // flips the cell itself and answers 1. The status line names the layer, the column and the
        // new value.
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
            // A cell that differs from what the page started with gets the
            // green border; one set back to it loses the border.
            CUGCell* cell = CBoolUGCtrl::CellOf(*m);
            const bool changed =
                cell->GetBool() != initial_[static_cast<std::size_t>(CBoolUGCtrl::RowOf(*m))]
                                           [static_cast<std::size_t>(CBoolUGCtrl::ColOf(*m))];
            if (!changed) cell->SetBorderColor(nullptr);
            // The answer is 1 only for a cell that now differs from its start value.
            m->setResult(changed ? 1 : 0);
            return true;
        }
        // Every other event goes to the base widget.
        return QWidget::event(e);
    }

private:
    CBoolUGCtrl* grid_;
    QLabel* status_;
    QPen pen_;
    // One flag per layer and column, zero-filled here and set in the constructor.
    std::array<std::array<bool, 3>, std::size(kLayers)> initial_{};
};

// Registers the page under its key, title and description; the factory builds a new page under the
// given parent.
GalleryPageRegistration s_page({
    QStringLiteral("CBoolUGCtrl"), QString::fromUtf8("Сетка отметок"),
    QString::fromUtf8("Слои карты и что из них показывать. Щелчок по флажку, двойной щелчок или Enter меняют отметку только с "
                      "согласия окна-владельца (слой «Границы» оно не даёт менять); ячейки, отличные от начальных, обводятся зелёным. "
                      "Правая кнопка — меню сетки."),
    [](QWidget* parent) { return new BoolUGCtrlPage(parent); }});

} // namespace
