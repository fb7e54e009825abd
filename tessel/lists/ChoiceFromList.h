#pragma once
// "Выбор из списка": a resizable dialog around one list in which the user
// picks a row and, as the dialog type allows, renames rows in place, adds
// rows with a generated name, deletes rows (one by one, or all selected
// after one question), moves rows up and down and calls a properties
// action. A derived class fills the list (FillList) and decides in the
// AfterExecute... hooks what each action means for its data; returning
// false refuses the action.
#include "tessel/layout/ProResize.h"
#include "tessel/lists/ListCtrl.h"

#include "platform/resmodule.h"

#include <QString>

#include <cstdint>

class QMenu;

class CTChoiceFromList : public CProResize, public GUICMenuHost {
    Q_OBJECT
public:
    enum DlgType : unsigned {
        DlgNoChoice = 0x1,
        DlgChange = 0x10,
        DlgDelete = 0x20,
        DlgInsert = 0x40,
        DlgMove = 0x80,
        DlgMultiDelete = 0x100,
        DlgNoLabelEdit = 0x200,
        DlgButton = 0x1000,
    };
    enum : int {
        IDD = 9002,
        IDC_LIST = 9000,
        IDC_CHANGE = 9008,
        IDC_DELETE = 9009,
        IDC_INSERT = 9010,
        IDC_GROUP = 9011,
        IDC_MINIMUM = 9012,
        IDC_MOVEUP = 9013,
        IDC_MOVEDN = 9014,
        IDC_BUTTON = 9015,
        ID_HELP_COMMAND = 57670,
        ID_COPY = 32782,
        IDR_POPUP = 9004,
    };
    // The answer "yes to all" of CheckForDelete.
    enum : int { IDALL = 100 };

    explicit CTChoiceFromList(QWidget* parent = nullptr, unsigned type = 0x70);
    ~CTChoiceFromList() override;

    int DoModal();

    unsigned GetChoiceType() const { return type_; }
    bool ChoiceTypeIs(unsigned type) const { return type == 0 ? type_ == 0 : (type_ & type) == type; }
    int GetChoiceIndex() const { return choiceIndex_; }
    quintptr GetChoiceData() const { return choiceData_; }
    std::uint64_t GetChoiceData64() const { return choiceData64_; }
    const QString& GetChoiceText() const { return choiceText_; }

    GUICListCtrl& GetList() { return *list_; }
    // Runs a command as its button or menu item does (1, 9008 ... 9015,
    // 32782, 57670).
    void OnCommand(int id);

    // The module whose resources a derived class's actions use.
    void SetCallerResourceModule(platform::ResourceModule module) { callerModule_ = module; }

    // GUICMenuHost
    void OnInitPopupMenu(QMenu* menu, int menuId) override;
    void OnMenuCommand(int commandId) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

    virtual int GetHelpContextId() { return 0; }
    virtual void FillList() = 0;
    virtual void ResizeColumns();
    virtual bool CheckDuplicate();
    virtual int CheckForDelete();
    virtual QString GetDefaultName();
    virtual QString GetWindowTitle();
    virtual QString GetButtonTitle();
    virtual int CanChoice();
    virtual int CanChange();
    virtual int CanDelete();
    virtual int CanInsert();
    virtual int CanMoveUp();
    virtual int CanMoveDn();
    virtual int CanButton();
    virtual void OnExecuteChoice();
    virtual void OnExecuteChange();
    virtual void OnExecuteDelete();
    virtual void OnExecuteInsert();
    virtual void OnExecuteMoveUp();
    virtual void OnExecuteMoveDn();
    virtual void OnExecuteButton();
    virtual bool AfterExecutePick() { return true; }
    virtual bool AfterExecuteRename(QString& name) { return !name.isEmpty(); }
    virtual bool AfterExecuteDelete() { return true; }
    virtual bool AfterExecuteInsert(QString& name) { return !name.isEmpty(); }
    virtual bool AfterExecuteMoveUp(int target) { return target >= 0 && target < list_->GetItemCount(); }
    virtual bool AfterExecuteMoveDown(int target) { return target >= 0 && target < list_->GetItemCount(); }
    virtual bool AfterExecuteButton() { return false; }
    virtual void ExchangeTwoItems(int a, int b);
    virtual int CopyToClipboard();
    virtual void CustomizeMenu(QMenu*) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Posts a command, as the window system posts a message.
    void PostCommand(int id);
    void EnableDisable();
    void SetChoice(int row);

private:
    bool OnBeginLabelEdit(int row);
    bool OnEndLabelEdit(int row, bool delivered, const QString& text, GUICSmartList::EditEnd how);
    void PostEditLabel(int row);
    void EnableButton(int id, bool enable);
    int SelectedCount() const;

    unsigned type_;
    GUICListCtrl* list_ = nullptr;
    bool editPermitted_ = false;
    bool fitted_ = false;
    int choiceIndex_ = -1;
    quintptr choiceData_ = 0;
    std::uint64_t choiceData64_ = 0;
    QString choiceText_;
    bool inserting_ = false;
    bool reEdit_ = false;
    platform::ResourceModule callerModule_ = nullptr;
};
