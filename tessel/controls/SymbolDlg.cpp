/*
 * The symbol picker: a resizable dialog built from the registered template, where a font list and
 * a script drop-down choose a font and character set, a 16-by-16 grid (CSharSetStatic) draws that
 * set's 256 byte codes, and a large view (CCharStatic) shows the selected one. The grid posts
 * WM_CHARSEL with its code on every selection and WM_DBLSEL on a double click; the dialog's
 * event() turns these into OnCharSel, which copies the grid's font and code into the view, and
 * OnDblSel, which acts as OK. OnBnClickedOK reads the result from the view and converts the byte
 * to UTF-16 through the set's code page, the reverse of what the wide GetChar does on entry.
 * GetChar must set m_lf and m_char before the modal run, since OnInitDialog seeds the view and
 * grid from them. Character-set detection and raw fonts are cached per family for the process's
 * life.
 */
#include "tessel/controls/SymbolDlg.h"

#include "platform/charsets.h"
#include "tessel/support/Locks.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

using tessel::CtlKind;

namespace {

// Positions are in dialog units: id, kind, text, x, y, width, height and optional styles. The two
// statics IDC_CHARGRID and IDC_CHARVIEW only give geometry and tab place; the constructor swaps
// them for the drawing widgets.
const tessel::ControlTemplate kSymbolControls[] = {
    {CProResize::IDOK, CtlKind::DefPushButton, "OK", 7, 322, 50, 14},
    {CProResize::IDCANCEL, CtlKind::PushButton, "Cancel", 444, 322, 50, 14},
    {CSymbolDlg::IDC_FONTS, CtlKind::ListBox, "", 7, 138, 143, 179, tessel::CTL_SORTED},
    {CSymbolDlg::IDC_CHARGRID, CtlKind::Static, "", 158, 7, 336, 311},
    {CSymbolDlg::IDC_CHARVIEW, CtlKind::Static, "", 7, 7, 143, 94},
    {CSymbolDlg::IDC_FONTNAME, CtlKind::Edit, "", 7, 105, 143, 16, tessel::CTL_AUTOHSCROLL},
    // Scripts are listed in the order the font reports them.
    {CSymbolDlg::IDC_SCRIPT, CtlKind::DropDownList, "", 7, 123, 143, 113},
};
const tessel::DialogTemplate kSymbolTemplate{CSymbolDlg::IDD, "Выбор символа", 501, 343, "MS Shell Dlg", 8,
                                             tessel::DLG_RESIZABLE | tessel::DLG_SYSMENU, kSymbolControls};
// A namespace-scope object, so the template is registered during static initialization, before any
// dialog is constructed.
const tessel::DialogTemplateRegistrar kSymbolRegistered(kSymbolTemplate);

// The dialog's icon: a large letter in a frame, drawn here.
QIcon SymbolIcon()
{
    QIcon icon;
    // Two sizes: the pen is size/16 wide (1 px at 16, 2 px at 32), corners round by size/8 (2 and
    // 4 px), and the letter is size*3/4 pixels high (12 and 24).
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 128), size / 16.0));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), size / 8.0, size / 8.0);
        QFont f;
        f.setPixelSize(size * 3 / 4);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(128, 0, 0));
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(0x416)));  // Ж
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Each family's font, as the font file has it (no fallback to other fonts).
const QRawFont& RawFontOf(const QString& family)
{
    // One QRawFont per family, never evicted. NoFontMerging keeps Qt from substituting glyphs from
    // other fonts, so supportsCharacter reports only the family's own coverage.
    static std::map<QString, QRawFont> cache;
    auto it = cache.find(family);
    if (it == cache.end()) {
        QFont f(family);
        f.setPixelSize(32);
        f.setStyleStrategy(QFont::NoFontMerging);
        it = cache.emplace(family, QRawFont::fromFont(f)).first;
    }
    return it->second;
}

// True only for a valid font holding every unit of the zero-terminated text; an empty text gives
// true for any valid font.
bool Covers(const QRawFont& raw, const char16_t* text)
{
    if (!raw.isValid()) return false;
    for (const char16_t* c = text; *c; ++c)
        if (!raw.supportsCharacter(QChar(*c))) return false;
    return true;
}

// The width is zeroed so the conversion derives it from the height alone; NoFontMerging keeps
// characters the font lacks from being drawn with another font.
QFont GridFont(const platform::LogFont& lf, int height, const QPaintDevice* device)
{
    platform::LogFont sized = lf;
    sized.lfHeight = height;
    sized.lfWidth = 0;
    QFont f = platform::FontFromLogFont(sized, device);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoFontMerging));
    return f;
}

} // namespace

namespace tessel {

// Moves within the 16x16 grid modulo 256: Left adds 255 (that is, -1), Up adds 240 (-16). Code 0
// with Left gives 255, code 5 with Up gives 245, and Right from 15 gives 16, the next row's start.
// Any other key gives -1, which keyPressEvent passes on.
int MoveCharCode(int code, int key)
{
    int add = 0;
    switch (key) {
    case Qt::Key_Left: add = 255; break;
    case Qt::Key_Up: add = 240; break;
    case Qt::Key_Right: add = 1; break;
    case Qt::Key_Down: add = 16; break;
    default: return -1;
    }
    return (code + add) % 256;
}

// Cell q sits at column q%16, row q/16, starting one pixel inside the cell so the grid line stays
// out. With a grid 336 wide at x 0 (cw 21), q 17 gives left 22 and right 42.
Rect CharCellRect(const QRect& grid, int q)
{
    const int cw = grid.width() / 16, ch = grid.height() / 16;
    const int col = q % 16, row = q / 16;
    return Rect{grid.left() + col * cw + 1, grid.top() + row * ch + 1, grid.left() + (col + 1) * cw,
                grid.top() + (row + 1) * ch};
}

int CharCodeAt(const QRect& grid, const QPoint& p)
{
    // At least one pixel per cell avoids dividing by zero on grids narrower than 16 pixels;
    // clamping maps points outside the grid to the nearest edge cell. For a 336x311 grid at the
    // origin (21x19 cells), point (50,40) gives column 2, row 2, code 34.
    const int cw = std::max(1, grid.width() / 16), ch = std::max(1, grid.height() / 16);
    const int x = std::max(0, p.x() - grid.left()), y = std::max(0, p.y() - grid.top());
    return std::min(x / cw, 15) + 16 * std::min(y / ch, 15);
}

const std::vector<CharSetInfo>& KnownCharSets()
{
    // This order is both the drop-down's script order and the test order in CharSetsOfFamily; the
    // symbol set must stay last, since its test relies on no earlier set having matched.
    static const std::vector<CharSetInfo> sets = {
        {platform::ANSI_CHARSET, "Западная"},
        {platform::EASTEUROPE_CHARSET, "Центральноевропейская"},
        {platform::RUSSIAN_CHARSET, "Кириллица"},
        {platform::GREEK_CHARSET, "Греческая"},
        {platform::TURKISH_CHARSET, "Турецкая"},
        {platform::HEBREW_CHARSET, "Иврит"},
        {platform::ARABIC_CHARSET, "Арабская"},
        {platform::BALTIC_CHARSET, "Балтийская"},
        {platform::VIETNAMESE_CHARSET, "Вьетнамская"},
        {platform::THAI_CHARSET, "Тайская"},
        {platform::SYMBOL_CHARSET, "Символ"},
    };
    return sets;
}

std::vector<int> CharSetsOfFamily(const QString& family)
{
    static std::map<QString, std::vector<int>> cache;
    // Returns a copy of the cached list, so callers may not change the cache.
    if (auto it = cache.find(family); it != cache.end()) return it->second;
    const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(family);
    auto has = [&ws](QFontDatabase::WritingSystem w) { return ws.contains(w); };
    const QRawFont& raw = RawFontOf(family);
    const bool latin = has(QFontDatabase::Latin);
    std::vector<int> sets;
    for (const CharSetInfo& info : KnownCharSets()) {
        bool ok = false;
        switch (info.charSet) {
        case platform::ANSI_CHARSET: ok = latin; break;
        // The Latin-based sets need Latin plus letters particular to those languages, checked
        // against the font file itself.
        case platform::EASTEUROPE_CHARSET: ok = latin && Covers(raw, u"ŐőŰűŘřĽľĹĺŤťŇň"); break;
        case platform::RUSSIAN_CHARSET: ok = has(QFontDatabase::Cyrillic); break;
        case platform::GREEK_CHARSET: ok = has(QFontDatabase::Greek); break;
        case platform::TURKISH_CHARSET: ok = latin && Covers(raw, u"ĞğİıŞş"); break;
        case platform::HEBREW_CHARSET: ok = has(QFontDatabase::Hebrew); break;
        case platform::ARABIC_CHARSET: ok = has(QFontDatabase::Arabic); break;
        case platform::BALTIC_CHARSET: ok = latin && Covers(raw, u"ĖėĮįŲųĀāĒēĪīŪū"); break;
        case platform::VIETNAMESE_CHARSET: ok = has(QFontDatabase::Vietnamese); break;
        case platform::THAI_CHARSET: ok = has(QFontDatabase::Thai); break;
        case platform::SYMBOL_CHARSET:
            // A family counts as symbol either by declaring it or, when no other set matched, by
            // having a glyph at U+F041, in the U+F000 + code range that CharOfCode also tries.
            ok = has(QFontDatabase::Symbol) || (sets.empty() && raw.isValid() && raw.supportsCharacter(QChar(0xF041)));
            break;
        }
        if (ok) sets.push_back(info.charSet);
    }
    cache.emplace(family, sets);
    return sets;
}

int CodePageForCharSet(int charSet)
{
    // The symbol set, and any set without its own code page, fall back to the system ANSI code
    // page.
    const int cp = charSet == platform::SYMBOL_CHARSET ? 0 : platform::CodePageOfCharSet(charSet);
    return cp != 0 ? cp : platform::kSystemAnsiCodePage;
}

char16_t CharOfCode(const platform::LogFont& font, int code)
{
    // Only the low byte counts. For a symbol font the private-use U+F000 + code wins when the font
    // has it (0x41 gives U+F041), else the byte itself; other sets read the code page table, whose
    // undefined entries are 0.
    code &= 0xFF;
    if (font.lfCharSet == platform::SYMBOL_CHARSET) {
        const QRawFont& raw = RawFontOf(font.FaceName());
        const char16_t pua = static_cast<char16_t>(0xF000 + code);
        if (raw.isValid() && raw.supportsCharacter(QChar(pua))) return pua;
        return static_cast<char16_t>(code);
    }
    return platform::CodePageTable(CodePageForCharSet(font.lfCharSet))[code];
}

} // namespace tessel

namespace {

// Control characters are not drawn.
QString Printable(char16_t c)
{
    // C0 controls, DEL and the C1 range 0x80 to 0x9F give an empty string, so undefined table
    // entries, which are 0, draw nothing.
    if (c == 0 || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return QString();
    return QString(QChar(c));
}

} // namespace

// ------------------------------------------------------------ character view

CCharStatic::CCharStatic(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills its whole rectangle white, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CCharStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // m_lf's height is the draw rectangle's height, set by OnInitDialog and OnCharSel, so the
    // character fills the view.
    QFont f = platform::FontFromLogFont(m_lf, this);
    f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::NoFontMerging));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(m_drawRect, Qt::AlignHCenter | Qt::AlignVCenter, Printable(tessel::CharOfCode(m_lf, m_ch)));
}

// ------------------------------------------------------------- the grid

CSharSetStatic::CSharSetStatic(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Clicks give the grid focus so arrow keys reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
}

int CSharSetStatic::FittedFontHeight(int cw, int ch) const
{
    // Starts at the cell height less the 2-pixel inset paintEvent leaves on each side, finds the
    // widest printable code at that height, then shrinks one pixel at a time until it fits the
    // cell width less 4 or the height reaches 0. A 21x19 cell starts at 15; a widest advance of 20
    // is over 17, so 14 is tried next. Only that one code is re-measured.
    int height = ch - 4;
    auto widthOf = [this](const QFontMetrics& m, int code) {
        const QString s = Printable(tessel::CharOfCode(m_lf, code));
        return s.isEmpty() ? 0 : m.horizontalAdvance(s);
    };
    QFontMetrics m(GridFont(m_lf, height, this), this);
    // Starting below zero makes code 0 the first candidate even when every width is 0.
    int widest = 0, widestWidth = -1;
    for (int code = 0; code < 256; ++code) {
        const int w = widthOf(m, code);
        if (w > widestWidth) {
            widest = code;
            widestWidth = w;
        }
    }
    while (widestWidth > cw - 4 && height > 0) {
        --height;
        widestWidth = widthOf(QFontMetrics(GridFont(m_lf, height, this), this), widest);
    }
    return height;
}

void CSharSetStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_gridRect = rect();
    const QRect g = m_gridRect;
    p.fillRect(g, Qt::white);
    const int cw = g.width() / 16, ch = g.height() / 16;
    const int left = g.left(), top = g.top(), right = g.left() + g.width(), bottom = g.top() + g.height();

    p.setFont(GridFont(m_lf, FittedFontHeight(cw, ch), this));
    p.setBackground(Qt::white);
    const QColor face = palette().color(QPalette::Button);
    // Each row also draws the column line at r*cw and the row line at r*ch; the closing right and
    // bottom lines follow at the widget's edge.
    for (int r = 0; r < 16; ++r) {
        for (int k = 0; k < 16; ++k) {
            const QRect cell = QRect(left + k * cw, top + r * ch, cw, ch).adjusted(2, 2, -2, -2);
            p.setPen(Qt::black);
            p.drawText(cell, Qt::AlignHCenter | Qt::AlignVCenter, Printable(tessel::CharOfCode(m_lf, r * 16 + k)));
        }
        p.setPen(QPen(face, 1));
        p.drawLine(left + r * cw, top, left + r * cw, bottom);
        p.drawLine(left, top + r * ch, right, top + r * ch);
    }
    // The selected cell, inverted.
    const tessel::Rect sel = tessel::CharCellRect(g, m_ch);
    // XOR with white flips every bit, turning the white cell black and black glyph pixels white;
    // it must come after the glyphs and lines it inverts. The normal mode is restored before the
    // closing lines.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(sel.left, sel.top, sel.Width(), sel.Height()), Qt::white);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(face, 1));
    p.drawLine(left, bottom - 1, right - 1, bottom - 1);
    p.drawLine(right - 1, bottom - 1, right - 1, top);
}

void CSharSetStatic::SelectCode(int code)
{
    // The code is posted rather than handled at once, so the view follows after this event
    // returns.
    m_ch = static_cast<std::uint8_t>(code & 0xFF);
    update();
    PostToParent(new CharSelEvent(WM_CHARSEL, m_ch));
}

void CSharSetStatic::PostToParent(QEvent* event)
{
    // postEvent takes ownership of the event; with no parent it is deleted here.
    if (QWidget* p = parentWidget())
        QCoreApplication::postEvent(p, event);
    else
        delete event;
}

void CSharSetStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    SelectCode(tessel::CharCodeAt(rect(), event->position().toPoint()));
}

void CSharSetStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The press before the double click has already selected the cell, so the view holds the code
    // OK takes.
    PostToParent(new CharSelEvent(WM_DBLSEL));
}

void CSharSetStatic::keyPressEvent(QKeyEvent* event)
{
    const int code = tessel::MoveCharCode(m_ch, event->key());
    // Only an arrow with no modifier besides the keypad one moves the selection; Shift or Ctrl
    // arrows and all other keys go to the base class.
    if (code < 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    SelectCode(code);
    event->accept();
}

// ------------------------------------------------------------- the dialog

namespace {

template <class T>
T* ReplaceStatic(CProResize* dlg, int id)
{
    // The new widget takes the placeholder's geometry and follows it in tab order; deleting the
    // placeholder then leaves the new widget in its place. The old id is cleared first so only the
    // new widget carries it. Without a placeholder the widget keeps its default geometry.
    QWidget* old = dlg->Control(id);
    auto* w = new T(dlg);
    if (old) {
        w->setGeometry(old->geometry());
        QWidget::setTabOrder(old, w);
        tessel::SetControlId(old, 0);
        delete old;
    }
    tessel::SetControlId(w, id);
    w->show();
    return w;
}

} // namespace

CSymbolDlg::CSymbolDlg(QWidget* parent) : CProResize(IDD, parent, true, true)
{
    m_lf.SetFaceName(QStringLiteral("@Arial Unicode MS"));
    {
        GUICResourceSwitcher resources(kTesselResourceModule);
        m_icon = SymbolIcon();
    }
    m_scripts = Control<QComboBox>(IDC_SCRIPT);
    m_fonts = Control<QListWidget>(IDC_FONTS);
    m_charView = ReplaceStatic<CCharStatic>(this, IDC_CHARVIEW);
    m_charGrid = ReplaceStatic<CSharSetStatic>(this, IDC_CHARGRID);
    // activated fires only on a user's choice, so code that sets the script index calls
    // OnSelScript itself.
    if (m_fonts) connect(m_fonts, &QListWidget::currentRowChanged, this, [this] { OnFontSelChange(); });
    if (m_scripts) connect(m_scripts, &QComboBox::activated, this, [this] { OnSelScript(); });
    // A font name typed into the field finds its font in the list: the
    // first whose name starts with the text, case aside.
    if (auto* name = Control<QLineEdit>(IDC_FONTNAME))
        connect(name, &QLineEdit::textEdited, this, [this, name](const QString& text) {
            if (!m_fonts || text.trimmed().isEmpty()) return;
            for (int i = 0; i < m_fonts->count(); ++i) {
                if (!m_fonts->item(i)->text().startsWith(text.trimmed(), Qt::CaseInsensitive)) continue;
                if (i != m_fonts->currentRow()) {
                    // setCurrentRow runs OnFontSelChange, which replaces the field's text with the
                    // full name, so the cursor is saved first. Typing Ari gives Arial:
                    // setSelection(5, -2) selects al.
                    const int cursor = name->cursorPosition();
                    m_fonts->setCurrentRow(i);  // OnFontSelChange shows the whole name
                    m_fonts->scrollToItem(m_fonts->item(i));
                    // The typing goes on where it was: the rest of the name
                    // stays selected after the cursor.
                    name->setSelection(name->text().size(), cursor - name->text().size());
                }
                // The first prefix match ends the search, whether or not it was already current.
                return;
            }
        });
}

CSymbolDlg::~CSymbolDlg() = default;

int CSymbolDlg::DoModal()
{
    GUICResourceSwitcher resources(kTesselResourceModule);
    return exec();
}

// On Cancel font and ch stay as they came in. On OK the font and byte come from the view, with the
// caller's height kept.
bool CSymbolDlg::GetChar(platform::LogFont& font, std::uint8_t& ch)
{
    m_char = ch;
    m_lf = font;
    if (DoModal() != IDOK) return false;
    const std::int32_t height = font.lfHeight;
    font = m_charView->m_lf;
    font.lfHeight = height;
    ch = m_charView->m_ch;
    return true;
}

bool CSymbolDlg::GetChar(platform::LogFont& font, char16_t& ch)
{
    m_lf = font;
    // The byte the unit stands for in the code page OK converts with (for
    // the symbol set the system's ANSI code page), so that a character the
    // dialog returned comes back in as the same byte. A byte that code page
    // leaves undefined came back as itself; the symbol set's characters may
    // also arrive as the font's own U+F000 + code.
    std::uint8_t byte = '?';
    const bool symbol = font.lfCharSet == platform::SYMBOL_CHARSET;
    // A symbol-set unit U+F041 gives byte 0x41 directly.
    if (symbol && ch >= 0xF000 && ch <= 0xF0FF) {
        byte = static_cast<std::uint8_t>(ch - 0xF000);
    } else if (!platform::UnicodeToCodePageByte(tessel::CodePageForCharSet(font.lfCharSet), ch, byte)) {
        const int cp = tessel::CodePageForCharSet(font.lfCharSet);
        // Only units below 0x100 can stand for themselves, and outside the symbol set only where
        // the table has no character, the same rule OnBnClickedOK applies in reverse.
        if (ch < 0x100 && (symbol || platform::CodePageTable(cp)[ch] == 0))
            byte = static_cast<std::uint8_t>(ch);
        else
            byte = '?';
    }
    m_char = byte;
    if (DoModal() != IDOK) return false;
    // m_lf is the view's font with the caller's height, as OnBnClickedOK left it.
    font = m_lf;
    ch = m_wchar;
    return true;
}

bool CSymbolDlg::OnInitDialog()
{
    CProResize::OnInitDialog();
    setWindowIcon(m_icon);
    // The button takes the chosen character: «OK», not the keyboard's «Ввод».
    if (auto* ok = Control<QPushButton>(IDOK)) ok->setText(QStringLiteral("OK"));

    // The grid grows both ways, the font list grows downward, OK moves down and Cancel follows the
    // bottom-right corner.
    AddArea(IDC_CHARGRID, CR_GROW_DOWN | CR_GROW_RIGHT | CR_SIZE_X | CR_SIZE_Y);
    AddArea(IDC_FONTS, CR_GROW_DOWN | CR_SIZE_Y);
    AddArea(IDOK, CR_MOVE_Y);
    AddArea(IDCANCEL, CR_MOVE_X | CR_MOVE_Y);
    // Layout must be final before the view's draw rectangle is read below.
    Recalculate();

    // A 5-pixel margin; the view's font height equals the rectangle's height.
    m_charView->m_drawRect = m_charView->rect().adjusted(5, 5, -5, -5);
    m_charView->m_lf = m_lf;
    m_charView->m_lf.lfHeight = m_charView->m_drawRect.height();
    m_charView->m_lf.lfWidth = 0;
    m_charView->m_ch = m_char;
    m_charView->update();

    // The grid takes the caller's character before it tells the view, so
    // that the view shows it even where no script can be selected below.
    m_charGrid->m_lf = m_lf;
    // The grid is drawn upright whatever the caller's font.
    m_charGrid->m_lf.lfItalic = 0;
    m_charGrid->m_ch = m_char;
    // Posted: OnCharSel runs after this method returns, with the grid's font as OnSelScript will
    // have set it by then.
    QCoreApplication::postEvent(this, new CharSelEvent(WM_CHARSEL, m_charGrid->m_ch));
    m_charGrid->update();

    // The script map must be filled before OnSelScript, which looks up set numbers by script name.
    CharSetsInit();
    SetFontsList();

    bool callersFace = false;
    if (m_fonts && m_fonts->count() > 0) {
        const QString face = m_lf.FaceName();
        int row = -1;
        // An exact name is preferred, then the first name starting with the face; with none, row 0
        // is selected and callersFace stays false.
        for (int i = 0; i < m_fonts->count() && row < 0; ++i)
            if (m_fonts->item(i)->text() == face) row = i;
        for (int i = 0; i < m_fonts->count() && row < 0; ++i)
            if (m_fonts->item(i)->text().startsWith(face)) row = i;
        callersFace = row >= 0 && !face.isEmpty();
        // Signals are blocked so OnFontSelChange runs exactly once, just below.
        const QSignalBlocker block(m_fonts);
        m_fonts->setCurrentRow(std::max(row, 0));
    }
    OnFontSelChange();
    // On the caller's font the caller's character set too, where the font
    // has it: an OK without a change gives back what came in. The first
    // script stays for a face that is not installed.
    if (callersFace && m_scripts) {
        for (const tessel::CharSetInfo& info : tessel::KnownCharSets()) {
            if (info.charSet != m_lf.lfCharSet) continue;
            const int index = m_scripts->findText(QString::fromUtf8(info.name));
            // OnFontSelChange already chose index 0, so only a later script needs choosing;
            // OnSelScript is called because setCurrentIndex does not emit activated.
            if (index > 0) {
                m_scripts->setCurrentIndex(index);
                OnSelScript();
            }
        }
    }
    SetDlgItemText(IDC_FONTNAME, m_fontName);
    return true;
}

void CSymbolDlg::CharSetsInit()
{
    // Maps each script name to its set over every scalable family; repeated names write the same
    // value. The scan fills the per-family cache SetFontsList reuses.
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family)) continue;
        for (int set : tessel::CharSetsOfFamily(family))
            for (const tessel::CharSetInfo& info : tessel::KnownCharSets())
                if (info.charSet == set) m_scriptMap[QString::fromUtf8(info.name)] = static_cast<std::uint8_t>(set);
    }
}

void CSymbolDlg::SetFontsList()
{
    if (!m_fonts) return;
    // Blocked so adding rows triggers no OnFontSelChange; only scalable families with at least one
    // known set are listed, each once.
    const QSignalBlocker block(m_fonts);
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isSmoothlyScalable(family) || tessel::CharSetsOfFamily(family).empty()) continue;
        if (!m_fonts->findItems(family, Qt::MatchExactly).isEmpty()) continue;
        m_fonts->addItem(family);
    }
}

void CSymbolDlg::OnFontSelChange()
{
    // Does nothing without both controls and a current row.
    if (!m_fonts || !m_scripts || !m_fonts->currentItem() || m_fonts->currentRow() < 0) return;
    m_fontName = m_fonts->currentItem()->text();
    m_scripts->clear();
    platform::LogFont probe;
    probe.SetFaceName(m_fontName);
    // The family is read back through LogFont, the same face string OnSelScript looks up.
    for (int set : tessel::CharSetsOfFamily(probe.FaceName()))
        for (const tessel::CharSetInfo& info : tessel::KnownCharSets())
            if (info.charSet == set && m_scripts->findText(QString::fromUtf8(info.name)) < 0)
                m_scripts->addItem(QString::fromUtf8(info.name));
    SetDlgItemText(IDC_FONTNAME, m_fontName);
    // Chooses the first script and shows it; an empty list leaves index -1 and OnSelScript finds
    // set 0.
    m_scripts->setCurrentIndex(m_scripts->count() > 0 ? 0 : -1);
    OnSelScript();
}

void CSymbolDlg::OnSelScript()
{
    if (!m_scripts) return;
    platform::LogFont lf;
    lf.SetFaceName(m_fontName);
    lf.lfCharSet = m_scriptMap[m_scripts->currentText()];  // an unknown name enters with set 0
    lf.lfItalic = 0;
    // The fonts that match: the family with that character set.
    const QString face = lf.FaceName();
    // For a family not installed, or one lacking the set, the grid keeps its previous font.
    if (!QFontDatabase::hasFamily(face)) return;
    const std::vector<int> sets = tessel::CharSetsOfFamily(face);
    if (std::find(sets.begin(), sets.end(), int(lf.lfCharSet)) == sets.end()) return;
    lf.lfWeight = 400;
    m_charGrid->m_lf = lf;
    m_charGrid->m_lf.lfItalic = 0;
    // Reposts the current code so the view takes the new font too.
    QCoreApplication::postEvent(this, new CharSelEvent(WM_CHARSEL, m_charGrid->m_ch));
    m_charGrid->update();
}

int CSymbolDlg::OnCharSel(int code)
{
    // The view takes the grid's font but keeps its own height.
    m_charView->m_lf = m_charGrid->m_lf;
    m_charView->m_lf.lfHeight = m_charView->m_drawRect.height();
    m_charView->m_lf.lfWidth = 0;
    m_charView->m_ch = static_cast<std::uint8_t>(code & 0xFF);
    m_charView->update();
    return 1;
}

int CSymbolDlg::OnDblSel()
{
    OnBnClickedOK();
    return 1;
}

void CSymbolDlg::OnBnClickedOK()
{
    // The caller's height survives; the rest of the font comes from the view.
    const std::int32_t height = m_lf.lfHeight;
    m_lf = m_charView->m_lf;
    m_char = m_charView->m_ch;
    const int cp = tessel::CodePageForCharSet(m_lf.lfCharSet);
    // The symbol set reads the system ANSI table here, matching the wide GetChar's reverse path.
    const char16_t wide = platform::CodePageTable(cp)[m_char];
    // A byte the code page leaves undefined comes back as itself.
    m_wchar = (wide != 0 || m_char == 0) ? wide : static_cast<char16_t>(m_char);
    m_lf.lfHeight = height;
    EndDialog(IDOK);
}

bool CSymbolDlg::event(QEvent* event)
{
    // The posted WM_CHARSEL and WM_DBLSEL values serve as event types and are consumed here; all
    // other events go to the base class.
    if (event->type() == static_cast<QEvent::Type>(WM_CHARSEL)) {
        OnCharSel(static_cast<CharSelEvent*>(event)->Code());
        return true;
    }
    if (event->type() == static_cast<QEvent::Type>(WM_DBLSEL)) {
        OnDblSel();
        return true;
    }
    return CProResize::event(event);
}
