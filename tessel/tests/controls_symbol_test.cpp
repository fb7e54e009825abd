// The character picker: arrow keys, cells, character sets and both GetChar
// forms, driven without a modal loop.
#include "platform/charsets.h"
#include "tessel/controls/SymbolDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SymbolGrid, ArrowKeysWrapAroundTheCodes)
{
    struct Case {
        int code, key, expect;
    };
    const Case cases[] = {
        {0, Qt::Key_Left, 255}, {5, Qt::Key_Up, 245}, {15, Qt::Key_Right, 16}, {250, Qt::Key_Down, 10},
        {255, Qt::Key_Right, 0}, {16, Qt::Key_Up, 0}, {100, Qt::Key_Left, 99}, {100, Qt::Key_Down, 116},
        {100, Qt::Key_Home, -1}, {100, Qt::Key_A, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(tessel::MoveCharCode(c.code, c.key), c.expect) << c.code << " " << c.key;
}

TEST(SymbolGrid, CellArithmetic)
{
    const QRect grid(0, 0, 336, 325);  // cells of 21 x 20
    EXPECT_EQ(tessel::CharCellRect(grid, 0), (tessel::Rect{1, 1, 21, 20}));
    EXPECT_EQ(tessel::CharCellRect(grid, 65), (tessel::Rect{22, 81, 42, 100}));
    EXPECT_EQ(tessel::CharCellRect(grid, 255), (tessel::Rect{316, 301, 336, 320}));
    EXPECT_EQ(tessel::CharCellRect(QRect(10, 5, 160, 160), 17), (tessel::Rect{21, 16, 30, 25}));
    struct Hit {
        QPoint p;
        int code;
    };
    const Hit hits[] = {
        {{0, 0}, 0}, {{20, 19}, 0}, {{21, 20}, 17}, {{22, 81}, 65}, {{335, 0}, 15},
        {{335, 324}, 255},  // the rest below the last row belongs to it
        {{1000, 1000}, 255},
    };
    for (const Hit& h : hits) EXPECT_EQ(tessel::CharCodeAt(grid, h.p), h.code) << h.p.x() << "," << h.p.y();
}

TEST(SymbolGrid, CharacterSetsAndTheirCodes)
{
    std::map<int, QString> names;
    for (const tessel::CharSetInfo& s : tessel::KnownCharSets()) names[s.charSet] = QString::fromUtf8(s.name);
    EXPECT_EQ(names[0], "Западная");
    EXPECT_EQ(names[204], "Кириллица");
    EXPECT_EQ(names[161], "Греческая");
    EXPECT_EQ(names[162], "Турецкая");
    EXPECT_EQ(names[177], "Иврит");
    EXPECT_EQ(names[178], "Арабская");
    EXPECT_EQ(names[186], "Балтийская");
    EXPECT_EQ(names[238], "Центральноевропейская");
    EXPECT_EQ(names[2], "Символ");

    struct Case {
        int charSet, code;
        char16_t ch;
    };
    const Case cases[] = {
        {204, 0xC0, u'А'}, {204, 0xFF, u'я'}, {204, 0xB9, u'№'}, {0, 0xE9, u'é'}, {0, 0x80, u'€'},
        {161, 0xC1, u'Α'}, {238, 0xD5, u'Ő'}, {162, 0xD0, u'Ğ'}, {186, 0xC0, u'Ą'}, {177, 0xE0, u'א'},
        {0, 0x41, u'A'}, {204, 0x98, 0},  // a byte cp1251 leaves undefined
        {2, 0x41, 0x41},                  // symbol set, font without U+F041: the code itself
    };
    for (const Case& c : cases) {
        platform::LogFont lf;
        lf.SetFaceName("DejaVu Sans");
        lf.lfCharSet = static_cast<std::uint8_t>(c.charSet);
        EXPECT_EQ(int(tessel::CharOfCode(lf, c.code)), int(c.ch)) << c.charSet << " " << c.code;
    }
    const std::vector<int> sans = tessel::CharSetsOfFamily("DejaVu Sans");
    EXPECT_EQ(sans.front(), 0);
    EXPECT_NE(std::find(sans.begin(), sans.end(), 204), sans.end());
    EXPECT_NE(std::find(sans.begin(), sans.end(), 161), sans.end());
    EXPECT_EQ(tessel::CodePageForCharSet(2), 1251);
    EXPECT_EQ(tessel::CodePageForCharSet(204), 1251);
    EXPECT_EQ(tessel::CodePageForCharSet(0), 1252);
}

// A picker whose "modal loop" is a script: the dialog is shown, the script
// plays the user, and the result is whatever the dialog ended with.
class ScriptedSymbolDlg : public CSymbolDlg {
public:
    std::function<void(ScriptedSymbolDlg&)> script;
    using CSymbolDlg::OnSelScript;

    int DoModal() override
    {
        setResult(0);
        show();
        Settle();
        if (script) script(*this);
        Settle();
        const int r = result();
        hide();
        return r;
    }

    static void Settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void PickFont(const QString& family)
    {
        const QList<QListWidgetItem*> items = FontList()->findItems(family, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << family.toStdString();
        FontList()->setCurrentItem(items.front());
        Settle();
    }
    void PickScript(const QString& name)
    {
        const int i = ScriptList()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        ScriptList()->setCurrentIndex(i);
        emit ScriptList()->activated(i);
        Settle();
    }
    void ClickCode(int code)
    {
        const tessel::Rect c = tessel::CharCellRect(CharGrid()->rect(), code);
        QTest::mouseClick(CharGrid(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
        Settle();
    }
    void Key(int key)
    {
        QTest::keyClick(CharGrid(), static_cast<Qt::Key>(key));
        Settle();
    }
    void Ok() { Control<QPushButton>(IDOK)->click(); }
    void Cancel() { Control<QPushButton>(IDCANCEL)->click(); }
};

platform::LogFont Described(const char* face, int charSet, int height)
{
    platform::LogFont lf;
    lf.SetFaceName(face);
    lf.lfCharSet = static_cast<std::uint8_t>(charSet);
    lf.lfHeight = height;
    lf.lfWeight = 700;
    return lf;
}

TEST(SymbolDialog, StartsOnTheFirstFontWhenTheFaceIsMissing)
{
    ScriptedSymbolDlg dlg;
    EXPECT_EQ(dlg.GetLogFont().FaceName(), "@Arial Unicode MS");
    EXPECT_EQ(dlg.GetCharacter(), 127);
    dlg.script = [](ScriptedSymbolDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Выбор символа");
        ASSERT_GT(d.FontList()->count(), 0);
        EXPECT_EQ(d.FontList()->currentRow(), 0);
        EXPECT_EQ(d.GetFontName(), d.FontList()->item(0)->text());
        EXPECT_EQ(d.GetDlgItemText(CSymbolDlg::IDC_FONTNAME), d.GetFontName());
        EXPECT_EQ(d.ScriptList()->currentIndex(), 0);
        EXPECT_EQ(d.CharGrid()->m_ch, 127);
        EXPECT_EQ(d.CharView()->m_ch, 127);  // the posted selections have arrived
        // The view's font fills its drawing rectangle.
        EXPECT_EQ(d.CharView()->m_lf.lfHeight, d.CharView()->m_drawRect.height());
        EXPECT_EQ(d.CharView()->m_drawRect, d.CharView()->rect().adjusted(5, 5, -5, -5));
        EXPECT_EQ(d.GetScriptMap().at("Кириллица"), 204);
        d.Cancel();
    };
    platform::LogFont lf;
    std::uint8_t ch = 127;
    EXPECT_FALSE(dlg.GetChar(lf, ch));
}

TEST(SymbolDialog, ByteFromACyrillicFont)
{
    ScriptedSymbolDlg dlg;
    dlg.script = [](ScriptedSymbolDlg& d) {
        EXPECT_EQ(d.FontList()->currentItem()->text(), "DejaVu Sans");  // the caller's face
        d.PickScript("Кириллица");
        EXPECT_EQ(d.CharGrid()->m_lf.lfCharSet, 204);
        EXPECT_EQ(d.CharGrid()->m_ch, 'Z');
        d.ClickCode(0xC0);  // А
        EXPECT_EQ(d.CharView()->m_ch, 0xC0);
        d.Key(Qt::Key_Down);  // Р
        d.Key(Qt::Key_Right); // С
        EXPECT_EQ(d.CharGrid()->m_ch, 0xD1);
        EXPECT_EQ(d.CharView()->m_ch, 0xD1);
        d.Ok();
    };
    platform::LogFont lf = Described("DejaVu Sans", 0, -17);
    std::uint8_t ch = 'Z';
    ASSERT_TRUE(dlg.GetChar(lf, ch));
    EXPECT_EQ(ch, 0xD1);
    EXPECT_EQ(lf.FaceName(), "DejaVu Sans");
    EXPECT_EQ(lf.lfCharSet, 204);
    EXPECT_EQ(lf.lfHeight, -17);  // the caller's height stays
    EXPECT_EQ(dlg.GetWideCharacter(), u'С');
}

TEST(SymbolDialog, WideCharacterFromAWesternFont)
{
    ScriptedSymbolDlg dlg;
    dlg.script = [](ScriptedSymbolDlg& d) {
        d.PickFont("DejaVu Serif");
        EXPECT_EQ(d.ScriptList()->currentText(), "Западная");
        EXPECT_EQ(d.CharGrid()->m_lf.lfCharSet, 0);
        EXPECT_EQ(d.CharGrid()->m_ch, 0xE9);  // é in cp1252
        d.Key(Qt::Key_Right);                 // ê
        d.Ok();
    };
    platform::LogFont lf = Described("DejaVu Serif", 0, 24);
    char16_t w = u'é';
    ASSERT_TRUE(dlg.GetChar(lf, w));
    EXPECT_EQ(int(w), int(u'ê'));
    EXPECT_EQ(lf.FaceName(), "DejaVu Serif");
    EXPECT_EQ(lf.lfCharSet, 0);
    EXPECT_EQ(lf.lfHeight, 24);

    // The same font in Cyrillic: the wide character comes back through cp1251.
    ScriptedSymbolDlg cyr;
    cyr.script = [](ScriptedSymbolDlg& d) {
        d.PickScript("Кириллица");
        EXPECT_EQ(d.CharGrid()->m_ch, 0xDF);  // Я in cp1251
        d.Key(Qt::Key_Left);                  // Ю
        d.Ok();
    };
    platform::LogFont cf = Described("DejaVu Serif", 204, 24);
    char16_t cw = u'Я';
    ASSERT_TRUE(cyr.GetChar(cf, cw));
    EXPECT_EQ(int(cw), int(u'Ю'));
    EXPECT_EQ(cf.lfCharSet, 204);
}

TEST(SymbolDialog, CancelLeavesTheCallersValues)
{
    for (int form = 0; form < 2; ++form) {
        ScriptedSymbolDlg dlg;
        dlg.script = [](ScriptedSymbolDlg& d) {
            d.PickScript("Кириллица");
            d.ClickCode(0xE0);
            d.Cancel();
        };
        platform::LogFont lf = Described("DejaVu Sans", 0, -12);
        const platform::LogFont before = lf;
        if (form == 0) {
            std::uint8_t ch = 'Q';
            EXPECT_FALSE(dlg.GetChar(lf, ch));
            EXPECT_EQ(ch, 'Q');
        } else {
            char16_t w = u'Q';
            EXPECT_FALSE(dlg.GetChar(lf, w));
            EXPECT_EQ(w, u'Q');
        }
        EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0);
    }
}

TEST(SymbolDialog, DoubleClickChoosesAndUnknownScriptsTakeSetZero)
{
    ScriptedSymbolDlg dlg;
    dlg.script = [](ScriptedSymbolDlg& d) {
        d.PickScript("Греческая");
        const tessel::Rect c = tessel::CharCellRect(d.CharGrid()->rect(), 0xC1);
        const QPoint at((c.left + c.right) / 2, (c.top + c.bottom) / 2);
        QTest::mouseClick(d.CharGrid(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(d.CharGrid(), Qt::LeftButton, Qt::NoModifier, at);
        ScriptedSymbolDlg::Settle();
    };
    platform::LogFont lf = Described("DejaVu Sans", 161, -12);
    char16_t w = 0;
    ASSERT_TRUE(dlg.GetChar(lf, w));
    EXPECT_EQ(int(w), int(u'Α'));
    EXPECT_EQ(lf.lfCharSet, 161);

    ScriptedSymbolDlg unknown;
    unknown.script = [](ScriptedSymbolDlg& d) {
        d.ScriptList()->addItem("Неизвестная");
        d.ScriptList()->setCurrentIndex(d.ScriptList()->count() - 1);
        d.OnSelScript();
        EXPECT_EQ(d.GetScriptMap().at("Неизвестная"), 0);
        EXPECT_EQ(d.CharGrid()->m_lf.lfCharSet, 0);
        d.Cancel();
    };
    platform::LogFont uf = Described("DejaVu Sans", 204, -12);
    std::uint8_t ch = 0;
    EXPECT_FALSE(unknown.GetChar(uf, ch));
}

TEST(SymbolDialog, GridFontShrinksUntilTheWidestCharacterFits)
{
    CSharSetStatic grid;
    grid.m_lf = Described("DejaVu Sans", 204, 0);
    grid.m_lf.lfWeight = 400;
    const int roomy = grid.FittedFontHeight(40, 30);
    EXPECT_EQ(roomy, 26);  // ch - 4: everything fits
    const int narrow = grid.FittedFontHeight(10, 30);
    EXPECT_LT(narrow, 26);
    EXPECT_GE(narrow, 0);
    // At that height the widest character is no wider than cw - 4.
    platform::LogFont at = grid.m_lf;
    at.lfHeight = narrow;
    const QFontMetrics m(platform::FontFromLogFont(at));
    if (narrow > 0) {
        EXPECT_LE(m.horizontalAdvance(QChar(u'Ж')), 6 + 1);
    }
    EXPECT_EQ(grid.FittedFontHeight(4, 30), 0);  // nothing fits: down to 0
}

} // namespace
