// The field dialog, driven headless through QTest while it runs modally.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "components/ledgra/DefaultFields.h"
#include "components/ledgra/FieldsDlg.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"

namespace {

// The dialog reads both sets as one array of two: index 0 stands for an existing table holding the
// single integer field "ID", index 1 for the nine default fields (N, Z, Code, ...).
struct Sources {
    COutFieldArray arrays[2];  // existing table, default set: consecutive
    Sources()
    {
        COutField id;
        id.name = "ID";
        id.type = kFieldInteger;
        id.caption = "ID";
        arrays[0].Add(id);
        ledgra::AppendDefaultFields(arrays[1]);
    }
};

// Looks a widget up by object name; when it is absent the failure names it and null is returned,
// so a renamed widget in the dialog shows up here by name.
template <class T>
T* Child(QWidget& dlg, const char* name)
{
    T* w = dlg.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Runs the dialog modally; `drive` works on it once its loop runs.
int RunModal(CFieldsDlg& dlg, std::function<void()> drive)
{
    // A zero-delay timer runs `drive` only once DoModal's event loop is processing events, so it
    // sees the shown dialog; `drive` has to end with OK or Cancel for DoModal to return.
    QTimer::singleShot(0, &dlg, [drive] { drive(); });
    return dlg.DoModal();
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// Types any text (QTest::keyClicks knows ASCII only) as key presses.
void Type(QWidget* w, const QString& text)
{
    // Each character goes out as a press and a release with no key code but the character as text,
    // so the line edit inserts it whatever the keyboard layout.
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Field names in set order, so a whole set compares in one assertion.
std::vector<std::string> Names(const COutFieldArray& a)
{
    std::vector<std::string> names;
    for (int i = 0; i < a.GetSize(); ++i) names.push_back(a[i].name);
    return names;
}

TEST(FieldsDlg, EditingAndOkReplaceTheChosenSet)
{
    Sources src;
    COutFieldArray chosen;
    chosen.folder = "/data/";
    chosen.name = "roads";
    // Two source sets and the set that OK writes back into; until then the dialog edits its own
    // copy (Edited()).
    CFieldsDlg dlg(2, src.arrays, &chosen);
    dlg.SetTitle(QString::fromUtf8("Набор полей для линий"), 1);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Набор полей для линий"));

    const int result = RunModal(dlg, [&] {
        auto* defaults = Child<QListWidget>(dlg, "defaultList");
        auto* existing = Child<QListWidget>(dlg, "existingList");
        auto* chosenList = Child<QListWidget>(dlg, "chosenList");
        // Guards the fixed indexes below: row 1 is "Z", row 2 is "Code".
        ASSERT_EQ(defaults->count(), 9);
        // Pick "Z" and "Code" from the defaults, then "ID" from the table.
        defaults->item(1)->setSelected(true);
        defaults->item(2)->setSelected(true);
        Click(Child<QPushButton>(dlg, "addButton"));
        defaults->clearSelection();
        // Row 1 is "Code"; adding from the table inserts after the current row, so ID lands at row
        // 2.
        chosenList->setCurrentRow(1);
        existing->item(0)->setSelected(true);
        Click(Child<QPushButton>(dlg, "addButton"));  // after the current: Z, Code, ID
        // A second "Code" is refused.
        EXPECT_FALSE(dlg.AddField(1, 2));
        // Move ID to the top.
        Click(Child<QPushButton>(dlg, "upButton"));
        // Two clicks take ID from row 2 to row 1 to row 0, giving ID, Z, Code.
        Click(Child<QPushButton>(dlg, "upButton"));
        EXPECT_EQ(chosenList->currentRow(), 0);
        // Rename Code (now row 2) and give it a caption and a constant value.
        chosenList->setCurrentRow(2);
        auto* nameEdit = Child<QLineEdit>(dlg, "nameEdit");
        auto* hint = Child<QLabel>(dlg, "nameHint");
        EXPECT_TRUE(hint->isHidden());
        nameEdit->selectAll();
        // A Cyrillic letter cannot be in a dBASE name: refused, and said so.
        QKeyEvent cyrillic(QEvent::KeyPress, 0x0416, Qt::NoModifier, QString::fromUtf8("Ж"));
        QCoreApplication::sendEvent(nameEdit, &cyrillic);
        EXPECT_FALSE(hint->isHidden());
        EXPECT_TRUE(hint->text().contains(QString::fromUtf8("латинских"))) << hint->text().toStdString();
        nameEdit->selectAll();
        // The text is still selected, so typing replaces it with a valid Latin name and the hint
        // hides again.
        QTest::keyClicks(nameEdit, "KOD");
        EXPECT_TRUE(hint->isHidden());
        QTest::keyClick(nameEdit, Qt::Key_Return);
        auto* caption = Child<QLineEdit>(dlg, "captionEdit");
        caption->selectAll();
        Type(caption, QString::fromUtf8("Код знака"));
        // The check makes the field constant; constEdit then takes its fixed value.
        Click(Child<QCheckBox>(dlg, "constCheck"));
        Type(Child<QLineEdit>(dlg, "constEdit"), QString::fromUtf8("Лес"));
        Click(Child<QPushButton>(dlg, "okButton"));
    });

    // DoModal gives 1 for OK and 2 for Cancel.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Names(chosen), (std::vector<std::string>{"ID", "Z", "KOD"}));
    // Renaming "Code" to "KOD" keeps the content code it came with from the default set.
    EXPECT_EQ(chosen[2].content, ledgra::ContentCodeText);
    EXPECT_EQ(chosen[2].caption, "Код знака");
    EXPECT_EQ(chosen[2].constant, 1);
    EXPECT_EQ(chosen[2].constValue, "Лес");
    // OK replaces the fields but leaves folder and name as they were.
    EXPECT_EQ(chosen.folder, "/data/");
    EXPECT_EQ(chosen.name, "roads");
}

TEST(FieldsDlg, CancelLeavesTheChosenSetAlone)
{
    Sources src;
    COutFieldArray chosen;
    ledgra::AppendDefaultFields(chosen);
    CFieldsDlg dlg(2, src.arrays, &chosen);
    const int result = RunModal(dlg, [&] {
        Child<QListWidget>(dlg, "chosenList")->setCurrentRow(0);
        // Removing N leaves 8 rows; Down then moves the new current row, and both edits stay in
        // Edited().
        Click(Child<QPushButton>(dlg, "removeButton"));
        Click(Child<QPushButton>(dlg, "downButton"));
        EXPECT_EQ(dlg.Edited().GetSize(), 8);
        Click(Child<QPushButton>(dlg, "cancelButton"));
    });
    // Cancel returns 2 and the chosen set keeps all nine fields with N first.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(chosen.GetSize(), 9);
    EXPECT_EQ(chosen[0].name, "N");
}

TEST(FieldsDlg, RenameRefusesBadAndDuplicateNames)
{
    Sources src;
    COutFieldArray chosen;
    ledgra::AppendDefaultFields(chosen);
    CFieldsDlg dlg(2, src.arrays, &chosen);
    // RenameCurrent works without the modal loop; it acts on the current row of chosenList.
    Child<QListWidget>(dlg, "chosenList")->setCurrentRow(0);
    EXPECT_FALSE(dlg.RenameCurrent("Z"));            // already used
    // Eleven characters is one over the dBASE limit of 10; "COUNT_PTS" below has nine.
    EXPECT_FALSE(dlg.RenameCurrent("ABCDEFGHIJK"));  // 11 characters
    EXPECT_FALSE(dlg.RenameCurrent(""));
    EXPECT_FALSE(dlg.RenameCurrent(QString::fromUtf8("Имя")));
    // After the four refusals the name edit still shows the old name.
    EXPECT_EQ(Child<QLineEdit>(dlg, "nameEdit")->text(), "N");
    EXPECT_TRUE(dlg.RenameCurrent("COUNT_PTS"));
    EXPECT_EQ(dlg.Edited()[0].name, "COUNT_PTS");
    EXPECT_EQ(chosen[0].name, "N") << "only OK changes the chosen set";
}

}  // namespace

// OK with nothing chosen would give a table without fields: the dialog says
// so and stays open.
TEST(FieldsDlg, OkWithAnEmptyChosenListIsRefusedWithAMessage)
{
    Sources src;
    COutFieldArray chosen;
    CFieldsDlg dlg(2, src.arrays, &chosen);
    // Collects the message boxes raised while it lives, so their text, caption and icon can be
    // checked.
    platform::ScriptedMessageBoxes boxes;
    const int result = RunModal(dlg, [&] {
        Click(Child<QPushButton>(dlg, "okButton"));
        // A refused OK leaves the dialog open and the loop running, so the test can go on adding a
        // field.
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.last().text, QString::fromUtf8("Не выбрано ни одного поля.\nДобавьте поля в список «Выбранные поля»."));
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8("Ошибка!"));
        EXPECT_EQ(boxes.last().icon(), platform::MB_ICONSTOP);
        Child<QListWidget>(dlg, "defaultList")->setCurrentRow(0);
        Click(Child<QPushButton>(dlg, "addButton"));
        Click(Child<QPushButton>(dlg, "okButton"));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Names(chosen), std::vector<std::string>{"N"});
}

// Made as small as the window system allows, the edit fields keep room for
// a field name and a caption.
TEST(FieldsDlg, TheMinimumSizeKeepsTheEditFieldsUsable)
{
    Sources src;
    COutFieldArray chosen;
    ledgra::AppendDefaultFields(chosen);
    CFieldsDlg dlg(2, src.arrays, &chosen);
    dlg.show();
    // The dialog does not shrink below its minimum size; processEvents lets the layout apply
    // before widths are measured.
    dlg.resize(10, 10);
    QCoreApplication::processEvents();
    const int chars = dlg.fontMetrics().averageCharWidth();
    for (const char* name : {"nameEdit", "captionEdit", "constEdit"})
        EXPECT_GE(Child<QLineEdit>(dlg, name)->width(), 12 * chars) << name;
    for (const char* name : {"chosenList", "defaultList"})
        EXPECT_GE(Child<QListWidget>(dlg, name)->height(), 4 * dlg.fontMetrics().height()) << name;
}
