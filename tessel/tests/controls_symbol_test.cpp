// The character picker: arrow keys, cells, character sets and both GetChar
// forms, driven without a modal loop.
#include "platform/charsets.h"
#include "tessel/controls/SymbolDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>

namespace {

// Sixteen codes to a row of 256: Left and Right step by one, Up and Down by sixteen, and the step
// wraps modulo 256. So Up from 5 gives 5 - 16 + 256 = 245, Down from 250 gives 266 - 256 = 10, and
// Right from 255 gives 0. Keys that are not arrows give -1.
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
    // The streamed code and key name the failing case, since one loop checks all ten.
    for (const Case& c : cases) EXPECT_EQ(tessel::MoveCharCode(c.code, c.key), c.expect) << c.code << " " << c.key;
}

TEST(SymbolGrid, CellArithmetic)
{
    // 336 / 16 = 21 and 325 / 16 = 20 after truncation, so the grid is cut into 16 by 16 cells of
    // 21 x 20, leaving five pixels spare at the bottom.
    const QRect grid(0, 0, 336, 325);  // cells of 21 x 20
    // Code 0 is column 0, row 0. Its rectangle starts one pixel inside the cell corner and ends on
    // the next cell's edge: left 0 + 1, top 0 + 1, right 21, bottom 20.
    EXPECT_EQ(tessel::CharCellRect(grid, 0), (tessel::Rect{1, 1, 21, 20}));
    // 65 is column 65 % 16 = 1 and row 65 / 16 = 4, giving left 21 + 1 = 22, top 80 + 1 = 81,
    // right 42 and bottom 100.
    EXPECT_EQ(tessel::CharCellRect(grid, 65), (tessel::Rect{22, 81, 42, 100}));
    EXPECT_EQ(tessel::CharCellRect(grid, 255), (tessel::Rect{316, 301, 336, 320}));
    // The grid's origin counts. A 160 x 160 grid at (10, 5) has 10 x 10 cells, so code 17 (column
    // 1, row 1) gives left 10 + 10 + 1 = 21, top 5 + 10 + 1 = 16, right 30, bottom 25.
    EXPECT_EQ(tessel::CharCellRect(QRect(10, 5, 160, 160), 17), (tessel::Rect{21, 16, 30, 25}));
    struct Hit {
        QPoint p;
        int code;
    };
    // Hits divide by the same cell size: (21, 20) is column 1, row 1, so 17. A column or row past
    // the last is held to 15, which puts both (335, 324) and (1000, 1000) on 255.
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
    // Keyed by character-set number through operator[], so a set missing from the list would read
    // as an empty name rather than fail.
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
    // The Western set 0 must come first in the family's list, with Cyrillic and Greek somewhere
    // after it.
    const std::vector<int> sans = tessel::CharSetsOfFamily("DejaVu Sans");
    EXPECT_EQ(sans.front(), 0);
    EXPECT_NE(std::find(sans.begin(), sans.end(), 204), sans.end());
    EXPECT_NE(std::find(sans.begin(), sans.end(), 161), sans.end());
    // The symbol set 2 maps to the same code page as 204, which is what the symbol-font cases
    // further down rely on when bytes from 0x80 up come back as Cyrillic.
    EXPECT_EQ(tessel::CodePageForCharSet(2), 1251);
    EXPECT_EQ(tessel::CodePageForCharSet(204), 1251);
    EXPECT_EQ(tessel::CodePageForCharSet(0), 1252);
}

// A picker whose "modal loop" is a script: the dialog is shown, the script
// plays the user, and the result is whatever the dialog ended with.
class ScriptedSymbolDlg : public CSymbolDlg {
public:
    // Runs between DoModal's two settling passes. With no script the dialog is only shown and
    // hidden, and the result stays as reset.
    std::function<void(ScriptedSymbolDlg&)> script;
    using CSymbolDlg::OnSelScript;

    // Stands in for a modal loop. The result is reset to 0 first, so a script that presses neither
    // OK nor Cancel still reads 0. The result is read before hide().
    int DoModal() override
    {
        setResult(0);
        show();
        // This pass delivers what the dialog posted while opening, so the script starts from the
        // selections already applied; the first dialog test checks the view's character for
        // exactly this.
        Settle();
        if (script) script(*this);
        // Lets the script's last click or key take effect before the result is read.
        Settle();
        const int r = result();
        hide();
        return r;
    }

    static void Settle()
    {
        // Three rounds rather than one, because handling one event can post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void PickFont(const QString& family)
    {
        // Matches the family's text exactly. A missing family fails through ASSERT, which returns
        // only from this helper, not from the calling script.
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
        // setCurrentIndex alone does not emit activated, since QComboBox sends that signal only
        // for a user's choice. Emitting it here reaches the dialog's handler the way a user's pick
        // would.
        emit ScriptList()->activated(i);
        Settle();
    }
    void ClickCode(int code)
    {
        // Clicks the middle of the code's cell for the grid's current rect(). For example, in a
        // 336 x 325 grid, code 0xC0 (column 0, row 12) spans 1..21 by 241..260 and is hit at (11,
        // 250).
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
    // Both end the dialog through the buttons' own handlers; the value DoModal then returns is
    // whatever those handlers set.
    void Ok() { Control<QPushButton>(IDOK)->click(); }
    void Cancel() { Control<QPushButton>(IDCANCEL)->click(); }
};

// A TrueType font of the symbol kind, made here byte by byte: one square
// glyph for each of the codes U+F020 to U+F0FF (the private-use block a
// symbol font's 256 codes live in), code page bit "symbol" set, nothing
// else. The picker treats it as a font of the symbol character set.
QByteArray SymbolFontBytes(const QString& family)
{
    // Both writers append big-endian, most significant byte first, the byte order TrueType tables
    // use.
    auto u16 = [](QByteArray& b, int v) {
        b.append(char((v >> 8) & 0xFF));
        b.append(char(v & 0xFF));
    };
    auto u32 = [](QByteArray& b, quint32 v) {
        for (int s = 24; s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
    };
    // 0xF0FF - 0xF020 + 1 = 224 codes, so glyphs is 225 with glyph 0 first.
    const int first = 0xF020, last = 0xF0FF;
    const int glyphs = 1 + (last - first + 1);  // .notdef, then one per code

    QByteArray head;
    u32(head, 0x00010000); u32(head, 0x00010000); u32(head, 0); u32(head, 0x5F0F3CF5);
    u16(head, 0x000B); u16(head, 1000);
    for (int i = 0; i < 4; ++i) u32(head, 0);  // created, modified
    u16(head, 100); u16(head, 0); u16(head, 600); u16(head, 700);  // bounding box
    u16(head, 0); u16(head, 8); u16(head, 2); u16(head, 0); u16(head, 0);

    QByteArray hhea;
    u32(hhea, 0x00010000); u16(hhea, 800); u16(hhea, 0x10000 - 200); u16(hhea, 0); u16(hhea, 700);
    u16(hhea, 0); u16(hhea, 0); u16(hhea, 600); u16(hhea, 1); u16(hhea, 0); u16(hhea, 0);
    for (int i = 0; i < 5; ++i) u16(hhea, 0);
    // The last hhea field counts the full metric pairs, one per glyph, matching the 225 pairs hmtx
    // writes below.
    u16(hhea, glyphs);

    QByteArray maxp;
    u32(maxp, 0x00010000); u16(maxp, glyphs); u16(maxp, 4); u16(maxp, 1);
    for (int i = 0; i < 2; ++i) u16(maxp, 0);
    u16(maxp, 2);
    for (int i = 0; i < 8; ++i) u16(maxp, 0);

    QByteArray hmtx;
    // Every glyph advances 700 units. The empty glyph 0 has side bearing 0, and each square has
    // 100, its left edge.
    for (int g = 0; g < glyphs; ++g) {
        u16(hmtx, 700);
        u16(hmtx, g == 0 ? 0 : 100);
    }

    // Glyph 0 is empty; every other glyph the square (100,0)-(600,700).
    QByteArray square;
    // One contour in the box 100,0 to 600,700, then the index of its last point, 3, and no
    // instructions.
    u16(square, 1); u16(square, 100); u16(square, 0); u16(square, 600); u16(square, 700);
    u16(square, 3); u16(square, 0);
    for (int i = 0; i < 4; ++i) square.append(char(0x01));
    // Deltas accumulate: x runs 100, 100, 600, 600 and y runs 0, 700, 700, 0, giving the corners
    // (100,0), (100,700), (600,700), (600,0). The mask stores -700 as its 16-bit two's complement.
    for (int dx : {100, 0, 500, 0}) u16(square, dx & 0xFFFF);
    for (int dy : {0, 700, 0, -700}) u16(square, dy & 0xFFFF);
    QByteArray glyf, loca;
    // loca uses the short form: each entry is a glyf offset halved. Glyph 0 gets two zero entries
    // and so is empty. Each square is 34 bytes, so the entry after glyph g is 34·g / 2 = 17·g,
    // ending at 17 × 224 = 3808.
    u16(loca, 0);
    u16(loca, 0);
    for (int g = 1; g < glyphs; ++g) {
        glyf += square;
        u16(loca, glyf.size() / 2);
    }

    QByteArray cmap;
    // A single encoding record whose subtable starts 12 bytes in, after this 4-byte header and the
    // 8-byte record.
    u16(cmap, 0); u16(cmap, 1); u16(cmap, 3); u16(cmap, 1); u32(cmap, 12);
    QByteArray sub;
    const int segments = 2;
    // Format 4 with two segments: length 16 + 8 × 2 = 32 bytes, segCountX2 of 4.
    u16(sub, 4); u16(sub, 16 + 8 * segments); u16(sub, 0); u16(sub, 2 * segments);
    u16(sub, 4); u16(sub, 1); u16(sub, 0);  // searchRange, entrySelector, rangeShift
    u16(sub, last); u16(sub, 0xFFFF); u16(sub, 0);
    u16(sub, first); u16(sub, 0xFFFF);
    // The first segment maps by adding idDelta: 0xF020 + (1 - 0xF020) = 1, and 0xF0FF gives 0xDF +
    // 1 = 224, the last glyph. The closing 0xFFFF segment ends the table, and its delta of 1 takes
    // it to glyph 0 modulo 65536.
    u16(sub, (1 - first) & 0xFFFF); u16(sub, 1);
    u16(sub, 0); u16(sub, 0);
    cmap += sub;

    QByteArray os2;
    u16(os2, 1); u16(os2, 700); u16(os2, 400); u16(os2, 5); u16(os2, 0);
    for (int i = 0; i < 10; ++i) u16(os2, 0);
    u16(os2, 0);
    for (int i = 0; i < 10; ++i) os2.append(char(0));  // panose
    u32(os2, 0); u32(os2, 1u << 28); u32(os2, 0); u32(os2, 0);  // private use area
    os2.append("ZENT");
    u16(os2, 0x40); u16(os2, first); u16(os2, last);
    u16(os2, 800); u16(os2, 0x10000 - 200); u16(os2, 0); u16(os2, 800); u16(os2, 200);
    u32(os2, 0x80000000u); u32(os2, 0);  // code pages: symbol

    QByteArray post;
    u32(post, 0x00030000); u32(post, 0); u16(post, 0x10000 - 100); u16(post, 50);
    for (int i = 0; i < 5; ++i) u32(post, 0);

    QByteArray name;
    // Paired in order with the IDs below: the family, "Regular", the family again and the family
    // with its spaces removed.
    const QString texts[] = {family, QStringLiteral("Regular"), family, QString(family).remove(QLatin1Char(' '))};
    const int ids[] = {1, 2, 4, 6};
    QByteArray strings;
    // Strings begin after the 6-byte header and four 12-byte records: 6 + 48 = 54.
    u16(name, 0); u16(name, 4); u16(name, 6 + 12 * 4);
    for (int i = 0; i < 4; ++i) {
        QByteArray s;
        for (QChar c : texts[i]) u16(s, c.unicode());
        // Length and offset are in bytes. Offsets count from the start of the string storage, so
        // the first string is at 0 and each later one follows the previous.
        u16(name, 3); u16(name, 1); u16(name, 0x409); u16(name, ids[i]); u16(name, s.size()); u16(name, strings.size());
        strings += s;
    }
    name += strings;

    // The tables are listed in ascending tag order for the directory. "OS/2" comes first because
    // capital letters sort before lower case.
    const std::pair<const char*, QByteArray*> tables[] = {
        {"OS/2", &os2}, {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post},
    };
    const int count = int(std::size(tables));
    QByteArray font;
    // The directory header for 10 tables: searchRange 128 is 16 times 8, the largest power of two
    // not above 10. entrySelector 3 is log2 of 8, and rangeShift is 10 × 16 - 128 = 32.
    u32(font, 0x00010000); u16(font, count); u16(font, 128); u16(font, 3); u16(font, count * 16 - 128);
    // Table data begins after the 12-byte header and 16 bytes per entry: 12 + 160 = 172.
    int offset = 12 + 16 * count;
    QByteArray body;
    for (const auto& [tag, data] : tables) {
        // Each table is zero-padded to a four-byte boundary so the next one starts aligned. The
        // entry records the unpadded length, while the checksum and the running offset use the
        // padded bytes.
        QByteArray padded = *data;
        while (padded.size() % 4) padded.append(char(0));
        quint32 sum = 0;
        // Adds the padded table as big-endian 32-bit words; the unsigned sum wraps modulo 2^32.
        for (int i = 0; i < padded.size(); i += 4)
            sum += (quint32(quint8(padded[i])) << 24) | (quint32(quint8(padded[i + 1])) << 16) |
                   (quint32(quint8(padded[i + 2])) << 8) | quint32(quint8(padded[i + 3]));
        font.append(tag, 4);
        u32(font, sum); u32(font, quint32(offset)); u32(font, quint32(data->size()));
        body += padded;
        offset += padded.size();
    }
    return font + body;
}

// The family of that font, installed for this process once.
QString SymbolFamily()
{
    // The static initialiser installs the font once per process. If Qt rejects the data, the
    // family list is empty and an empty string is returned, which the test using it asserts
    // against.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFontFromData(SymbolFontBytes(QStringLiteral("Zent Test Signs")));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.front();
    }();
    return family;
}

// A bold caller's font; the dialog tests check the height afterwards to show GetChar leaves it as
// passed.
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
    // Before GetChar the dialog already holds this face and character 127. The LogFont passed
    // below is default-constructed, and the script expects the list to open on row 0 for it.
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
        // The view's drawing rectangle is the widget inset by 5 pixels on every side; the line
        // above ties the font height to it.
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
        // The grid keeps the caller's byte, 'Z', across the change of script.
        EXPECT_EQ(d.CharGrid()->m_ch, 'Z');
        d.ClickCode(0xC0);  // А
        EXPECT_EQ(d.CharView()->m_ch, 0xC0);
        d.Key(Qt::Key_Down);  // Р
        d.Key(Qt::Key_Right); // С
        // 0xC0 down sixteen is 0xD0, and right one is 0xD1; grid and view both follow.
        EXPECT_EQ(d.CharGrid()->m_ch, 0xD1);
        EXPECT_EQ(d.CharView()->m_ch, 0xD1);
        d.Ok();
    };
    platform::LogFont lf = Described("DejaVu Sans", 0, -17);
    std::uint8_t ch = 'Z';
    ASSERT_TRUE(dlg.GetChar(lf, ch));
    EXPECT_EQ(ch, 0xD1);
    EXPECT_EQ(lf.FaceName(), "DejaVu Sans");
    // The caller passed set 0 but picked Cyrillic, so the LogFont comes back with 204, while the
    // face and height stay as passed.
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
    // 0xE9 + 1 = 0xEA, which is ê in cp1252.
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
    // 0xDF - 1 = 0xDE, which is Ю. Here the wide character goes through the Cyrillic set both in
    // and out.
    ASSERT_TRUE(cyr.GetChar(cf, cw));
    EXPECT_EQ(int(cw), int(u'Ю'));
    EXPECT_EQ(cf.lfCharSet, 204);
}

// An OK straight away gives back the font, character set and character
// that came in: a Cyrillic, a Western and a symbol font, as a byte and as a
// UTF-16 unit. The symbol font's bytes from 0x80 up come back through the
// system's ANSI code page, as the dialog returns them.
TEST(SymbolDialog, AnImmediateOkGivesBackWhatCameIn)
{
    // The last three cases need this font, and its family must report only the symbol set.
    const QString symbolFace = SymbolFamily();
    ASSERT_FALSE(symbolFace.isEmpty());
    const std::vector<int> symbolSets = tessel::CharSetsOfFamily(symbolFace);
    ASSERT_EQ(symbolSets, std::vector<int>{platform::SYMBOL_CHARSET});

    struct Case {
        QString face;
        int charSet;
        char16_t wide;
        int code;  // its byte in the set
        const char* script;
    };
    const Case cases[] = {
        {"DejaVu Sans", platform::RUSSIAN_CHARSET, u'Ж', 0xC6, "Кириллица"},
        {"DejaVu Sans", platform::RUSSIAN_CHARSET, u'№', 0xB9, "Кириллица"},
        {"DejaVu Serif", platform::ANSI_CHARSET, u'Æ', 0xC6, "Западная"},
        {"DejaVu Serif", platform::GREEK_CHARSET, u'Ω', 0xD9, "Греческая"},
        {symbolFace, platform::SYMBOL_CHARSET, u'А', 0xC0, "Символ"},  // U+0410 from 0xC0
        {symbolFace, platform::SYMBOL_CHARSET, u'я', 0xFF, "Символ"},
        {symbolFace, platform::SYMBOL_CHARSET, u'A', 0x41, "Символ"},
    };
    for (const Case& c : cases) {
        const std::string what = c.face.toStdString() + " " + std::to_string(c.charSet) + " " + std::to_string(c.code);
        // Form 0 passes the byte and form 1 the wide character. Both must open on the same code
        // and, after an immediate OK, return their input unchanged.
        for (int form = 0; form < 2; ++form) {
            ScriptedSymbolDlg dlg;
            QString font, script;
            int shown = -1;
            dlg.script = [&](ScriptedSymbolDlg& d) {
                // Captured while the dialog is open. A missing current item leaves an empty face,
                // which fails the check on the font below.
                font = d.FontList()->currentItem() ? d.FontList()->currentItem()->text() : QString();
                script = d.ScriptList()->currentText();
                shown = d.CharView()->m_ch;
                d.Ok();
            };
            platform::LogFont lf;
            lf.SetFaceName(c.face);
            lf.lfCharSet = static_cast<std::uint8_t>(c.charSet);
            lf.lfHeight = -40;
            if (form == 0) {
                std::uint8_t ch = static_cast<std::uint8_t>(c.code);
                ASSERT_TRUE(dlg.GetChar(lf, ch)) << what;
                EXPECT_EQ(int(ch), c.code) << what;
            } else {
                char16_t w = c.wide;
                ASSERT_TRUE(dlg.GetChar(lf, w)) << what;
                EXPECT_EQ(int(w), int(c.wide)) << what;
            }
            EXPECT_EQ(font, c.face) << what;
            EXPECT_EQ(script.toStdString(), c.script) << what;
            EXPECT_EQ(shown, c.code) << what;
            EXPECT_EQ(lf.FaceName(), c.face) << what;
            EXPECT_EQ(int(lf.lfCharSet), c.charSet) << what;
            EXPECT_EQ(lf.lfHeight, -40) << what;
        }
    }

    // The symbol set's own form of a character, U+F000 + code, opens on
    // that code too.
    ScriptedSymbolDlg dlg;
    dlg.script = [](ScriptedSymbolDlg& d) {
        EXPECT_EQ(d.CharGrid()->m_ch, 0xC0);
        d.Ok();
    };
    platform::LogFont lf;
    lf.SetFaceName(symbolFace);
    lf.lfCharSet = platform::SYMBOL_CHARSET;
    // 0xF000 + 0xC0. It opens on 0xC0 and returns U+0410, the same as the plain wide input.
    char16_t w = 0xF0C0;
    ASSERT_TRUE(dlg.GetChar(lf, w));
    EXPECT_EQ(int(w), int(u'А'));
}

TEST(SymbolDialog, CancelLeavesTheCallersValues)
{
    for (int form = 0; form < 2; ++form) {
        ScriptedSymbolDlg dlg;
        dlg.script = [](ScriptedSymbolDlg& d) {
            d.PickScript("Кириллица");
            // A pick is made first so the checks below show Cancel discards it.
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
        // Compares the LogFont byte for byte, so no field may change on Cancel.
        EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0);
    }
}

TEST(SymbolDialog, DoubleClickChoosesAndUnknownScriptsTakeSetZero)
{
    ScriptedSymbolDlg dlg;
    dlg.script = [](ScriptedSymbolDlg& d) {
        d.PickScript("Греческая");
        // 0xC1 in the Greek set is Α, per the earlier table. No OK is pressed, so the true result
        // comes from the double click alone ending the dialog.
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
        // Called directly because the added item did not come through the dialog. Afterwards the
        // script map holds the new name with set 0, and the grid takes that set.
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
    // Cells 40 wide and 30 high give 30 - 4 = 26, the most the height allows. A cell only 10 wide
    // must shrink the font below that.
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
        // cw - 4 is 6 for a 10-pixel cell; the check allows one pixel over that.
        EXPECT_LE(m.horizontalAdvance(QChar(u'Ж')), 6 + 1);
    }
    // A 4-pixel cell leaves no width, and the height goes all the way down to 0.
    EXPECT_EQ(grid.FittedFontHeight(4, 30), 0);  // nothing fits: down to 0
}

} // namespace
