/*
 * Builds and runs a modal editor for an output field set. Up to two read-only source lists feed
 * edited_, a working copy of the caller's chosen set, which the middle buttons add to, remove from
 * and reorder, and which the right-hand form edits one field at a time. Each structural change to
 * edited_ ends in FillChosen, which rebuilds the chosen list and selects a row, and then
 * ShowCurrent, which loads that row into the name, caption and constant controls. Caption and
 * constant edits are written into edited_ as they are typed; a name is committed only on
 * editingFinished or OK, through RenameCurrent. Only Accept copies edited_ back into the caller's
 * array, and only when it holds at least one field.
 */
#include "components/ledgra/FieldsDlg.h"

#include <QApplication>
#include <QRegularExpression>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/msgbox.h"


namespace {

// The list label is the name, then " — caption" when a caption is set and differs from the name,
// then " = value" for a constant field; for example name Z, caption Height, constant 5 gives "Z —
// Height = 5".
QString ItemText(const COutField& f)
{
    QString caption = QString::fromStdString(f.caption);
    QString text = QString::fromStdString(f.name);
    if (!caption.isEmpty() && caption != text) text += QStringLiteral(" — ") + caption;
    if (f.constant) text += QStringLiteral(" = ") + QString::fromStdString(f.constValue);
    return text;
}

}  // namespace

// sourceCount is clamped to 0..2 because sourceLists_ has two slots and Build indexes them by
// source number; a null sources pointer means no source lists at all. The first field starts as
// current, or no row when the set is empty.
CFieldsDlg::CFieldsDlg(int sourceCount, const COutFieldArray* sources, COutFieldArray* chosen, QWidget* parent)
    : QDialog(parent), sourceCount_(std::clamp(sourceCount, 0, 2)), sources_(sources), chosen_(chosen)
{
    if (!sources_) sourceCount_ = 0;
    if (chosen_) edited_.Copy(*chosen_);
    Build();
    FillChosen(edited_.GetSize() > 0 ? 0 : -1);
}

void CFieldsDlg::Build()
{
    setObjectName(QStringLiteral("CFieldsDlg"));
    auto* top = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    heading_->hide();
    top->addWidget(heading_);

    auto* grid = new QGridLayout;
    top->addLayout(grid, 1);

    // Source lists on the left.
    auto* left = new QVBoxLayout;
    // Indexed by source number: 0 is the list of existing table fields, 1 the list of default
    // fields.
    static const char* const kSourceLabels[2] = {"Поля существующей таблицы", "Поля по умолчанию"};
    static const char* const kSourceNames[2] = {"existingList", "defaultList"};
    for (int s = 0; s < sourceCount_; ++s) {
        left->addWidget(new QLabel(QString::fromUtf8(kSourceLabels[s]), this));
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(kSourceNames[s]));
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (int i = 0; i < sources_[s].GetSize(); ++i) list->addItem(ItemText(sources_[s][i]));
        // A list row is the field's index in sources_[s], because the list is filled in array
        // order and never re-sorted.
        connect(list, &QListWidget::itemDoubleClicked, this, [this, s, list](QListWidgetItem* item) {
            AddField(s, list->row(item));
        });
        sourceLists_[s] = list;
        left->addWidget(list, 1);
    }
    grid->addLayout(left, 0, 0);

    // Buttons in the middle.
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    auto button = [&](const char* text, const char* name, auto action) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps the middle buttons from acting as the dialog's default button, so Enter in a line
        // edit does not add, remove or move a field.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        middle->addWidget(b);
    };
    button("Добавить >>", "addButton", [this] { AddSelected(); });
    button("<< Удалить", "removeButton", [this] { RemoveCurrent(); });
    button("Вверх", "upButton", [this] { MoveCurrent(-1); });
    button("Вниз", "downButton", [this] { MoveCurrent(+1); });
    middle->addStretch();
    grid->addLayout(middle, 0, 1);

    // The chosen set and the properties of its current field on the right.
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QString::fromUtf8("Выбранные поля"), this));
    chosenList_ = new QListWidget(this);
    chosenList_->setObjectName(QStringLiteral("chosenList"));
    connect(chosenList_, &QListWidget::currentRowChanged, this, [this](int) { ShowCurrent(); });
    right->addWidget(chosenList_, 1);
    auto* form = new QFormLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    nameEdit_->setMaxLength(10);
    // The validator refuses a keystroke that would break the pattern, which emits inputRejected
    // and shows the hint below; RenameCurrent checks the name again, because the validator also
    // lets an empty name through.
    nameEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z_][A-Za-z0-9_]{0,9}")), nameEdit_));
    connect(nameEdit_, &QLineEdit::editingFinished, this, [this] {
        const int row = chosenList_->currentRow();
        // Renames only when the text differs from the stored name, so leaving the field unchanged
        // does nothing.
        if (row >= 0 && nameEdit_->text() != QString::fromStdString(edited_[row].name)) RenameCurrent(nameEdit_->text());
    });
    form->addRow(QString::fromUtf8("Имя поля:"), nameEdit_);
    // A character a dBASE column name cannot hold is refused with a word,
    // not dropped silently.
    auto* nameHint = new QLabel(this);
    nameHint->setObjectName(QStringLiteral("nameHint"));
    nameHint->setWordWrap(true);
    nameHint->setStyleSheet(QStringLiteral("color: #a0301c;"));
    nameHint->hide();
    form->addRow(QString(), nameHint);
    connect(nameEdit_, &QLineEdit::inputRejected, this, [nameHint] {
        nameHint->setText(QString::fromUtf8("Имя поля таблицы dBASE — до 10 латинских букв, цифр и «_», "
                                            "первым не цифра; русские буквы и другие знаки в нём не допускаются "
                                            "(русское название можно задать в поле «Подпись»)."));
        nameHint->show();
    });
    connect(nameEdit_, &QLineEdit::textEdited, this, [nameHint] { nameHint->hide(); });
    captionEdit_ = new QLineEdit(this);
    captionEdit_->setObjectName(QStringLiteral("captionEdit"));
    // The caption is stored as it is typed, and the item label is refreshed so the list shows it
    // at once.
    connect(captionEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = chosenList_->currentRow();
        if (row < 0) return;
        edited_[row].caption = text.toStdString();
        chosenList_->item(row)->setText(ItemText(edited_[row]));
    });
    form->addRow(QString::fromUtf8("Подпись:"), captionEdit_);
    constCheck_ = new QCheckBox(QString::fromUtf8("Постоянное значение"), this);
    constCheck_->setObjectName(QStringLiteral("constCheck"));
    constEdit_ = new QLineEdit(this);
    constEdit_->setObjectName(QStringLiteral("constEdit"));
    // ShowCurrent blocks this signal while it loads a field, so only a user's toggle writes
    // constant into edited_; the value edit is usable only while the box is checked and a field is
    // current.
    connect(constCheck_, &QCheckBox::toggled, this, [this](bool on) {
        const int row = chosenList_->currentRow();
        constEdit_->setEnabled(on && row >= 0);
        if (row < 0) return;
        edited_[row].constant = on ? 1 : 0;
        chosenList_->item(row)->setText(ItemText(edited_[row]));
    });
    connect(constEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int row = chosenList_->currentRow();
        if (row < 0) return;
        edited_[row].constValue = text.toStdString();
        chosenList_->item(row)->setText(ItemText(edited_[row]));
    });
    form->addRow(constCheck_, constEdit_);
    right->addLayout(form);
    grid->addLayout(right, 0, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    QPushButton* cancel = buttons->addButton(QString::fromUtf8("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    // Cancel ends with 2, the value DoModal reports for cancel. OK goes through Accept, which may
    // keep the dialog open.
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    top->addWidget(buttons);

    // However small the dialog is made, the edit fields keep room for a
    // name and a caption, and the lists for a few lines.
    const int chars = fontMetrics().averageCharWidth();
    for (QLineEdit* edit : {nameEdit_, captionEdit_, constEdit_}) edit->setMinimumWidth(16 * chars);
    const int lines = fontMetrics().height();
    for (QListWidget* list : {chosenList_, sourceLists_[0], sourceLists_[1]})
        if (list) list->setMinimumSize(14 * chars, 5 * lines);
}

void CFieldsDlg::SetTitle(const QString& title, int flag)
{
    setWindowTitle(title);
    heading_->setText(title);
    // The heading is shown only for a non-zero flag; the window title is always set.
    heading_->setVisible(flag != 0);
}

int CFieldsDlg::DoModal()
{
    // exec returns the code given to done: 1 from Accept, 2 from Cancel, 0 when closed by Escape
    // or the window frame; anything but 1 is reported as 2.
    return exec() == 1 ? 1 : 2;
}

void CFieldsDlg::Accept()
{
    // A name still being typed counts.
    const int row = chosenList_->currentRow();
    // If that pending name is invalid, RenameCurrent beeps and restores the old name, and the
    // dialog stays open.
    if (row >= 0 && nameEdit_->text() != QString::fromStdString(edited_[row].name) && !RenameCurrent(nameEdit_->text())) return;
    // A table needs at least one field.
    if (edited_.IsEmpty()) {
        platform::MessageBox(QString::fromUtf8("Не выбрано ни одного поля.\nДобавьте поля в список «Выбранные поля»."),
                             QString::fromUtf8("Ошибка!"), platform::MB_OK | platform::MB_ICONSTOP, this);
        return;
    }
    // The caller's array is replaced only here, after both checks have passed.
    if (chosen_) chosen_->Copy(edited_);
    done(1);
}

void CFieldsDlg::FillChosen(int current)
{
    // Signals are blocked so that clearing and refilling do not run ShowCurrent for each passing
    // row; it runs once at the end. The row is clamped to the last field: current 3 with two
    // fields selects row 1, and an empty set gives -1, no selection.
    chosenList_->blockSignals(true);
    chosenList_->clear();
    for (int i = 0; i < edited_.GetSize(); ++i) chosenList_->addItem(ItemText(edited_[i]));
    chosenList_->setCurrentRow(std::min(current, edited_.GetSize() - 1));
    chosenList_->blockSignals(false);
    ShowCurrent();
}

void CFieldsDlg::ShowCurrent()
{
    const int row = chosenList_->currentRow();
    const bool has = row >= 0 && row < edited_.GetSize();
    // With no current row an empty COutField is shown, so the controls do not keep the previous
    // field's values.
    const COutField empty;
    const COutField& f = has ? edited_[row] : empty;
    nameEdit_->setText(QString::fromStdString(f.name));
    captionEdit_->setText(QString::fromStdString(f.caption));
    // Blocked so that loading a field does not run the toggled handler and write the value back
    // into edited_.
    constCheck_->blockSignals(true);
    constCheck_->setChecked(f.constant != 0);
    constCheck_->blockSignals(false);
    constEdit_->setText(QString::fromStdString(f.constValue));
    nameEdit_->setEnabled(has);
    captionEdit_->setEnabled(has);
    constCheck_->setEnabled(has);
    constEdit_->setEnabled(has && f.constant);
}

bool CFieldsDlg::AddField(int source, int index)
{
    // An out-of-range source or index is refused silently; only a name already in edited_ beeps.
    if (source < 0 || source >= sourceCount_ || index < 0 || index >= sources_[source].GetSize()) return false;
    const COutField& f = sources_[source][index];
    if (edited_.Find(f.name) >= 0) {
        QApplication::beep();
        return false;
    }
    // The field goes after the current row, or at the end when there is none, and becomes current,
    // so successive adds land one after another.
    const int at = chosenList_->currentRow() >= 0 ? chosenList_->currentRow() + 1 : edited_.GetSize();
    edited_.InsertAt(at, f);
    FillChosen(at);
    return true;
}

void CFieldsDlg::AddSelected()
{
    // Walks both source lists in order; each added field becomes current, so a multi-selection
    // keeps its list order, and fields whose names are already chosen are skipped with a beep.
    for (int s = 0; s < sourceCount_; ++s) {
        QListWidget* list = sourceLists_[s];
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected()) AddField(s, i);
    }
}

void CFieldsDlg::RemoveCurrent()
{
    const int row = chosenList_->currentRow();
    if (row < 0) return;
    edited_.RemoveAt(row);
    // The field that moves into the removed position becomes current; when the last field is
    // removed, its predecessor does, and -1 when the set is now empty.
    FillChosen(std::min(row, edited_.GetSize() - 1));
}

void CFieldsDlg::MoveCurrent(int delta)
{
    const int row = chosenList_->currentRow();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= edited_.GetSize()) return;
    // `to` is an index in the final array: with row 1 and delta +1, the field is removed from 1
    // and inserted at 2, which puts it after the field that was at 2.
    COutField f = edited_[row];
    edited_.RemoveAt(row);
    edited_.InsertAt(to, f);
    FillChosen(to);
}

bool CFieldsDlg::RenameCurrent(const QString& name)
{
    const int row = chosenList_->currentRow();
    if (row < 0) return false;
    // The name is trimmed before every check; the current field may keep its own name, since a
    // match at its own row counts as free.
    const std::string newName = name.trimmed().toStdString();
    const int other = edited_.Find(newName);
    const bool valid = !newName.empty() && newName.size() <= 10 &&
                       QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(name.trimmed()).hasMatch() &&
                       (other < 0 || other == row);
    if (!valid) {
        QApplication::beep();
        nameEdit_->setText(QString::fromStdString(edited_[row].name));
        return false;
    }
    edited_[row].name = newName;
    chosenList_->item(row)->setText(ItemText(edited_[row]));
    return true;
}
