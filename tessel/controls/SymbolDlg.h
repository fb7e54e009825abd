#pragma once
// The character picker ("Выбор символа"): the user picks one character of one
// font from a 16 x 16 grid of the 256 codes of a character set, with an
// enlarged view of the chosen one. A caller hands in a font description and
// a character and gets back the chosen font and character, as a byte of the
// set's Windows code page or as a UTF-16 unit.
//
//   CSymbolDlg dlg(this);
//   platform::LogFont font = ...;
//   unsigned char code = 'A';
//   if (dlg.GetChar(font, code)) ...   // font and code are the user's choice
//
// The grid tells its dialog of a selection with posted events whose type is
// the message number: WM_CHARSEL (the code in CharSelEvent) and WM_DBLSEL.
#include "platform/logfont.h"
#include "tessel/layout/ProResize.h"

#include <QEvent>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;

constexpr int WM_CHARSEL = 1024 + 667;  // 1691
constexpr int WM_DBLSEL = 1024 + 668;   // 1692

// The posted selection of a code (WM_CHARSEL) or the double click (WM_DBLSEL).
class CharSelEvent : public QEvent {
public:
    explicit CharSelEvent(int message, int code = 0) : QEvent(static_cast<QEvent::Type>(message)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

namespace tessel {

// The code after an arrow key: Left +255, Up +240, Right +1, Down +16, all
// modulo 256; -1 for any other key.
int MoveCharCode(int code, int key);
// The cell of code q in a grid of 16 x 16 cells over `grid`:
// (left + (q mod 16) * cw + 1, top + (q div 16) * ch + 1) to
// (left + (q mod 16 + 1) * cw, top + (q div 16 + 1) * ch), right and bottom
// exclusive, with cw = width / 16 and ch = height / 16.
Rect CharCellRect(const QRect& grid, int code);
// The code under a point of the grid (cells clamped to the last row and
// column).
int CharCodeAt(const QRect& grid, const QPoint& p);

// A character set of the picker: its number and its Russian name.
struct CharSetInfo {
    int charSet;
    const char* name;  // UTF-8
};
// Every character set the picker knows, in the order fonts report them.
const std::vector<CharSetInfo>& KnownCharSets();
// The character sets a font family offers, in that order.
std::vector<int> CharSetsOfFamily(const QString& family);
// The character a code of a set stands for in a font: the byte in the set's
// Windows code page; in the symbol set U+F000 + code where the font has it,
// else the code itself. 0 for a code without a character.
char16_t CharOfCode(const platform::LogFont& font, int code);
// The code page used for the byte of a set: the set's own, else the system's
// ANSI code page.
int CodePageForCharSet(int charSet);

} // namespace tessel

// The enlarged view of the chosen character.
class CCharStatic : public QWidget {
    Q_OBJECT
public:
    explicit CCharStatic(QWidget* parent = nullptr);
    platform::LogFont m_lf{};
    std::uint8_t m_ch = 32;
    QRect m_drawRect;  // the client area inset by 5, fixed when the dialog starts

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 16 x 16 grid of the codes of one character set.
class CSharSetStatic : public QWidget {
    Q_OBJECT
public:
    explicit CSharSetStatic(QWidget* parent = nullptr);
    platform::LogFont m_lf{};
    std::uint8_t m_ch = 0;
    QRect m_gridRect;  // the client area, taken at every painting

    // The height the grid's font gets for cells of this size: ch - 4, less
    // while the widest character is wider than cw - 4 (not below 0).
    int FittedFontHeight(int cw, int ch) const;
    // Selects a code (repaints the old and the new cell) and posts WM_CHARSEL.
    void SelectCode(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PostToParent(QEvent* event);
};

class CSymbolDlg : public CProResize {
    Q_OBJECT
public:
    enum : int {
        IDD = 1002, IDI_ICON = 1003, IDC_FONTNAME = 1004, IDC_SCRIPT = 1005, IDC_FONTS = 1006,
        IDC_CHARVIEW = 1007, IDC_CHARGRID = 1008,
    };

    explicit CSymbolDlg(QWidget* parent = nullptr);
    ~CSymbolDlg() override;

    // The modal loop, with the library's resources current.
    virtual int DoModal();

    // Picks a character as a byte. On OK: font takes the chosen font (its
    // height kept), ch the chosen code; true. Otherwise both stay; false.
    bool GetChar(platform::LogFont& font, std::uint8_t& ch);
    // Picks a character as a UTF-16 unit (converted to and from the byte with
    // the code page of the font's character set).
    bool GetChar(platform::LogFont& font, char16_t& ch);

    // State, for hosts and tests.
    const platform::LogFont& GetLogFont() const { return m_lf; }
    std::uint8_t GetCharacter() const { return m_char; }
    char16_t GetWideCharacter() const { return m_wchar; }
    const QString& GetFontName() const { return m_fontName; }
    const std::map<QString, std::uint8_t>& GetScriptMap() const { return m_scriptMap; }
    QListWidget* FontList() const { return m_fonts; }
    QComboBox* ScriptList() const { return m_scripts; }
    CCharStatic* CharView() const { return m_charView; }
    CSharSetStatic* CharGrid() const { return m_charGrid; }

protected:
    bool OnInitDialog() override;
    bool event(QEvent* event) override;

    void OnFontSelChange();
    void OnSelScript();
    int OnCharSel(int code);
    int OnDblSel();
    void OnBnClickedOK();
    void CharSetsInit();
    void SetFontsList();
    void OnOK() override { OnBnClickedOK(); }

private:
    QIcon m_icon;
    QComboBox* m_scripts = nullptr;
    QListWidget* m_fonts = nullptr;
    QString m_fontName;
    platform::LogFont m_lf{};
    std::uint8_t m_char = 127;
    char16_t m_wchar = 0;
    std::map<QString, std::uint8_t> m_scriptMap;
    CCharStatic* m_charView = nullptr;
    CSharSetStatic* m_charGrid = nullptr;
};
