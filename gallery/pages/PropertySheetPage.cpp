// Gallery page: GUICPropertySheet with two GUICPropertyPage pages — the layer
// properties of a map. The sheet can be resized; Insert, Delete and F2 work
// on the page of captions.
#include "gallery/GalleryPage.h"
#include "tessel/layout/PropertySheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using tessel::CtlKind;

// Shows a resizable GUICPropertySheet with two GUICPropertyPage pages built from dialog templates.
// Each page fills its list in its constructor, then in OnInitDialog registers which controls
// stretch as the sheet is resized and calls Recalculate. The caption page overrides the Insert,
// Delete and F2 key hooks to add, remove and rename list rows, and each edit marks the page
// modified. The host page keeps one sheet at a time through a guarded pointer and shows on a label
// how the sheet was applied or closed.
const tessel::ControlTemplate kLayerControls[] = {
    {3101, CtlKind::Static, "Имя слоя:", 6, 8, 50, 10},
    {3102, CtlKind::Edit, "Гидрография", 60, 6, 150, 14},
    {3103, CtlKind::Static, "Объекты слоя:", 6, 26, 80, 10},
    {3104, CtlKind::ListBox, "", 6, 38, 204, 100},
};
// DLG_RESIZABLE lets the page follow the sheet's size. Both pages use the same 216 × 144 size.
const tessel::DialogTemplate kLayerPage{3100, "Слой", 216, 144, "MS Shell Dlg", 8,
                                        tessel::DLG_CHILD | tessel::DLG_RESIZABLE, kLayerControls};

const tessel::ControlTemplate kCaptionControls[] = {
    {3201, CtlKind::Static, "Ins — добавить, Del — удалить, F2 — переименовать", 6, 6, 204, 10},
    {3202, CtlKind::ListBox, "", 6, 20, 204, 118},
};
const tessel::DialogTemplate kCaptionPage{3200, "Подписи", 216, 144, "MS Shell Dlg", 8,
                                          tessel::DLG_CHILD | tessel::DLG_RESIZABLE, kCaptionControls};

class LayerPage : public GUICPropertyPage {
public:
    LayerPage() : GUICPropertyPage(kLayerPage)
    {
        // The template controls already exist here, because the base constructor builds them from
        // kLayerPage.
        auto* list = Control<QListWidget>(3104);
        for (const char* name : {"р. Вычегда", "р. Сысола", "оз. Дон-ты", "руч. Безымянный", "канал"})
            list->addItem(QString::fromUtf8(name));
    }

protected:
    bool OnInitDialog() override
    {
        // The base OnInitDialog runs first, and only then are the resize areas registered and
        // Recalculate applied.
        GUICPropertyPage::OnInitDialog();
        AddArea(3102, CR_SIZE_X | CR_GROW_RIGHT);
        // The object list stretches right and down with the sheet, while the name field only
        // widens.
        AddArea(3104, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
        Recalculate();
        // textEdited fires only for user edits, so filling the field in code does not mark the
        // page modified.
        connect(Control<QLineEdit>(3102), &QLineEdit::textEdited, this, [this] { SetModified(); });
        return true;
    }
};

class CaptionPage : public GUICPropertyPage {
public:
    CaptionPage() : GUICPropertyPage(kCaptionPage)
    {
        list_ = Control<QListWidget>(3202);
        for (const char* name : {"Сыктывкар", "Эжва", "Визинга"}) Add(QString::fromUtf8(name));
    }
    // Adds a row, selects it and opens its editor at once. Returning 1 reports the key as handled.
    int PressKeyInsert() override
    {
        QListWidgetItem* item = Add(QString::fromUtf8("Новая подпись"));
        list_->setCurrentItem(item);
        list_->editItem(item);
        SetModified();
        return 1;
    }
    int PressKeyDelete() override
    {
        // Delete removes a row only when the list has focus, a row is current and no editor is
        // open on it. Del inside an open editor therefore stays with the editor.
        if (list_->hasFocus() && list_->currentItem() && !list_->isPersistentEditorOpen(list_->currentItem())) {
            delete list_->currentItem();
            SetModified();
            return 1;
        }
        return 0;
    }
    // With no current row it returns 0 and leaves the key unhandled.
    int PressKeyF2() override
    {
        if (!list_->currentItem()) return 0;
        list_->editItem(list_->currentItem());
        return 1;
    }

protected:
    bool OnInitDialog() override
    {
        GUICPropertyPage::OnInitDialog();
        AddArea(3201, CR_SIZE_X | CR_GROW_RIGHT);
        AddArea(3202, CR_SIZE_X | CR_SIZE_Y | CR_GROW_RIGHT | CR_GROW_DOWN);
        Recalculate();
        return true;
    }

private:
    QListWidgetItem* Add(const QString& text)
    {
        auto* item = new QListWidgetItem(text, list_);
        // The editable flag is what allows editItem to open an editor on the row.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        return item;
    }
    QListWidget* list_;
};

class PropertySheetPage : public QWidget {
public:
    explicit PropertySheetPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* open = new QPushButton(QString::fromUtf8("Открыть «Свойства слоя»…"), this);
        status_ = new QLabel(this);
        layout->addWidget(open, 0, Qt::AlignLeft);
        layout->addWidget(status_);
        layout->addStretch(1);
        connect(open, &QPushButton::clicked, this, [this] {
            // Only one sheet exists at a time. A second click brings the open sheet to the front.
            if (sheet_) {
                sheet_->raise();
                return;
            }
            // The sheet's parent is the top-level window, not this page, so it appears as a
            // separate window over the main one.
            sheet_ = new GUICPropertySheet(QString::fromUtf8("Свойства слоя"), window());
            // The sheet deletes itself when closed, and the QPointer then becomes null, so the
            // next click builds a new sheet.
            sheet_->setAttribute(Qt::WA_DeleteOnClose);
            sheet_->AddPage(new LayerPage);
            sheet_->AddPage(new CaptionPage);
            // status_ is the context object, so these connections end if the label is destroyed
            // first.
            connect(sheet_, &GUICPropertySheet::applied, status_,
                    [this] { status_->setText(QString::fromUtf8("Изменения применены.")); });
            connect(sheet_, &QDialog::finished, status_, [this](int r) {
                // Any result other than IDOK is reported as closed without changes.
                status_->setText(r == GUICPropertySheet::IDOK ? QString::fromUtf8("Закрыто кнопкой «Ввод».")
                                                              : QString::fromUtf8("Закрыто без изменений."));
            });
            sheet_->show();
        });
    }
    // The sheet is not this page's child, so the page deletes it here. If the sheet already closed
    // itself, data() is null and the delete does nothing.
    ~PropertySheetPage() override { delete sheet_.data(); }

private:
    QLabel* status_;
    QPointer<GUICPropertySheet> sheet_;
};

GalleryPageRegistration s_page({
    QStringLiteral("GUICPropertySheet"), QString::fromUtf8("Окно свойств с вкладками"),
    QString::fromUtf8("Окно свойств слоя с двумя вкладками меняет размер: вкладки растягиваются, кнопки держатся "
                      "правого нижнего угла, размер запоминается. На вкладке «Подписи» работают Ins, Del и F2."),
    [](QWidget* parent) { return new PropertySheetPage(parent); }});

} // namespace
