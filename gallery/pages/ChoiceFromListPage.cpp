// Gallery page of CTChoiceFromList: the map's layers, picked, renamed,
// added, deleted and reordered through a derived dialog.
#include "gallery/GalleryPage.h"

#include "tessel/lists/ChoiceFromList.h"

#include "platform/msgbox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The derived dialog: every action is applied to the page's layer names.
class LayerChoiceDlg : public CTChoiceFromList {
public:
    // Keeps a reference to the page's list, so each override changes the page's data directly. Run
    // creates the dialog as a local, and the list outlives it.
    LayerChoiceDlg(QWidget* parent, unsigned type, QStringList& layers)
        : CTChoiceFromList(parent, type), layers_(layers)
    {
    }

protected:
    QString GetWindowTitle() override { return QStringLiteral("Слои карты"); }
    QString GetButtonTitle() override { return QStringLiteral("Свойства"); }
    // Fills one 200-pixel column with the layers in order. Each row gets its 1-based position as
    // item data, so "Рельеф" at index 1 gets 2.
    void FillList() override
    {
        GetList().InsertColumn(0, QStringLiteral("Слой"), tessel::LVCFMT_LEFT, 200);
        for (int i = 0; i < layers_.size(); ++i) {
            const int row = GetList().AddString(layers_[i]);
            GetList().SetItemData(row, static_cast<quintptr>(i + 1));
        }
    }
    // An empty name is refused. Otherwise the name replaces the entry at the chosen index.
    bool AfterExecuteRename(QString& name) override
    {
        if (name.isEmpty()) return false;
        layers_[GetChoiceIndex()] = name;
        return true;
    }
    // An empty name is refused. A new name always goes to the end of the list.
    bool AfterExecuteInsert(QString& name) override
    {
        if (name.isEmpty()) return false;
        layers_.append(name);
        return true;
    }
    // Removes the entry at the chosen index and always accepts.
    bool AfterExecuteDelete() override
    {
        layers_.removeAt(GetChoiceIndex());
        return true;
    }
    // A negative target is refused. Otherwise the entry at target+1 moves to target, so target 2
    // swaps entries 2 and 3.
    bool AfterExecuteMoveUp(int target) override
    {
        if (target < 0) return false;
        layers_.swapItemsAt(target, target + 1);
        return true;
    }
    // A target at or past the end is refused. Otherwise the entry at target-1 moves to target.
    bool AfterExecuteMoveDown(int target) override
    {
        if (target >= layers_.size()) return false;
        layers_.swapItemsAt(target, target - 1);
        return true;
    }
    // Shows the chosen layer's name, its 1-based position and the list's size, then accepts.
    bool AfterExecuteButton() override
    {
        platform::MessageBox(QStringLiteral("Слой «%1»: позиция %2 из %3.")
                                 .arg(GetChoiceText())
                                 .arg(GetChoiceIndex() + 1)
                                 .arg(layers_.size()),
                             QStringLiteral("Свойства слоя"), platform::MB_OK | platform::MB_ICONINFORMATION, this);
        return true;
    }

private:
    QStringList& layers_;
};

// Pairs one dialog-type flag with the caption of its checkbox.
struct TypeBit {
    unsigned bit;
    const char* name;
};
// The order here sets the checkbox layout, two to a row.
const TypeBit kBits[] = {
    {CTChoiceFromList::DlgNoChoice, "DlgNoChoice — только правка"},
    {CTChoiceFromList::DlgChange, "DlgChange — переименование"},
    {CTChoiceFromList::DlgDelete, "DlgDelete — удаление"},
    {CTChoiceFromList::DlgInsert, "DlgInsert — добавление"},
    {CTChoiceFromList::DlgMove, "DlgMove — перемещение"},
    {CTChoiceFromList::DlgMultiDelete, "DlgMultiDelete — удаление выделенных сразу"},
    {CTChoiceFromList::DlgNoLabelEdit, "DlgNoLabelEdit — без правки названий"},
    {CTChoiceFromList::DlgButton, "DlgButton — кнопка «Свойства»"},
};

class ChoiceFromListPage : public QWidget {
public:
    explicit ChoiceFromListPage(QWidget* parent) : QWidget(parent)
    {
        layers_ = {"Гидрография", "Рельеф", "Растительность", "Населённые пункты", "Дороги", "Границы",
                   "Подписи", "Сетка координат"};
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        // Box i goes to row i/2 and column i%2, so box 5 sits in row 2, column 1.
        for (std::size_t i = 0; i < std::size(kBits); ++i) {
            auto* box = new QCheckBox(QString::fromUtf8(kBits[i].name), this);
            // A box starts ticked when its bit is in the default mask, made of 0x70u with DlgMove
            // and DlgButton.
            box->setChecked((0x70u | CTChoiceFromList::DlgMove | CTChoiceFromList::DlgButton) & kBits[i].bit);
            boxes_.push_back(box);
            grid->addWidget(box, static_cast<int>(i) / 2, static_cast<int>(i) % 2);
        }
        layout->addLayout(grid);
        auto* open = new QPushButton(QStringLiteral("Открыть «Выбор из списка»…"), this);
        layout->addWidget(open);
        chosen_ = new QLabel(this);
        layout->addWidget(chosen_);
        layout->addWidget(new QLabel(QStringLiteral("Слои карты (данные производного класса):"), this));
        view_ = new QListWidget(this);
        layout->addWidget(view_, 1);
        connect(open, &QPushButton::clicked, this, [this] { Run(); });
        Show();
        chosen_->setText(QStringLiteral("Слой не выбран."));
    }

private:
    // The dialog type is the OR of the bits of all ticked boxes. On IDOK the label shows the
    // choice and its 1-based row. The list is always redrawn afterwards, because the dialog may
    // have changed layers_.
    void Run()
    {
        unsigned type = 0;
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i]->isChecked()) type |= kBits[i].bit;
        LayerChoiceDlg dlg(this, type, layers_);
        if (dlg.DoModal() == CProResize::IDOK)
            chosen_->setText(QStringLiteral("Выбран слой «%1» (строка %2).").arg(dlg.GetChoiceText()).arg(dlg.GetChoiceIndex() + 1));
        else
            chosen_->setText(QStringLiteral("Диалог закрыт без выбора."));
        Show();
    }
    // Rebuilds the view from layers_ with no diffing.
    void Show()
    {
        view_->clear();
        view_->addItems(layers_);
    }

    QStringList layers_;
    std::vector<QCheckBox*> boxes_;
    QLabel* chosen_;
    QListWidget* view_;
};

const GalleryPageRegistration kPage({
    QStringLiteral("CTChoiceFromList"),
    QStringLiteral("Выбор из списка"),
    QStringLiteral("Производный диалог над списком слоёв карты: выбор, переименование на месте с проверкой "
                   "(пусто, повтор), добавление с названием по умолчанию, удаление с вопросом, перемещение, "
                   "«Свойства». Флажки задают тип диалога."),
    [](QWidget* parent) { return new ChoiceFromListPage(parent); },
});

} // namespace
