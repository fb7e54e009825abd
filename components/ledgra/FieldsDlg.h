#pragma once
// The field-set dialog: the fields of the existing table and the default
// fields as source lists, the chosen set as the list being edited (add,
// remove, move up and down, rename, caption, constant value).
#include <QDialog>
#include <QString>

#include "components/ledgra/OutField.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class CFieldsDlg : public QDialog {
public:
    // `sources` points to `sourceCount` consecutive arrays (the converter
    // passes 2: fields of the existing table, then the default fields);
    // `chosen` is the set being edited. The dialog works on a copy: `chosen`
    // changes only when the user presses OK.
    CFieldsDlg(int sourceCount, const COutFieldArray* sources, COutFieldArray* chosen, QWidget* parent = nullptr);

    // Shows `title` as the window title; `flag` is kept for the callers'
    // signature (non-zero: also as the heading above the lists).
    void SetTitle(const QString& title, int flag = 1);

    // Runs the dialog modally: 1 when accepted (the chosen set replaced by
    // the edited one), 2 when cancelled (the chosen set untouched).
    int DoModal();

    // The set as currently edited.
    const COutFieldArray& Edited() const { return edited_; }

    // The actions behind the buttons, also usable without clicks.
    // Adds field `index` of source `source` after the current chosen field;
    // false (with a beep) when a field of that name is already chosen.
    bool AddField(int source, int index);
    void RemoveCurrent();
    void MoveCurrent(int delta);  // -1 up, +1 down
    // Renames the current field; false (with a beep) when the name is empty,
    // longer than 10 characters or already used.
    bool RenameCurrent(const QString& name);

private:
    void Build();
    void FillChosen(int current);
    void ShowCurrent();
    void AddSelected();
    void Accept();

    int sourceCount_;
    const COutFieldArray* sources_;
    COutFieldArray* chosen_;
    COutFieldArray edited_;

    QListWidget* sourceLists_[2] = {};
    QListWidget* chosenList_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* captionEdit_ = nullptr;
    QCheckBox* constCheck_ = nullptr;
    QLineEdit* constEdit_ = nullptr;
    class QLabel* heading_ = nullptr;
};
