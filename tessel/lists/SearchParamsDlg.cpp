/*
 * Builds the search dialog from a static control table and fills its fields from the process-wide
 * statics holding the last confirmed search. The Enter button stays enabled only while the text is
 * non-empty, because every text change re-reads the edit. On confirmation the text and both flags
 * are copied back into those statics before the dialog ends with IDOK. Cancel leaves the
 * remembered search untouched.
 */
#include "tessel/lists/SearchParamsDlg.h"

#include "tessel/lists/ListHooks.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using tessel::CtlKind;

// Each entry gives an identifier, a control kind, the control's text, then its position and size.
const tessel::ControlTemplate kControls[] = {
    {GUICSearchParamsDlg::IDC_TEXT, CtlKind::Edit, "", 7, 7, 172, 14},
    {GUICSearchParamsDlg::IDC_GROUP, CtlKind::GroupBox, "Параметры поиска", 7, 25, 172, 40},
    {GUICSearchParamsDlg::IDC_FULLMATCH, CtlKind::CheckBox, "Искать только строку целиком", 14, 37, 158, 10},
    {GUICSearchParamsDlg::IDC_MARKALL, CtlKind::CheckBox, "Пометить все вхождения", 14, 50, 158, 10},
    {1, CtlKind::DefPushButton, "Ввод", 7, 71, 50, 14},
    {2, CtlKind::PushButton, "Отмена", 129, 71, 50, 14},
};
const tessel::DialogTemplate kTemplate{GUICSearchParamsDlg::IDD, "Поиск", 186, 92, "MS Shell Dlg", 8,
                                       tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, kControls};
const tessel::DialogTemplateRegistrar kRegistered(kTemplate);

} // namespace

QString GUICSearchParamsDlg::m_strOldText;
int GUICSearchParamsDlg::m_bOldFullMatch = 0;
int GUICSearchParamsDlg::m_bOldMarkAll = 0;

GUICSearchParamsDlg::GUICSearchParamsDlg(QWidget* parent) : CProResize(kTemplate, parent, true, true)
{
    if (auto* edit = Control<QLineEdit>(IDC_TEXT))
        connect(edit, &QLineEdit::textChanged, this, [this] { OnUpdateText(); });
}

int GUICSearchParamsDlg::DoModal()
{
    return tessel::RunModal(*this);
}

bool GUICSearchParamsDlg::OnInitDialog()
{
    CProResize::OnInitDialog();
    AddArea(IDC_TEXT, 0x20001);
    AddArea(IDC_GROUP, 0xA0003);
    AddArea(IDC_FULLMATCH, 0x20001);
    AddArea(IDC_MARKALL, 0x20001);
    AddArea(IDOK, 0x20);
    AddArea(IDCANCEL, 0x30);
    Recalculate();
    text_ = m_strOldText;
    fullMatch_ = m_bOldFullMatch;
    markAll_ = m_bOldMarkAll;
    if (auto* edit = Control<QLineEdit>(IDC_TEXT)) {
        edit->setText(text_);
        edit->selectAll();
        edit->setFocus();
    }
    if (auto* b = Control<QCheckBox>(IDC_FULLMATCH)) b->setChecked(fullMatch_ != 0);
    if (auto* b = Control<QCheckBox>(IDC_MARKALL)) b->setChecked(markAll_ != 0);
    // Restoring an empty remembered text into an empty edit fires no textChanged. This explicit
    // call is what disables Enter when there is nothing to search for.
    OnUpdateText();
    return true;
}

void GUICSearchParamsDlg::OnUpdateText()
{
    // Runs on every keystroke through the connection made in the constructor, so text_ always
    // follows the edit.
    text_ = GetDlgItemText(IDC_TEXT);
    if (QWidget* ok = Control(IDOK)) ok->setEnabled(!text_.isEmpty());
}

void GUICSearchParamsDlg::OnOK()
{
    text_ = GetDlgItemText(IDC_TEXT);
    if (text_.isEmpty()) return;  // OK is disabled then; Enter must not slip through
    auto* full = Control<QCheckBox>(IDC_FULLMATCH);
    auto* mark = Control<QCheckBox>(IDC_MARKALL);
    // A check box that cannot be found counts as unchecked.
    fullMatch_ = full && full->isChecked() ? 1 : 0;
    markAll_ = mark && mark->isChecked() ? 1 : 0;
    // Only a confirmed search reaches the statics, so the next dialog opens with it.
    m_strOldText = text_;
    m_bOldFullMatch = fullMatch_;
    m_bOldMarkAll = markAll_;
    EndDialog(IDOK);
}
