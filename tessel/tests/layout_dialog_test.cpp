// Dialog templates built into widgets, the ready-made resizable dialog
// (standard buttons, captions, pictures, key) and the clipboard copy.
#include "layout_probe.h"
#include "temp_dir.h"

#include "platform/msgbox.h"
#include "platform/profile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using layout_test::ProbeDialog;
using layout_test::Settle;
using tessel::CtlKind;

namespace {

// The table covers each control kind checked below: ids 1, 2 and 9 are the OK, Cancel and Help
// buttons whose captions are translated in later tests, and the CTL_GROUP on 101 and on 112 starts
// two separate radio groups.
const tessel::ControlTemplate kControls[] = {
    {1, CtlKind::DefPushButton, "OK", 10, 120, 50, 14},
    {2, CtlKind::PushButton, "Cancel", 70, 120, 50, 14},
    {9, CtlKind::PushButton, "&Help", 130, 120, 50, 14},
    {100, CtlKind::GroupBox, "  Режим  ", 5, 5, 100, 40},
    {101, CtlKind::RadioButton, "Добавлять", 10, 15, 80, 10, tessel::CTL_GROUP},
    {102, CtlKind::RadioButton, "Перезаписывать", 10, 28, 80, 10},
    {103, CtlKind::Static, "&Кодировка:", 110, 5, 50, 10, tessel::CTL_RIGHT},
    {104, CtlKind::DropDownList, "", 110, 18, 60, 46, tessel::CTL_SORTED},
    {105, CtlKind::Edit, "C:\\base", 5, 50, 150, 14, tessel::CTL_READONLY},
    {106, CtlKind::ProgressBar, "", 5, 68, 150, 9, tessel::CTL_HIDDEN | tessel::CTL_SMOOTH},
    {107, CtlKind::CheckBox, "Флаг", 5, 80, 60, 10, tessel::CTL_DISABLED},
    {108, CtlKind::ListBox, "", 160, 50, 30, 40},
    {109, CtlKind::ListView, "", 5, 92, 60, 20},
    {110, CtlKind::TreeView, "", 70, 92, 60, 20},
    {111, CtlKind::BitmapButton, "", 160, 92, 20, 14},
    {112, CtlKind::RadioButton, "Один", 190, 5, 40, 10, tessel::CTL_GROUP},
    {113, CtlKind::Placeholder, "", 0, 0, 150, 100},
};
const tessel::DialogTemplate kTemplate{
    4711, "Проверка шаблона", 240, 140, "MS Shell Dlg", 8,
    tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU | tessel::DLG_MAXIMIZEBOX, kControls};
// Registering the template lets a dialog be built from its id alone, as ProbeDialog(4711) does
// further down.
const tessel::DialogTemplateRegistrar kRegistered(kTemplate);

const tessel::ControlTemplate kFixedControls[] = {
    {1, CtlKind::DefPushButton, "OK", 10, 10, 40, 14},
    {1000, CtlKind::Static, "Текст", 10, 30, 40, 10},
};
// Without DLG_RESIZABLE this dialog keeps its designed size and gets no size grip, as
// FixedDialogGetsItsPositionButNotTheRememberedSize checks.
const tessel::DialogTemplate kFixedTemplate{100, "About", 235, 55, "MS Shell Dlg", 8,
                                            tessel::DLG_SYSMENU, kFixedControls};

class LayoutDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test stores placements in a profile file inside its own temporary folder, so
        // remembered window rectangles cannot carry over from one test to the next; TearDown sets
        // the path back with an empty string.
        platform::SetProfilePathForTesting(QString::fromStdString(tmp.file("profile.ini")));
    }
    void TearDown() override { platform::SetProfilePathForTesting(QString()); }
    zent_test::TempDir tmp;
};

TEST_F(LayoutDialog, TemplateBecomesWidgets)
{
    ProbeDialog d(kTemplate);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Проверка шаблона"));
    EXPECT_EQ(d.GetTemplateId(), 4711);

    struct Kind {
        int id;
        const char* className;
    };
    // ListView and TreeView templates both become QTreeWidget, and the bitmap button is an
    // ordinary QPushButton.
    const Kind kinds[] = {{1, "QPushButton"},  {100, "QGroupBox"},   {101, "QRadioButton"},
                          {103, "QLabel"},     {104, "QComboBox"},   {105, "QLineEdit"},
                          {106, "QProgressBar"}, {107, "QCheckBox"}, {108, "QListWidget"},
                          {109, "QTreeWidget"}, {110, "QTreeWidget"}, {111, "QPushButton"},
                          {113, "QWidget"}};
    for (const Kind& k : kinds) {
        QWidget* w = d.Control(k.id);
        ASSERT_NE(w, nullptr) << k.id;
        EXPECT_STREQ(w->metaObject()->className(), k.className) << k.id;
        // ControlId reads back the template id that the builder stored on each created widget.
        EXPECT_EQ(tessel::ControlId(w), k.id);
    }
    EXPECT_EQ(d.Control(555), nullptr);
    // Control<T> gives nullptr when the widget exists but is not a T, as radio button 101 is not a
    // QLineEdit.
    EXPECT_EQ(d.Control<QLineEdit>(101), nullptr);  // wrong kind

    // Rectangles from dialog units with the dialog font's base units.
    const tessel::DialogBaseUnits u = tessel::BaseUnitsOf(tessel::DialogFont(kTemplate));
    EXPECT_GT(u.x, 0);
    EXPECT_GT(u.y, 0);
    // ToPixels converts a rectangle in dialog units with the base units of the template's font;
    // the dialog's client size must equal the converted 240 by 140.
    const tessel::Rect client = u.ToPixels(0, 0, 240, 140);
    EXPECT_EQ(d.size(), QSize(client.Width(), client.Height()));
    const tessel::Rect edit = u.ToPixels(5, 50, 150, 14);
    EXPECT_EQ(d.Control(105)->geometry(), QRect(edit.left, edit.top, edit.Width(), edit.Height()));
    // A drop-down list is as high as its field, not as its open list.
    auto* combo = d.Control<QComboBox>(104);
    // The template gives the drop-down 46 units, the height of its open list; the closed combo
    // must stay lower than that.
    EXPECT_LT(combo->height(), u.ToPixels(0, 0, 0, 46).Height());
    EXPECT_FALSE(combo->isEditable());

    EXPECT_EQ(d.GetDlgItemText(105), QStringLiteral("C:\\base"));
    EXPECT_TRUE(d.Control<QLineEdit>(105)->isReadOnly());
    EXPECT_TRUE(d.Control(106)->isHidden());
    // The placeholder 113 is hidden even though, unlike the progress bar 106, it carries no
    // CTL_HIDDEN flag.
    EXPECT_TRUE(d.Control(113)->isHidden());
    EXPECT_FALSE(d.Control(107)->isEnabled());
    EXPECT_TRUE(d.Control<QPushButton>(1)->isDefault());
    EXPECT_EQ(d.Control<QLabel>(103)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(d.Control<QGroupBox>(100)->title(), QStringLiteral("  Режим  "));
    // A label's mnemonic leads to the control after it.
    EXPECT_EQ(d.Control<QLabel>(103)->buddy(), d.Control(104));
    EXPECT_EQ(d.Control<QLabel>(103)->text(), QStringLiteral("&Кодировка:"));

    // Tab order follows the table.
    auto nextTab = [](QWidget* w) {
        // Widgets that do not take tab focus are skipped, so the lambda returns the next tab stop
        // in the focus chain.
        do w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTab(d.Control(1)), d.Control(2));
    EXPECT_EQ(nextTab(d.Control(2)), d.Control(9));
    // From Help the next tab stop is radio button 101, the first focusable control after it in the
    // table.
    EXPECT_EQ(nextTab(d.Control(9)), d.Control(101));
    EXPECT_EQ(nextTab(d.Control(104)), d.Control(105));
}

TEST_F(LayoutDialog, SortedComboKeepsItsOrder)
{
    ProbeDialog d(kTemplate);
    auto* combo = d.Control<QComboBox>(104);
    // CTL_SORTED makes the combo insert in order without regard to case: "ascii" lands before
    // "DOS" and "Windows" although it was added last.
    combo->addItem(QStringLiteral("Windows"));
    combo->addItem(QStringLiteral("DOS"));
    combo->addItem(QStringLiteral("ascii"));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ascii"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("DOS"));
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Windows"));
    combo->setCurrentIndex(combo->findText(QStringLiteral("DOS")));
    // "Betacode" is inserted at index 1, pushing "DOS" to index 2; the current item follows "DOS"
    // rather than staying at index 1.
    combo->addItem(QStringLiteral("Betacode"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("DOS"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Betacode"));
}

TEST_F(LayoutDialog, InitialisationWithoutShowing)
{
    ProbeDialog d(kTemplate);
    int runs = 0;
    // The counter shows that onInit runs once, during EnsureInitialized, and not again when show()
    // follows.
    d.onInit = [&runs](ProbeDialog& p) {
        ++runs;
        p.AddArea(105, 0x20021);
    };
    // EnsureInitialized does the initialisation without showing the window: the standard caption
    // is already translated and the area already registered.
    d.EnsureInitialized();
    EXPECT_TRUE(d.IsInitialized());
    const QRect placed = d.geometry();
    EXPECT_EQ(d.GetDlgItemText(1), QStringLiteral("&Ввод"));
    ASSERT_NE(d.FindArea(105), nullptr);
    d.show();
    Settle();
    EXPECT_EQ(runs, 1);
    // Showing an initialised dialog must not place it a second time.
    EXPECT_EQ(d.geometry(), placed);  // where initialisation put it
}

TEST_F(LayoutDialog, RadioGroupsFollowTheGroupStyle)
{
    ProbeDialog d(kTemplate);
    // RadioGroup gives the same QButtonGroup for every button from one CTL_GROUP start up to the
    // next.
    QButtonGroup* mode = tessel::RadioGroup(&d, 101);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode, tessel::RadioGroup(&d, 102));
    EXPECT_NE(mode, tessel::RadioGroup(&d, 112));
    // RadioIndex is -1 while no button of the group is checked, otherwise the position within the
    // group: 0 for 101, 1 for 102.
    EXPECT_EQ(tessel::RadioIndex(&d, 101), -1);
    tessel::SetRadioIndex(&d, 101, 0);
    EXPECT_EQ(tessel::RadioIndex(&d, 101), 0);
    d.Control<QRadioButton>(102)->click();
    EXPECT_EQ(tessel::RadioIndex(&d, 101), 1);
    EXPECT_FALSE(d.Control<QRadioButton>(101)->isChecked());
    d.Control<QRadioButton>(112)->click();  // another group: the mode stays
    EXPECT_EQ(tessel::RadioIndex(&d, 101), 1);
    // SetRadioIndex with -1 unchecks the whole group.
    tessel::SetRadioIndex(&d, 101, -1);
    EXPECT_EQ(tessel::RadioIndex(&d, 101), -1);
}

TEST_F(LayoutDialog, StandardButtonsAreTranslatedAndGetPictures)
{
    struct Case {
        bool translate;
        bool bitmaps;
        const char* ok;
        const char* cancel;
        const char* help;
    };
    const Case cases[] = {
        {true, true, "&Ввод", "&Отмена", "&Справка"},
        {false, false, "OK", "Cancel", "&Help"},
    };
    for (const Case& c : cases) {
        // The last two arguments switch translation of standard captions and pictures on standard
        // buttons, matching the translate and bitmaps fields of each case.
        ProbeDialog d(kTemplate, nullptr, c.translate, c.bitmaps);
        const int height = d.Control(1)->height();
        const int width = d.Control(1)->width();
        d.show();
        Settle();
        EXPECT_EQ(d.GetDlgItemText(1), QString::fromUtf8(c.ok));
        EXPECT_EQ(d.GetDlgItemText(2), QString::fromUtf8(c.cancel));
        EXPECT_EQ(d.GetDlgItemText(9), QString::fromUtf8(c.help));
        EXPECT_EQ(d.GetDlgItemText(101), QStringLiteral("Добавлять"));
        // Only the standard buttons get pictures, and only when bitmaps are asked for; the bitmap
        // button 111 has no icon in either case.
        EXPECT_EQ(d.Control<QPushButton>(1)->icon().isNull(), !c.bitmaps);
        EXPECT_EQ(d.Control<QPushButton>(111)->icon().isNull(), true);
        // Short captions keep the button's size.
        EXPECT_EQ(d.Control(1)->size(), QSize(width, height));
    }
}

TEST_F(LayoutDialog, UnknownCaptionStays)
{
    const tessel::ControlTemplate controls[] = {
        {2, CtlKind::PushButton, "Закрыть", 10, 10, 40, 14},
        {1, CtlKind::PushButton, "Dokument anlegen", 60, 10, 30, 14},
    };
    const tessel::DialogTemplate t{300, "Кнопки", 120, 40, "MS Shell Dlg", 8, 0, controls};
    ProbeDialog d(t);
    // The template width is read before show(), when caption fitting may widen the button.
    const int narrow = d.Control(1)->width();
    d.show();
    Settle();
    EXPECT_EQ(d.GetDlgItemText(2), QStringLiteral("Закрыть"));
    EXPECT_EQ(d.GetDlgItemText(1), QStringLiteral("Dokument anlegen"));
    // A caption longer than seven characters lets the button grow to fit.
    EXPECT_GE(d.Control(1)->width(), narrow);
    // The button ends at the larger of its template width and its size hint, so it is never
    // narrower than designed.
    EXPECT_EQ(d.Control(1)->width(), std::max(narrow, d.Control(1)->sizeHint().width()));
}

TEST_F(LayoutDialog, ButtonsEndTheDialog)
{
    struct Case {
        int button;
        int result;
    };
    // The dialog result equals the id of the button that ended it: OK gives 1, Cancel 2.
    for (const Case c : {Case{1, 1}, Case{2, 2}}) {
        ProbeDialog d(kTemplate);
        d.show();
        Settle();
        d.Control<QPushButton>(c.button)->click();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), c.result);
    }
    ProbeDialog d(kTemplate);
    d.show();
    Settle();
    // reject() ends with 2 as well, the same result as Cancel.
    d.reject();  // Escape and the close request
    EXPECT_EQ(d.result(), 2);

    QWidget* asked = nullptr;
    // The help handler is static, so it is cleared again before the checks and later tests see no
    // handler.
    CProResize::SetHelpHandler([&asked](QWidget* w) { asked = w; });
    ProbeDialog h(kTemplate);
    h.show();
    Settle();
    h.Control<QPushButton>(9)->click();
    CProResize::SetHelpHandler(nullptr);
    EXPECT_EQ(asked, &h);
    // Help calls the handler with the dialog itself and leaves the dialog open.
    EXPECT_TRUE(h.isVisible());
}

TEST_F(LayoutDialog, KeyAndProfileNameComeFromTheTemplate)
{
    {
        ProbeDialog d(4711);  // through the registry
        d.onInit = [](ProbeDialog& p) { p.Recalculate(); };
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Проверка шаблона"));
        d.show();
        Settle();
        // The profile name is the template id as eight hexadecimal digits followed by the title:
        // 4711 is 0x1267.
        EXPECT_EQ(d.GetProfileName(), QStringLiteral("0x00001267 - Проверка шаблона"));
        // Showing stores the placement under that name in the "Окна диалогов" section.
        EXPECT_TRUE(platform::ProfileHasKey(QString::fromUtf8("Окна диалогов"), d.GetProfileName()));
        // The resizable template gets a size grip control under kSizeGripId.
        ASSERT_NE(d.Control(tessel::kSizeGripId), nullptr);
    }
    ProbeDialog none(true, true);
    none.show();
    Settle();
    // A dialog without template uses 0x0000F0F0 and its own title in the profile name.
    EXPECT_EQ(none.GetProfileName(), QStringLiteral("0x0000F0F0 - Диалог с изменяемым размером окна"));
}

TEST_F(LayoutDialog, FixedDialogGetsItsPositionButNotTheRememberedSize)
{
    // An entry of only four numbers: a position plus right and bottom edges far beyond the
    // designed size.
    platform::ProfileWriteString(QString::fromUtf8("Окна диалогов"), QStringLiteral("0x00000064 - About"),
                                 QStringLiteral("40 50 1000 900"));
    ProbeDialog d(kFixedTemplate);
    const QSize designed = d.size();
    d.show();
    Settle();
    // The fixed dialog takes the stored position but keeps its designed size.
    EXPECT_EQ(d.geometry(), QRect(QPoint(40, 50), designed));
    EXPECT_EQ(d.Control(tessel::kSizeGripId), nullptr);
}

TEST_F(LayoutDialog, NumbersInControls)
{
    ProbeDialog d(kTemplate);
    d.show();
    Settle();
    struct Case {
        const char* text;
        double value;
    };
    // Reading takes the leading number and stops at the first character it cannot use: leading
    // spaces and an exponent are accepted, "12abc" gives 12, text with no number gives 0 and "1,5"
    // stops at the comma.
    const Case cases[] = {{"3.5", 3.5}, {"  -12.25e1", -122.5}, {"12abc", 12.0}, {"abc", 0.0},
                          {"", 0.0},    {"1,5", 1.0}};
    for (const Case& c : cases) {
        d.SetDlgItemText(105, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(d.GetDlgItemDouble(105), c.value) << c.text;
    }
    // Writing uses the shortest form: 0.1 comes back as "0.1", and 1e20 in exponent notation as
    // "1e+20".
    d.SetDlgItemDouble(105, 0.1);
    EXPECT_EQ(d.GetDlgItemText(105), QStringLiteral("0.1"));
    d.SetDlgItemDouble(105, 1e20);
    EXPECT_EQ(d.GetDlgItemText(105), QStringLiteral("1e+20"));
    // An id without a control reads as 0.
    EXPECT_DOUBLE_EQ(d.GetDlgItemDouble(555), 0.0);
}

// A clipboard that fails at a chosen step and counts the closes.
class FailingClipboard : public tessel::ClipboardAccess {
public:
    // failAt picks the step that reports failure, 1 Open, 2 Empty, 3 PutAnsi, 4 PutUnicode, 5
    // Close; 0 lets every step succeed.
    explicit FailingClipboard(int failAt) : failAt_(failAt) {}
    bool Open() override { return failAt_ != 1; }
    bool Empty() override { return failAt_ != 2; }
    bool PutAnsi(const std::string& s) override
    {
        // Both puts record their data before returning the result, so the test can check what
        // arrived.
        ansi = s;
        return failAt_ != 3;
    }
    bool PutUnicode(const std::u16string& s) override
    {
        unicode = s;
        return failAt_ != 4;
    }
    bool Close() override
    {
        // Every Close attempt is counted, including a failing one.
        ++closes;
        return failAt_ != 5;
    }
    std::string ansi;
    std::u16string unicode;
    int closes = 0;

private:
    int failAt_;
};

TEST_F(LayoutDialog, ClipboardFailuresAreReported)
{
    struct Case {
        int failAt;
        const char* message;
        int closes;
    };
    // A failed Open leads to no Close, while a failure at any later step still closes once; each
    // failure gives exactly one message box.
    const Case cases[] = {
        {1, "Не могу открыть буффер обмена", 0},
        {2, "Не могу очистить буффер обмена", 1},
        {3, "Не могу поместить данные в буфер обмена", 1},
        {4, "Не могу поместить данные в буфер обмена", 1},
        {5, "Не могу закрыть буфер обмена", 1},
    };
    for (const Case& c : cases) {
        FailingClipboard clip(c.failAt);
        // ScopedClipboardAccess routes clipboard calls to this fake while it is in scope.
        tessel::ScopedClipboardAccess use(clip);
        // Message boxes are recorded instead of shown, so their count, text and type can be
        // checked.
        platform::ScriptedMessageBoxes boxes;
        // CopyToClipboard returns 0 on any failed step.
        EXPECT_EQ(CProResizeBase::CopyToClipboard(QStringLiteral("Лист 1")), 0) << c.failAt;
        ASSERT_EQ(boxes.count(), 1u) << c.failAt;
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.last().type, platform::MB_OK);
        EXPECT_EQ(clip.closes, c.closes) << c.failAt;
    }
    FailingClipboard fine(0);
    tessel::ScopedClipboardAccess use(fine);
    platform::ScriptedMessageBoxes boxes;
    // With no failure CopyAnsiToClipboard returns 1 and shows no box; the bytes reach PutAnsi
    // unchanged and PutUnicode receives the converted text compared below.
    EXPECT_EQ(CProResizeBase::CopyAnsiToClipboard(std::string("\xCB\xE8\xF1\xF2")), 1);  // "Лист"
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(fine.ansi, std::string("\xCB\xE8\xF1\xF2"));
    EXPECT_EQ(fine.unicode, u"Лист");
}

TEST_F(LayoutDialog, TextReachesTheSystemClipboard)
{
    platform::ScriptedMessageBoxes boxes;
    // Without a scoped fake the text goes to the application clipboard with tabs and line breaks
    // intact.
    ASSERT_EQ(CProResizeBase::CopyToClipboard(QStringLiteral("Лист\t1\nЛист\t2")), 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Лист\t1\nЛист\t2"));
}

TEST_F(LayoutDialog, GlyphsAreDrawn)
{
    for (tessel::ButtonGlyph g : {tessel::ButtonGlyph::Ok, tessel::ButtonGlyph::Cancel,
                                  tessel::ButtonGlyph::Help, tessel::ButtonGlyph::Cross}) {
        // The second argument asks for the greyed form of the glyph.
        const QImage normal = tessel::DrawButtonGlyph(g, false).toImage();
        const QImage grey = tessel::DrawButtonGlyph(g, true).toImage();
        EXPECT_EQ(normal.size(), QSize(12, 13));
        int painted = 0, coloured = 0;
        for (int y = 0; y < normal.height(); ++y)
            for (int x = 0; x < normal.width(); ++x) {
                const QColor c = normal.pixelColor(x, y);
                if (c.alpha() > 128) {
                    ++painted;
                    // A painted pixel counts as coloured when its channels differ, that is when it
                    // is not a shade of grey.
                    if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
                }
                const QColor d = grey.pixelColor(x, y);
                if (d.alpha() > 200) {
                    // In the greyed form every clearly opaque pixel must have equal red and green.
                    EXPECT_EQ(d.red(), d.green());
                }
            }
        // More than eight opaque pixels and at least one coloured pixel are required, so an empty
        // or an all-grey glyph fails.
        EXPECT_GT(painted, 8);
        EXPECT_GT(coloured, 0);
        EXPECT_EQ(normal.pixelColor(0, 0).alpha(), 0);  // transparent background
    }
}

} // namespace
