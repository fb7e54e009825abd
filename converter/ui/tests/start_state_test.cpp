// The window as it opens: template 102, the controls' initial state, the
// layout registration, the pictures and the About box.
#include "ui_fixture.h"

#include "HelpApp/ContextHelp.h"
#include "converter/ui/Pictures.h"
#include "converter/ui/SrsDlg.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace zent6;
using namespace zent6_ui_test;

TEST_F(DialogTest, StartState)
{
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("ЗЕНТ10 - Конвертация из ЗЕНТ 6 в Shape"));
    EXPECT_EQ(dlg->GetTemplateId(), IDD_ZENT6TOSHAPE_DIALOG);
    // Its help topic is its template number.
    EXPECT_EQ(ZentGetWindowHelpID(dlg.get()), 102u);
    // Its placement is remembered under the template number and caption.
    EXPECT_EQ(dlg->GetProfileName(), QStringLiteral("0x00000066 - ЗЕНТ10 - Конвертация из ЗЕНТ 6 в Shape"));

    // Mode "Добавлять".
    EXPECT_EQ(dlg->Mode(), 0);
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_ADD)->isChecked());
    EXPECT_FALSE(Item<QRadioButton>(IDC_MODE_OVERWRITE)->isChecked());
    EXPECT_TRUE(Item<QRadioButton>(IDC_MODE_ADD)->isEnabled());

    // Encoding list: "DOS" and "Windows", sorted, "DOS" selected.
    auto* encoding = Item<QComboBox>(IDC_ENCODING);
    ASSERT_EQ(encoding->count(), 2);
    EXPECT_EQ(encoding->itemText(0), QStringLiteral("DOS"));
    EXPECT_EQ(encoding->itemText(1), QStringLiteral("Windows"));
    EXPECT_EQ(encoding->currentText(), QStringLiteral("DOS"));

    // Palette path from the settings: the suite folder + "Zent6.pal".
    EXPECT_EQ(Text(IDC_PALETTE_PATH), Q(home.folder() + "Zent6.pal"));

    EXPECT_FALSE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    auto* bar = Item<QProgressBar>(IDC_PROGRESS);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);

    EXPECT_EQ(Item<QComboBox>(IDC_KVS_LIST)->count(), 0);
    EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->count(), 0);
    EXPECT_TRUE(Text(IDC_DB_PATH).isEmpty());
    EXPECT_TRUE(Text(IDC_POINT_PATH).isEmpty());
    EXPECT_TRUE(Text(IDC_LINE_PATH).isEmpty());
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    // Button 2 keeps its caption: "Закрыть" is no word the translation knows.
    EXPECT_EQ(Text(IDC_CLOSE), QStringLiteral("Закрыть"));
    EXPECT_FALSE(dlg->InProcess());

    // Every control of the template exists, read-only where it should be.
    for (const tessel::ControlTemplate& c : MainDialogTemplate().controls)
        EXPECT_NE(Item(c.id), nullptr) << c.id;
    for (int id : {IDC_DB_PATH, IDC_PALETTE_PATH, IDC_POINT_PATH, IDC_LINE_PATH})
        EXPECT_TRUE(Item<QLineEdit>(id)->isReadOnly()) << id;
}

TEST_F(DialogTest, TemplateTabOrderAndLayoutFlags)
{
    // The focus chain goes through the controls that take focus in reading
    // order (the table's own order jumped between columns).
    const std::vector<int> expected = {IDC_DB_PATH,      IDC_DB_SELECT,      IDC_KVS_LIST,      IDC_SHEET_LIST,
                                       IDC_PALETTE_SELECT, IDC_PALETTE_PATH, IDC_SRS_NAME,      IDC_SRS_CHANGE,
                                       IDC_AXES,         IDC_STYLE,          IDC_SUGGEST_TEXT,  IDC_SUGGEST_APPLY,
                                       IDC_FRAMES,       IDC_POINT_PATH,     IDC_POINT_SELECT,
                                       IDC_POINT_CLEAR,  IDC_LINE_PATH,      IDC_LINE_SELECT,   IDC_LINE_CLEAR,
                                       IDC_CHANGE_FIELDS, IDC_MODE_ADD,      IDC_MODE_OVERWRITE, IDC_ENCODING,
                                       IDC_EXECUTE,      IDC_CLOSE};
    QWidget* w = Item(expected.front());
    for (std::size_t i = 1; i < expected.size(); ++i) {
        if (!(Item(expected[i])->focusPolicy() & Qt::TabFocus)) continue;
        do {
            w = w->nextInFocusChain();
        } while (tessel::ControlId(w) == 0 || !(w->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(tessel::ControlId(w), expected[i]);
    }

    // Registered with the layout engine in the given order with their flags
    // (the palette field 1011 also stretches with the window: it shares the
    // width gained with the two lists on its left; the КВС and sheet rows
    // and the palette column follow the bottom by a share of the height).
    const std::pair<int, int> order[] = {
        {1013, 0x20021}, {1016, 0x30},    {1015, 0x20021}, {1017, 0x30},    {1018, 0x30},
        {1012, 0x20},    {1014, 0x20},    {1010, 0x20},    {1019, 0x20},    {1020, 0x20},
        {1023, 0x30},    {1024, 0x30},    {1026, 0x20},    {1025, 0x20},    {1003, 0x10},
        {1002, 0x20001}, {1004, 0x20},    {1005, 0x20021}, {1007, 0x20},    {1008, 0x20021},
        {1000, 0x20001}, {1011, 0x20031}, {1006, 0x30},    {1009, 0x30},    {1021, 0x20},
        {2, 0x30},       {1022, 0x20021},
        // The row of the GIS choices, after those of the original form.
        {1027, 0x20021}, {1028, 0x20},    {1029, 0x20021}, {1030, 0x30},    {1031, 0x20},
        {1032, 0x20021}, {1033, 0x30},
        // Its line of what the data suggest, and the sheet frames.
        {1034, 0x20},    {1035, 0x20021}, {1036, 0x30},    {1037, 0x30},
    };
    std::vector<std::pair<int, int>> registered;
    for (const auto& area : dlg->GetAreas())
        if (area->id != tessel::kSizeGripId) registered.emplace_back(area->id, area->flags);
    const std::vector<std::pair<int, int>> expectedAreas(std::begin(order), std::end(order));
    EXPECT_EQ(registered, expectedAreas);
}

TEST_F(DialogTest, GrowingTheWindowMovesAndStretchesControls)
{
    const QRect close = Item(IDC_CLOSE)->geometry();
    const QRect point = Item(IDC_POINT_PATH)->geometry();
    const QRect label = Item(IDC_DB_LABEL)->geometry();
    dlg->resize(dlg->width() + 100, dlg->height() + 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(Item(IDC_CLOSE)->geometry(), close.translated(100, 60));
    EXPECT_EQ(Item(IDC_POINT_PATH)->geometry(), QRect(point.left(), point.top() + 20, point.width() + 100,
                                                      point.height()));
    EXPECT_EQ(Item(IDC_DB_LABEL)->geometry(), label);
}

// Maximised, the height gained opens the gaps inside the form a little and
// goes mostly above the buttons; every row keeps its label beside its field
// and nothing overlaps.
TEST_F(DialogTest, HeightGainedIsSharedBetweenTheBlocks)
{
    auto gaps = [&] {
        return std::vector<int>{
            Item(IDC_KVS_LIST)->geometry().top() - Item(IDC_DB_FRAME)->geometry().bottom(),
            Item(IDC_POINT_LABEL)->geometry().top() - Item(IDC_SHEET_LIST)->geometry().bottom(),
            Item(IDC_CLOSE)->geometry().top() - Item(IDC_MODE_FRAME)->geometry().bottom(),
        };
    };
    const std::vector<int> before = gaps();
    dlg->resize(dlg->width() + 400, dlg->height() + 300);
    QCoreApplication::processEvents();
    const std::vector<int> after = gaps();
    // A sixth of the height to each gap inside the form, the rest above
    // the buttons: the form keeps together.
    const int expected[] = {50, 50, 200};
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i] - before[i], expected[i], 1) << "gap " << i;
    for (auto [label, field] : {std::pair{IDC_KVS_LABEL, IDC_KVS_LIST}, {IDC_SHEET_LABEL, IDC_SHEET_LIST},
                                {IDC_ENCODING_LABEL, IDC_ENCODING}})
        EXPECT_NEAR(Item(label)->geometry().center().y(), Item(field)->geometry().center().y(), 12) << label;
    EXPECT_LT(Item(IDC_PALETTE_LABEL)->geometry().bottom(), Item(IDC_PALETTE_PATH)->geometry().top());
    EXPECT_LT(Item(IDC_PALETTE_PATH)->geometry().bottom(), Item(IDC_POINT_LABEL)->geometry().top());
    EXPECT_LT(Item(IDC_LINE_PATH)->geometry().bottom(), Item(IDC_MODE_FRAME)->geometry().top());
}

TEST(Pictures, CrossesAreRedAndGreyOnTransparent)
{
    const QImage red = RedCrossPicture().toImage();
    const QImage grey = GreyCrossPicture().toImage();
    ASSERT_EQ(red.size(), QSize(kCrossSize, kCrossSize));
    // The corners are transparent, the centre carries the stroke colour.
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);
    const QColor r = red.pixelColor(kCrossSize / 2, kCrossSize / 2);
    const QColor g = grey.pixelColor(kCrossSize / 2, kCrossSize / 2);
    EXPECT_GT(r.red(), 150);
    EXPECT_LT(r.green(), 60);
    EXPECT_EQ(g.red(), g.green());
    EXPECT_EQ(g.green(), g.blue());
}

TEST_F(DialogTest, CrossButtonsShowTheGreyCrossWhenDisabled)
{
    for (int id : {IDC_POINT_CLEAR, IDC_LINE_CLEAR}) {
        const QIcon icon = Item<QPushButton>(id)->icon();
        ASSERT_FALSE(icon.isNull()) << id;
        const QColor normal = icon.pixmap(kCrossSize, QIcon::Normal).toImage().pixelColor(kCrossSize / 2,
                                                                                           kCrossSize / 2);
        const QColor disabled = icon.pixmap(kCrossSize, QIcon::Disabled).toImage().pixelColor(kCrossSize / 2,
                                                                                               kCrossSize / 2);
        EXPECT_GT(normal.red(), normal.green() + 100) << id;
        EXPECT_EQ(disabled.red(), disabled.green()) << id;
    }
}

TEST_F(DialogTest, WindowMenuOpensTheAboutBox)
{
    QMenu menu;
    dlg->FillWindowMenu(menu);
    QAction* about = nullptr;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) about = a;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text(), QStringLiteral("&About Zent6ToShape..."));
    EXPECT_EQ(about->data().toInt(), IDM_ABOUTBOX);

    // The real box, closed with its OK button from a timer.
    QString title, text, button;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        title = box->windowTitle();
        if (auto* label = tessel::FindControl<QLabel>(box, IDC_ABOUT_TEXT)) text = label->text();
        if (auto* ok = tessel::FindControl<QPushButton>(box, IDC_ABOUT_OK)) {
            button = ok->text();
            ok->click();
            closed = true;
        }
    });
    // A safety net: never leave a modal box open.
    QTimer::singleShot(5000, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    about->trigger();
    EXPECT_TRUE(closed);
    EXPECT_EQ(title, QStringLiteral("About Zent6ToShape"));
    EXPECT_EQ(text, QStringLiteral("Zent6ToShape Version 1.0"));
    EXPECT_EQ(button, QStringLiteral("OK"));

    // Other window commands do not open it.
    int opened = 0;
    dlg->SetAboutBoxRunner([&](QWidget*) { ++opened; });
    dlg->OnSysCommand(0xF060);
    EXPECT_EQ(opened, 0);
    dlg->OnSysCommand(IDM_ABOUTBOX | 0x5);
    EXPECT_EQ(opened, 1);
}

// Tab goes through the window top to bottom, left to right; the path fields
// that take no typing look read-only.
TEST_F(DialogTest, TabOrderFollowsTheReadingOrderAndPathFieldsLookReadOnly)
{
    const int expected[] = {IDC_DB_PATH,    IDC_DB_SELECT,     IDC_KVS_LIST,      IDC_SHEET_LIST,   IDC_PALETTE_SELECT,
                            IDC_PALETTE_PATH, IDC_POINT_PATH,  IDC_POINT_SELECT,  IDC_POINT_CLEAR,  IDC_LINE_PATH,
                            IDC_LINE_SELECT, IDC_LINE_CLEAR,   IDC_CHANGE_FIELDS, IDC_MODE_ADD,     IDC_MODE_OVERWRITE,
                            IDC_ENCODING,    IDC_EXECUTE,      IDC_CLOSE};
    std::vector<QWidget*> chain;
    QWidget* w = Item(IDC_DB_PATH);
    for (int i = 0; i < 60 && w; ++i, w = w->nextInFocusChain()) chain.push_back(w);
    std::size_t at = 0;
    for (int id : expected) {
        auto it = std::find(chain.begin() + static_cast<long>(at), chain.end(), Item(id));
        ASSERT_NE(it, chain.end()) << "control " << id << " is not where reading order puts it";
        at = static_cast<std::size_t>(it - chain.begin());
    }
    // The preview button comes between the sheet list and the palette.
    auto* preview = dlg->findChild<QPushButton*>(QStringLiteral("previewButton"));
    ASSERT_NE(preview, nullptr);
    const auto sheet = std::find(chain.begin(), chain.end(), Item(IDC_SHEET_LIST));
    const auto button = std::find(chain.begin(), chain.end(), preview);
    const auto palette = std::find(chain.begin(), chain.end(), Item(IDC_PALETTE_SELECT));
    EXPECT_TRUE(sheet < button && button < palette);
    for (int id : {IDC_DB_PATH, IDC_PALETTE_PATH, IDC_POINT_PATH, IDC_LINE_PATH}) {
        auto* field = Item<QLineEdit>(id);
        EXPECT_TRUE(field->isReadOnly()) << id;
        EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window)) << id;
    }
}

// Context help on a control opens the window's page at the section about
// it: each control names one, and the shipped page has it.
TEST_F(DialogTest, EveryControlNamesItsSectionOfTheHelpPage)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/HELP/Zent6ToShape_00102.HTML"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString page = QString::fromUtf8(file.readAll());
    auto expectSection = [&](QWidget* w, const char* anchor) {
        ASSERT_NE(w, nullptr) << anchor;
        EXPECT_EQ(ZentHelpAnchor(w, dlg.get()), QString::fromLatin1(anchor)) << tessel::ControlId(w);
        EXPECT_TRUE(page.contains(QStringLiteral("<a name=\"%1\">").arg(QString::fromLatin1(anchor)))) << anchor;
    };
    const std::pair<int, const char*> controls[] = {
        {IDC_DB_SELECT, "database"},   {IDC_SHEET_LIST, "database"}, {IDC_PALETTE_SELECT, "palette"},
        {IDC_SRS_NAME, "gis"},         {IDC_SRS_CHANGE, "gis"},      {IDC_AXES, "gis"},
        {IDC_STYLE, "gis"},            {IDC_POINT_SELECT, "targets"}, {IDC_LINE_PATH, "targets"},
        {IDC_CHANGE_FIELDS, "fields"}, {IDC_MODE_ADD, "mode"},       {IDC_ENCODING, "encoding"},
        {IDC_ENCODING_LABEL, "encoding"}, {IDC_EXECUTE, "run"},      {IDC_CLOSE, "run"},
    };
    for (const auto& [id, anchor] : controls) expectSection(Item(id), anchor);
    expectSection(dlg->findChild<QPushButton*>(QStringLiteral("previewButton")), "preview");
    // The coordinate-system dialog has no page of its own: the window's,
    // at the section of the GIS row.
    zent6_ui::CSrsDlg srs(QString(), dlg.get());
    EXPECT_EQ(ZentHelpAnchor(srs.List(), dlg.get()), QStringLiteral("gis"));
}
