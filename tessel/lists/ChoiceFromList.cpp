/*
 * Implements a resizable list dialog in which buttons, bare keys, double-click and the pop-up menu
 * all lead to OnCommand, which dispatches to the OnExecute... actions. The Can... queries combine
 * the type bits with the current selection; EnableDisable applies them to the buttons after each
 * selection change, and OnInitPopupMenu applies them to the menu items. Renames and inserts use
 * in-place label editing. OnExecuteChange and OnExecuteInsert set editPermitted_ and post an edit,
 * OnBeginLabelEdit consumes that flag, and OnEndLabelEdit checks the name and reopens the editor
 * when it is refused. SetChoice records the index, data and text of the current row, which the
 * hooks and CheckForDelete read.
 */
#include "tessel/lists/ChoiceFromList.h"

#include "tessel/lists/DlgListCtrlToClipboard.h"
#include "tessel/lists/ListGlyphs.h"
#include "tessel/lists/ListHooks.h"
#include "tessel/support/Locks.h"

#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <optional>

using namespace tessel;

namespace {

// Layout in template units: a list placeholder on the left and a column of command buttons on the
// right. Help starts hidden. IDC_MINIMUM is a placeholder that OnInitDialog passes to AddMinimum.
const tessel::ControlTemplate kControls[] = {
    {CTChoiceFromList::IDC_LIST, CtlKind::Placeholder, "", 7, 7, 200, 299},
    {CTChoiceFromList::ID_HELP_COMMAND, CtlKind::PushButton, "Справка", 214, 7, 54, 14, tessel::CTL_HIDDEN},
    {CTChoiceFromList::IDC_CHANGE, CtlKind::PushButton, "Изменить", 214, 27, 54, 14},
    {CTChoiceFromList::IDC_DELETE, CtlKind::PushButton, "Удалить", 214, 44, 54, 14},
    {CTChoiceFromList::IDC_INSERT, CtlKind::PushButton, "Добавить", 214, 61, 54, 14},
    {CTChoiceFromList::IDC_MOVEUP, CtlKind::PushButton, "Вверх", 214, 81, 54, 14},
    {CTChoiceFromList::IDC_MOVEDN, CtlKind::PushButton, "Вниз", 214, 98, 54, 14},
    {CTChoiceFromList::IDC_GROUP, CtlKind::GroupBox, "", 214, 117, 54, 140},
    {CTChoiceFromList::IDC_BUTTON, CtlKind::PushButton, "Свойства", 214, 261, 54, 14},
    {1, CtlKind::DefPushButton, "Ввод", 214, 278, 54, 14},
    {2, CtlKind::PushButton, "Отмена", 214, 295, 54, 14},
    {CTChoiceFromList::IDC_MINIMUM, CtlKind::Placeholder, "Minimum", 0, 0, 200, 160},
};
const tessel::DialogTemplate kTemplate{CTChoiceFromList::IDD, "Выбор из списка", 275, 313, "MS Shell Dlg", 8,
                                       tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, kControls};
const tessel::DialogTemplateRegistrar kRegistered(kTemplate);

// Descriptions of the commands (shown as tips).
QString Description(int id)
{
    // Ids without an entry, such as 2 (Cancel) and ID_COPY, give an empty string, so their tooltip
    // or status tip stays empty.
    switch (id) {
    case 1: return QStringLiteral("Выбрать текущее значение");
    case CTChoiceFromList::IDC_CHANGE: return QStringLiteral("Изменить текущее значение");
    case CTChoiceFromList::IDC_DELETE: return QStringLiteral("Удалить текущее значение");
    case CTChoiceFromList::IDC_INSERT: return QStringLiteral("Добавить новое значение");
    case CTChoiceFromList::IDC_MOVEUP: return QStringLiteral("Переместить строку вверх");
    case CTChoiceFromList::IDC_MOVEDN: return QStringLiteral("Переместить строку вниз");
    case CTChoiceFromList::IDC_BUTTON: return QStringLiteral("Вызов окна свойств");
    case CTChoiceFromList::ID_HELP_COMMAND: return QStringLiteral("Справка по работе с окном");
    default: return QString();
    }
}

// Ids 1, 2 and help take button glyphs, and the list commands take list glyphs. An unknown id
// gives a null icon.
QIcon CommandIcon(int id)
{
    switch (id) {
    case 1: return ButtonGlyphIcon(ButtonGlyph::Ok);
    case 2: return ButtonGlyphIcon(ButtonGlyph::Cancel);
    case CTChoiceFromList::ID_HELP_COMMAND: return ButtonGlyphIcon(ButtonGlyph::Help);
    case CTChoiceFromList::IDC_CHANGE: return ListGlyphIcon(ListGlyph::Change);
    case CTChoiceFromList::IDC_DELETE: return ListGlyphIcon(ListGlyph::Delete);
    case CTChoiceFromList::IDC_INSERT: return ListGlyphIcon(ListGlyph::Add);
    case CTChoiceFromList::IDC_MOVEUP: return ListGlyphIcon(ListGlyph::Up);
    case CTChoiceFromList::IDC_MOVEDN: return ListGlyphIcon(ListGlyph::Down);
    case CTChoiceFromList::IDC_BUTTON: return ListGlyphIcon(ListGlyph::Properties);
    case CTChoiceFromList::ID_COPY: return ListGlyphIcon(ListGlyph::Copy);
    default: return QIcon();
    }
}

// The list's pop-up menu 9004 of the library.
QMenu* MakePopupMenu(QWidget* owner)
{
    // Each action carries its command id in data(). FindAction relies on this to locate items, and
    // OnInitPopupMenu later enables, disables or removes them by that id.
    auto* menu = new QMenu(owner);
    auto add = [menu](const char* text, int id) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setData(id);
        a->setStatusTip(Description(id));
        return a;
    };
    // Separators split the items into groups so that RemoveWithSeparator can drop an item together
    // with its group's separator. For example, removing «Свойства» with before = true also removes
    // the separator above it.
    add("&Ввод", 1);
    menu->addSeparator();
    add("&Изменить", CTChoiceFromList::IDC_CHANGE);
    add("&Удалить", CTChoiceFromList::IDC_DELETE);
    add("&Добавить", CTChoiceFromList::IDC_INSERT);
    menu->addSeparator();
    add("Вверх", CTChoiceFromList::IDC_MOVEUP);
    add("Вниз", CTChoiceFromList::IDC_MOVEDN);
    menu->addSeparator();
    add("Свойства", CTChoiceFromList::IDC_BUTTON);
    menu->addSeparator();
    add("В общий буфер", CTChoiceFromList::ID_COPY);
    menu->addSeparator();
    add("Справка", CTChoiceFromList::ID_HELP_COMMAND);
    return menu;
}

// Registers the menu factory under IDR_POPUP during static initialization. The constructor only
// reads kMenuRegistered so that this object is referenced.
const bool kMenuRegistered = [] {
    GUICListCtrl::RegisterPopupMenu(CTChoiceFromList::IDR_POPUP, MakePopupMenu);
    return true;
}();

// Returns the first non-separator action whose data equals id, or nullptr when the item was never
// added or has already been removed.
QAction* FindAction(QMenu* menu, int id)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
    return nullptr;
}

// Removes an item together with the separator just before (before = true)
// or just after it.
void RemoveWithSeparator(QMenu* menu, QAction* item, bool before)
{
    // A null item, as FindAction returns for a missing id, leaves the menu unchanged.
    if (!item) return;
    const QList<QAction*> all = menu->actions();
    const qsizetype at = all.indexOf(item);
    const qsizetype sep = before ? at - 1 : at + 1;
    // The bounds check covers an item at either end of the menu. A neighbour that is not a
    // separator is kept.
    if (sep >= 0 && sep < all.size() && all[sep]->isSeparator()) {
        menu->removeAction(all[sep]);
        // removeAction only detaches the action, so each removed action is deleted here
        // explicitly.
        delete all[sep];
    }
    menu->removeAction(item);
    delete item;
}

// Scope guard that shows the wait cursor and restores it on any exit from the scope. Qt's override
// cursors form a stack, so nested guards unwind correctly.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Replaces the IDC_LIST placeholder with an owner-data report list and wires its signals.
// Selection changes refresh the buttons, double-click posts IDOK, and the label-edit callbacks go
// to OnBeginLabelEdit and OnEndLabelEdit.
CTChoiceFromList::CTChoiceFromList(QWidget* parent, unsigned type)
    : CProResize(kTemplate, parent, false, false), type_(type)
{
    (void)kMenuRegistered;
    list_ = PutListInPlace(this, IDC_LIST,
                           LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_EDITLABELS);
    // The filter lets eventFilter refit the single column when the list is resized.
    list_->installEventFilter(this);
    list_->onBeginLabelEdit = [this](int row) { return OnBeginLabelEdit(row); };
    list_->onEndLabelEdit = [this](int row, bool delivered, const QString& text, GUICSmartList::EditEnd how) {
        return OnEndLabelEdit(row, delivered, text, how);
    };
    connect(list_, &GUICSmartList::itemStateChanged, this, [this] { EnableDisable(); });
    connect(list_, &GUICSmartList::itemDoubleClicked, this, [this] { PostCommand(IDOK); });
    // Bare Space, Insert, Delete, D and U map to commands; with Ctrl or Alt held, the key is left
    // to the list. The command is posted, so it runs after the key event has been handled.
    connect(list_, &GUICSmartList::keyDown, this, [this](int key, Qt::KeyboardModifiers mods, bool* handled) {
        if (mods & (Qt::ControlModifier | Qt::AltModifier)) return;
        int command = 0;
        switch (key) {
        case Qt::Key_Space: command = IDC_CHANGE; break;
        case Qt::Key_Insert: command = IDC_INSERT; break;
        case Qt::Key_Delete: command = IDC_DELETE; break;
        case Qt::Key_D: command = IDC_MOVEDN; break;
        case Qt::Key_U: command = IDC_MOVEUP; break;
        default: return;
        }
        *handled = true;
        PostCommand(command);
    });
    // Buttons 1 and 2 are not connected here; OK reaches OnCommand through OnOK. Ids absent from
    // the template are skipped by the null check.
    for (int id : {int(IDC_CHANGE), int(IDC_DELETE), int(IDC_INSERT), int(IDC_MOVEUP), int(IDC_MOVEDN),
                   int(IDC_BUTTON), int(ID_HELP_COMMAND)})
        if (auto* b = Control<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
}

CTChoiceFromList::~CTChoiceFromList() = default;

int CTChoiceFromList::DoModal()
{
    return tessel::RunModal(*this);
}

// Adapts the layout to the type bits before registering the resize areas, then fills the list with
// redraw off and sets the initial button states.
bool CTChoiceFromList::OnInitDialog()
{
    setWindowTitle(GetWindowTitle());
    CProResize::OnInitDialog();

    // The template hides help. Here it is shown but disabled, so it keeps its slot at the top of
    // the button column.
    if (QWidget* help = Control(ID_HELP_COMMAND); help && help->isHidden()) {
        help->setEnabled(false);
        help->show();
    }
    setProperty("helpContextId", GetHelpContextId());
    setWindowIcon(ListGlyphIcon(ListGlyph::Properties));

    QWidget* group = Control(IDC_GROUP);
    QWidget* button = Control(IDC_BUTTON);
    QWidget* ok = Control(IDOK);
    // Moving is offered only with DlgMove; CanMoveUp and CanMoveDn refuse whenever
    // IsSortingEnabled reports true. Without DlgMove the up and down buttons are hidden, and the
    // group box's top moves up to just below Add, taking their space.
    if (ChoiceTypeIs(DlgMove)) {
        list_->EnableSorting(0);
    } else {
        Control(IDC_MOVEUP)->hide();
        Control(IDC_MOVEDN)->hide();
        const QRect add = Control(IDC_INSERT)->geometry();
        QRect g = group->geometry();
        g.setTop(add.bottom() + 1);
        group->setGeometry(g);
    }
    if (button) button->setVisible(ChoiceTypeIs(DlgButton));
    if (button) tessel::SetControlText(button, GetButtonTitle());
    // Captured before the DlgNoChoice branch moves the button onto OK's slot, so the group sizing
    // below uses the button's template position.
    const QRect buttonBefore = button ? button->geometry() : QRect();
    // With no choice, OK is hidden, Cancel is relabelled «Выход», and the properties button takes
    // OK's place.
    if (ChoiceTypeIs(DlgNoChoice)) {
        ok->hide();
        SetDlgItemText(IDCANCEL, QStringLiteral("Выход"));
        if (button) button->setGeometry(ok->geometry());
    }
    {
        QRect g = group->geometry();
        const bool withButton = ChoiceTypeIs(DlgButton);
        const bool noChoice = ChoiceTypeIs(DlgNoChoice);
        // The group's bottom follows the button's template bottom when there is a button and no
        // choice, or when there is neither. With no button but no choice it follows OK's bottom.
        // With a button and a choice it keeps its template bottom.
        if (withButton && noChoice)
            g.setBottom(buttonBefore.bottom());
        else if (!withButton && !noChoice)
            g.setBottom(buttonBefore.bottom());
        else if (!withButton && noChoice)
            g.setBottom(ok->geometry().bottom());
        group->setGeometry(g);
    }

    AddArea(IDC_LIST, 0xA0003);
    for (int id : {int(ID_HELP_COMMAND), int(IDC_CHANGE), int(IDC_DELETE), int(IDC_INSERT), int(IDC_MOVEUP),
                   int(IDC_MOVEDN)})
        AddArea(id, 0x10);
    AddArea(IDC_GROUP, 0x80012);
    AddArea(IDC_BUTTON, 0x30);
    AddArea(IDOK, 0x30);
    AddArea(IDCANCEL, 0x30);
    AddMinimum(IDC_MINIMUM);
    // Each command button gets the same icon and text that its menu item uses. Cancel (2) gets an
    // empty tooltip because Description has no entry for it.
    for (int id : {int(IDOK), int(IDCANCEL), int(ID_HELP_COMMAND), int(IDC_CHANGE), int(IDC_DELETE),
                   int(IDC_INSERT), int(IDC_MOVEUP), int(IDC_MOVEDN), int(IDC_BUTTON)})
        if (auto* b = Control<QPushButton>(id)) {
            b->setIcon(CommandIcon(id));
            b->setIconSize(QSize(12, 13));
            b->setToolTip(Description(id));
        }

    // DlgNoLabelEdit removes in-place editing from the list style. OnExecuteChange and
    // OnExecuteInsert also test this bit.
    if (ChoiceTypeIs(DlgNoLabelEdit)) list_->ModifyStyle(LVS_EDITLABELS, 0);
    list_->SetExtendedStyle(list_->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    list_->SetPopupMenu(IDR_POPUP);

    // Redraw is off while the derived FillList adds rows. The column is fitted afterwards because
    // scrollbar space depends on the row count.
    list_->SetRedraw(false);
    FillList();
    list_->SetRedraw(true);
    ResizeColumns();
    EnableDisable();
    return true;
}

bool CTChoiceFromList::eventFilter(QObject* watched, QEvent* event)
{
    // fitted_ is set only by a ResizeColumns call that actually fitted the column. Resizes before
    // OnInitDialog, and any resize of a list without exactly one column, are therefore ignored.
    if (watched == list_ && event->type() == QEvent::Resize && fitted_) ResizeColumns();
    return CProResize::eventFilter(watched, event);
}

// Only a single-column list is fitted. The column gets the list width minus both frame edges,
// minus the scrollbar when the rows exceed a page, and at least 20 pixels. For example, width 300,
// frame 2 and scrollbar 17 with overflow give 300 − 4 − 17 = 279.
void CTChoiceFromList::ResizeColumns()
{
    if (list_->GetColumnsCount() != 1) return;
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list_);
    int width = list_->width() - 2 * edge;
    if (list_->GetItemCount() > list_->GetCountPerPage())
        width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    list_->SetColumnWidth(0, std::max(20, width));
    fitted_ = true;
}

// ------------------------------------------------------------------ queries

int CTChoiceFromList::SelectedCount() const
{
    return list_->GetSelectedCount();
}

int CTChoiceFromList::CanChoice()
{
    return !ChoiceTypeIs(DlgNoChoice) && SelectedCount() == 1;
}

int CTChoiceFromList::CanChange()
{
    return ChoiceTypeIs(DlgChange) && SelectedCount() == 1;
}

// Delete accepts any number of selected rows from one up; change and choice need exactly one.
int CTChoiceFromList::CanDelete()
{
    return ChoiceTypeIs(DlgDelete) && SelectedCount() >= 1;
}

// Insert needs at least one column, because the new name is written to column 0.
int CTChoiceFromList::CanInsert()
{
    return ChoiceTypeIs(DlgInsert) && list_->GetColumnsCount() >= 1;
}

// Needs DlgMove, sorting off, exactly one selected row, and that row not first. For example, a
// single selected row 0 gives 0.
int CTChoiceFromList::CanMoveUp()
{
    if (!ChoiceTypeIs(DlgMove) || list_->IsSortingEnabled() || SelectedCount() != 1) return 0;
    std::vector<int> rows;
    list_->GetSelIndexes(rows);
    return !rows.empty() && rows[0] > 0;
}

int CTChoiceFromList::CanMoveDn()
{
    if (!ChoiceTypeIs(DlgMove) || list_->IsSortingEnabled() || SelectedCount() != 1) return 0;
    std::vector<int> rows;
    list_->GetSelIndexes(rows);
    // The last row, at index count − 1, cannot move down.
    return !rows.empty() && rows[0] < list_->GetItemCount() - 1;
}

// Independent of the type bits. The button is shown and the menu item kept only with DlgButton, as
// decided elsewhere.
int CTChoiceFromList::CanButton()
{
    return SelectedCount() == 1;
}

void CTChoiceFromList::EnableButton(int id, bool enable)
{
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

// Each button's state is recomputed from its query. OK is left alone in DlgNoChoice mode, where it
// is hidden.
void CTChoiceFromList::EnableDisable()
{
    EnableButton(IDC_CHANGE, CanChange());
    EnableButton(IDC_DELETE, CanDelete());
    EnableButton(IDC_INSERT, CanInsert());
    EnableButton(IDC_MOVEUP, CanMoveUp());
    EnableButton(IDC_MOVEDN, CanMoveDn());
    EnableButton(IDC_BUTTON, CanButton());
    if (!ChoiceTypeIs(DlgNoChoice)) EnableButton(IDOK, CanChoice());
}

QString CTChoiceFromList::GetWindowTitle()
{
    return windowTitle();
}

QString CTChoiceFromList::GetButtonTitle()
{
    return GetDlgItemText(IDC_BUTTON);
}

// A negative row means the current selection. It takes the mark row from GetSelIndex if that row
// is selected, otherwise the first selected row. If nothing is selected, the row stays negative
// and is stored as is.
void CTChoiceFromList::SetChoice(int row)
{
    if (row < 0) {
        row = list_->GetSelIndex();
        // The mark may lag behind a selection made otherwise.
        if (row < 0 || !list_->IsSelected(row)) {
            std::vector<int> rows;
            if (list_->GetSelIndexes(rows) > 0) row = rows[0];
        }
    }
    choiceIndex_ = row;
    choiceData_ = list_->GetItemData(row);
    choiceData64_ = list_->GetItemData64(row);
    choiceText_ = list_->GetItemText(row, 0);
}

// ----------------------------------------------------------------- commands

void CTChoiceFromList::PostCommand(int id)
{
    // A zero-delay single shot runs the command on a later event-loop pass, after the current
    // handler returns. Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, id] { OnCommand(id); });
}

// Copy and help run directly. Every other command runs its OnExecute... with callerModule_ active
// when one was set.
void CTChoiceFromList::OnCommand(int id)
{
    switch (id) {
    case ID_COPY: CopyToClipboard(); return;
    case ID_HELP_COMMAND: OnHelp(); return;
    default: break;
    }
    // The derived class's actions use its own resources while they run.
    std::optional<GUICResourceSwitcher> caller;
    // The optional keeps the switcher alive to the end of the function, so the switch lasts for
    // the whole action.
    if (callerModule_) caller.emplace(callerModule_);
    switch (id) {
    case IDOK: OnExecuteChoice(); break;
    case IDC_CHANGE: OnExecuteChange(); break;
    case IDC_DELETE: OnExecuteDelete(); break;
    case IDC_INSERT: OnExecuteInsert(); break;
    case IDC_MOVEUP: OnExecuteMoveUp(); break;
    case IDC_MOVEDN: OnExecuteMoveDn(); break;
    case IDC_BUTTON: OnExecuteButton(); break;
    default: break;
    }
}

// Enter and the default button take the same IDOK path as the menu, so CanChoice and
// OnExecuteChoice decide what happens.
void CTChoiceFromList::OnOK()
{
    OnCommand(IDOK);
}

void CTChoiceFromList::OnMenuCommand(int commandId)
{
    // Menu commands are posted, so they run after the menu handling has returned.
    PostCommand(commandId);
}

// Runs before the menu shows. Each item's icon and enabled state come from the Can... queries;
// then the items the type bits exclude are removed, and CustomizeMenu has the last word.
void CTChoiceFromList::OnInitPopupMenu(QMenu* menu, int)
{
    struct Item {
        int id;
        int enabled;
    };
    const Item items[] = {{IDOK, CanChoice()},         {IDC_CHANGE, CanChange()}, {IDC_DELETE, CanDelete()},
                          {IDC_INSERT, CanInsert()},   {IDC_MOVEUP, CanMoveUp()}, {IDC_MOVEDN, CanMoveDn()},
                          {IDC_BUTTON, CanButton()},   {ID_COPY, 1},              {ID_HELP_COMMAND, 1}};
    for (const Item& it : items)
        if (QAction* a = FindAction(menu, it.id)) {
            a->setIcon(CommandIcon(it.id));
            a->setEnabled(it.enabled != 0);
        }
    // Up and Down form one group, so removing Up with the separator above it and Down on its own
    // removes the whole group.
    if (!ChoiceTypeIs(DlgMove)) {
        RemoveWithSeparator(menu, FindAction(menu, IDC_MOVEUP), true);
        if (QAction* down = FindAction(menu, IDC_MOVEDN)) {
            menu->removeAction(down);
            delete down;
        }
    }
    if (!ChoiceTypeIs(DlgButton)) RemoveWithSeparator(menu, FindAction(menu, IDC_BUTTON), true);
    // «Ввод» is the first item, so its separator is the one after it.
    if (ChoiceTypeIs(DlgNoChoice)) RemoveWithSeparator(menu, FindAction(menu, IDOK), false);
    CustomizeMenu(menu);
}

// With a choosable row, it records the row and asks AfterExecutePick under the wait cursor; the
// dialog closes with IDOK only if the hook agrees. Otherwise, for example with no single selection
// or in DlgNoChoice mode, the command falls through to Change, which itself falls through to
// Insert.
void CTChoiceFromList::OnExecuteChoice()
{
    if (CanChoice()) {
        bool pick = false;
        {
            WaitCursor wait;
            SetChoice(-1);
            pick = AfterExecutePick();
        }
        if (pick) EndDialog(IDOK);
        return;
    }
    PostCommand(IDC_CHANGE);
}

void CTChoiceFromList::PostEditLabel(int row)
{
    // Focus is set first and the edit starts on a later pass, so the triggering menu, key or
    // button event finishes before the editor opens.
    list_->setFocus();
    QTimer::singleShot(0, this, [this, row] { list_->EditLabel(row); });
}

// Arms exactly one edit: editPermitted_ lets OnBeginLabelEdit accept it, and inserting_ false
// makes OnEndLabelEdit treat it as a rename. When change is not possible it falls through to
// Insert, which beeps if insert is not possible either.
void CTChoiceFromList::OnExecuteChange()
{
    if (CanChange() && !ChoiceTypeIs(DlgNoLabelEdit)) {
        inserting_ = false;
        reEdit_ = false;
        editPermitted_ = true;
        int row = list_->GetSelIndex();
        if (row < 0 || !list_->IsSelected(row)) {
            std::vector<int> rows;
            if (list_->GetSelIndexes(rows) > 0) row = rows[0];
        }
        PostEditLabel(row);
        return;
    }
    PostCommand(IDC_INSERT);
}

// Returns «Новое наименование» if that name is free, otherwise the first free «… k». From k = 9998
// on, the name is returned without checking, which bounds the search. For example, with the base
// name and «… 1» both present it returns «… 2».
QString CTChoiceFromList::GetDefaultName()
{
    const QString base = QStringLiteral("Новое наименование");
    if (list_->FindString(base) < 0) return base;
    for (int k = 1;; ++k) {
        const QString name = QStringLiteral("%1 %2").arg(base).arg(k);
        if (k >= 9998 || list_->FindString(name) < 0) return name;
    }
}

// Appends a blank row, writes the generated name into it, makes it current and posts an edit.
// inserting_ marks it as new, so Escape removes it and a refused name reopens the editor.
void CTChoiceFromList::OnExecuteInsert()
{
    if (!CanInsert() || ChoiceTypeIs(DlgNoLabelEdit)) {
        ErrorBeep();
        return;
    }
    reEdit_ = false;
    editPermitted_ = true;
    inserting_ = true;
    list_->SetItemState(-1, 0, LVIS_SELECTED);
    const QString name = GetDefaultName();
    const int row = list_->AddString(QString());
    list_->SetItemText(row, 0, name);
    list_->SetSelectionMark(row);
    list_->SetCurSel(row);
    PostEditLabel(row);
}

// Accepts the edit armed by OnExecuteChange or OnExecuteInsert, or the reopen after a refused
// name. Any other start, such as a click on the label, is refused and sent through the Change
// command's checks. The flag is cleared each time, so one arming allows one edit. On acceptance
// the row's text is saved in choiceText_ for Escape and comparison.
bool CTChoiceFromList::OnBeginLabelEdit(int row)
{
    const bool permitted = editPermitted_;
    editPermitted_ = false;
    if (reEdit_) {
        reEdit_ = false;
        return true;
    }
    if (!permitted) {
        // Every edit passes the checks of the Change action.
        PostCommand(IDC_CHANGE);
        return false;
    }
    EnableButton(IDC_CHANGE, false);
    EnableButton(IDC_DELETE, false);
    EnableButton(IDC_MOVEUP, false);
    EnableButton(IDC_MOVEDN, false);
    SetChoice(row);
    return true;
}

// Escape on a new row deletes it; Escape on an existing row restores choiceText_. Enter in
// DlgNoChoice mode continues to the next row. A new or changed name must pass CheckDuplicate and
// the derived hook; otherwise reEdit_ stays set and the editor reopens on the same row.
bool CTChoiceFromList::OnEndLabelEdit(int row, bool delivered, const QString& text, GUICSmartList::EditEnd how)
{
    bool continueNext = false;
    bool reopen = false;
    bool checked = true;
    if (delivered) {
        list_->SetItemText(row, 0, text);
    } else if (how == GUICSmartList::EditEnd::Escape) {
        if (inserting_) {
            inserting_ = false;
            list_->DeleteItem(row);
            // Deleting row 4 selects row 3; deleting row 0 selects the new row 0 if any rows
            // remain.
            const int before = std::max(0, row - 1);
            if (before < list_->GetItemCount()) {
                list_->SetCurSel(before);
                list_->SetSelectionMark(before);
            }
        } else {
            list_->SetItemText(row, 0, choiceText_);
        }
        checked = false;
    } else if (how == GUICSmartList::EditEnd::Enter && ChoiceTypeIs(DlgNoChoice)) {
        continueNext = true;
    }
    if (checked) {
        QString current = list_->GetItemText(row, 0);
        // An unchanged rename skips the hook. An insert is always checked, even if the generated
        // name is kept.
        if (inserting_ || current != choiceText_) {
            // Set before the checks, so a failed check or a refusal leaves it true. It also lets
            // the reopened edit pass OnBeginLabelEdit.
            reEdit_ = true;
            choiceIndex_ = row;
            if (CheckDuplicate()) {
                WaitCursor wait;
                const bool ok = inserting_ ? AfterExecuteInsert(current) : AfterExecuteRename(current);
                if (ok) reEdit_ = false;
            }
            if (reEdit_) {
                reopen = true;
                list_->setFocus();
                QTimer::singleShot(0, this, [this, row] { list_->EditLabel(row); });
            } else {
                // The hook receives the name by reference and may alter it, so the possibly
                // altered value is written back and saved.
                list_->SetItemText(row, 0, current);
                choiceText_ = current;
                inserting_ = false;
            }
        } else {
            inserting_ = false;
        }
    }
    if (!reopen) {
        EnableButton(IDC_CHANGE, CanChange());
        EnableButton(IDC_DELETE, CanDelete());
        EnableButton(IDC_MOVEUP, CanMoveUp());
        EnableButton(IDC_MOVEDN, CanMoveDn());
        if (continueNext) {
            // On the last row, Enter continues with a new insert. Otherwise this row is deselected
            // and the next row is selected and edited.
            if (row >= list_->GetItemCount() - 1) {
                PostCommand(IDC_INSERT);
            } else {
                list_->SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
                list_->SetCurSel(row + 1);
                SetChoice(row + 1);
                PostCommand(IDC_CHANGE);
            }
        }
    }
    return false;  // the text was written here
}

// An empty name beeps. A name that exactly matches the column-0 text of any other row shows an
// error box.
bool CTChoiceFromList::CheckDuplicate()
{
    const QString text = list_->GetItemText(choiceIndex_, 0);
    if (text.isEmpty()) {
        ErrorBeep();
        return false;
    }
    for (int r = 0; r < list_->GetItemCount(); ++r)
        if (r != choiceIndex_ && list_->GetItemText(r, 0) == text) {
            platform::MessageBox(QStringLiteral("Введённое наименование уже имеется!"),
                                 QStringLiteral("Ошибка в наименовании"), platform::MB_OK | platform::MB_ICONERROR,
                                 this);
            return false;
        }
    return true;
}

// With DlgMultiDelete and two or more rows selected, one question covers them all: Yes gives
// IDALL, anything else IDCANCEL. Otherwise the row is named in the question, and Cancel is offered
// only when several rows are selected. In multi mode Yes still becomes IDALL and No becomes
// IDCANCEL.
int CTChoiceFromList::CheckForDelete()
{
    const int selected = SelectedCount();
    const QString caption = QStringLiteral("Удаление");
    const bool multi = ChoiceTypeIs(DlgMultiDelete);
    if (multi && selected >= 2) {
        const int answer = platform::MessageBox(QStringLiteral("Удалить выделенные строки?"), caption,
                                                platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2,
                                                this);
        return answer == platform::IDYES ? int(IDALL) : int(platform::IDCANCEL);
    }
    const unsigned buttons = selected > 1 ? platform::MB_YESNOCANCEL : platform::MB_YESNO;
    // Deleting is not undone: Enter answers «Нет».
    const int answer = platform::MessageBox(QStringLiteral("Удалить строку «%1»?").arg(choiceText_), caption,
                                            buttons | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2, this);
    if (multi) {
        if (answer == platform::IDYES) return int(IDALL);
        if (answer == platform::IDNO) return platform::IDCANCEL;
    }
    return answer;
}

// Walks from the last row to the first, so each deletion leaves the indexes of the rows still to
// visit unchanged. Yes deletes the row, IDALL deletes it and every later selected row without
// asking, No skips it, and any other answer stops. Each deletion also needs AfterExecuteDelete.
void CTChoiceFromList::OnExecuteDelete()
{
    if (!CanDelete()) {
        ErrorBeep();
        return;
    }
    list_->setFocus();
    {
        WaitCursor wait;
        list_->SetRedraw(false);
        int answer = platform::IDNO;
        for (int r = list_->GetItemCount() - 1; r >= 0; --r) {
            if (!list_->IsSelected(r)) continue;
            SetChoice(r);
            if (answer != IDALL) answer = CheckForDelete();
            if (answer == platform::IDYES || answer == IDALL) {
                if (AfterExecuteDelete()) {
                    list_->SetItemState(r, 0, LVIS_SELECTED);
                    list_->DeleteItem(r);
                }
            } else if (answer == platform::IDNO) {
                continue;
            } else {
                break;
            }
        }
        list_->SetRedraw(true);
    }
    // If nothing is left selected, the row at the last recorded index is selected, or the last row
    // when that index is now past the end. For example, deleting rows 6 and 5 of 8 leaves
    // choiceIndex_ at 5, which is then the former row 7.
    if (list_->GetSelectedCount() == 0 && list_->GetItemCount() > 0) {
        const int row = choiceIndex_ >= 0 && choiceIndex_ < list_->GetItemCount() ? choiceIndex_
                                                                                   : list_->GetItemCount() - 1;
        list_->SetCurSel(row);
    }
    ResizeColumns();
    EnableDisable();
}

void CTChoiceFromList::OnExecuteMoveUp()
{
    if (!CanMoveUp()) {
        ErrorBeep();
        return;
    }
    SetChoice(-1);
    // The hook receives the target index. On approval the rows swap contents, and ExchangeTwoItems
    // moves the selection to the target.
    if (AfterExecuteMoveUp(choiceIndex_ - 1))
        ExchangeTwoItems(choiceIndex_ - 1, choiceIndex_);
    else
        ErrorBeep();
}

void CTChoiceFromList::OnExecuteMoveDn()
{
    if (!CanMoveDn()) {
        ErrorBeep();
        return;
    }
    SetChoice(-1);
    if (AfterExecuteMoveDown(choiceIndex_ + 1))
        ExchangeTwoItems(choiceIndex_ + 1, choiceIndex_);
    else
        ErrorBeep();
}

// Swaps the text and icon of every column (at least column 0) and the item data of rows a and b.
// It then clears b's selection and focus and selects a, so the moved row stays selected.
void CTChoiceFromList::ExchangeTwoItems(int a, int b)
{
    list_->SetRedraw(false);
    for (int c = 0; c < std::max(1, list_->GetColumnsCount()); ++c) {
        const QString ta = list_->GetItemText(a, c), tb = list_->GetItemText(b, c);
        const int ia = list_->GetNumIcon(a, c), ib = list_->GetNumIcon(b, c);
        list_->SetItemText(a, c, tb);
        list_->SetItemText(b, c, ta);
        list_->SetIcon(a, ib, c);
        list_->SetIcon(b, ia, c);
    }
    const quintptr da = list_->GetItemData(a), db = list_->GetItemData(b);
    list_->SetItemData(a, db);
    list_->SetItemData(b, da);
    list_->SetRedraw(true);
    list_->SetItemState(b, 0, LVIS_SELECTED | LVIS_FOCUSED);
    list_->SetSelIndex(a);
    EnableDisable();
}

void CTChoiceFromList::OnExecuteButton()
{
    if (!CanButton()) return;
    SetChoice(-1);
    // The default AfterExecuteButton returns false, so without an override the button only beeps.
    if (!AfterExecuteButton()) ErrorBeep();
}

int CTChoiceFromList::CopyToClipboard()
{
    CDlgListCtrlToClipboard dlg(this);
    dlg.SetSource(list_);
    // Returns 1 when the clipboard dialog ends with OK, else 0.
    return dlg.DoModal() == IDOK ? 1 : 0;
}
