#pragma once
// Resizable property sheets and their pages.
//
// GUICPropertySheet is a dialog with a tab control (identifier 12320) and
// the standard buttons OK (1), Cancel (2), Apply (12321) and, when asked for,
// Help (9). The user may resize it: the tab control stretches, the buttons
// keep to the lower right corner with even spacing, the active page is fitted
// into the tab control after every size change, and the placement is
// remembered like that of every resizable dialog (section "Окна диалогов").
//
// GUICPropertyPage is a page made from a dialog template (style DLG_CHILD |
// DLG_RESIZABLE) that lays out its own controls with the engine, and offers
// handlers for the Insert, Delete and F2 ... F10 keys pressed anywhere on it.
//
//   GUICPropertySheet sheet("Свойства слоя", parent);
//   sheet.AddPage(new LayerPage);        // a GUICPropertyPage subclass
//   sheet.AddPage(new SymbolsPage);
//   if (sheet.DoModal() == GUICPropertySheet::IDOK) ...
#include "tessel/layout/ProResize.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QPushButton;
class QTabWidget;
class GUICPropertySheet;

namespace tessel {

// Left edges of the standard buttons of a sheet: `count` buttons of width
// `widest` in a row ending at the right edge of the tab control `tab`, the
// first one rightmost, each next one step further left. The gap between
// buttons is at most 5 pixels; when they do not fit they overlap evenly.
struct SheetButtonRow {
    int step = 0;
    std::vector<int> lefts;
};
SheetButtonRow LayOutSheetButtons(const Rect& tab, int widest, int count);

// The profile key of a sheet from its pages' keys, in page order: key =
// page ^ (key * 2) from 0; a non-zero result with bit 0x40000000 set, else
// 0xF0F0.
std::uint32_t SheetProfileKey(const std::vector<std::uint32_t>& pageKeys);

} // namespace tessel

class GUICPropertyPage : public QWidget, public CProResizeBase {
    Q_OBJECT
public:
    GUICPropertyPage();
    // From the template registered under `templateId`; the caption is the
    // tab's text (the template's caption when empty).
    explicit GUICPropertyPage(int templateId, const QString& caption = QString());
    explicit GUICPropertyPage(const tessel::DialogTemplate& tmpl, const QString& caption = QString());
    ~GUICPropertyPage() override;

    QWidget* Control(int id) const { return tessel::FindControl(this, id); }
    template <class T>
    T* Control(int id) const
    {
        return tessel::FindControl<T>(this, id);
    }
    int GetTemplateId() const { return templateId_; }
    bool IsInitialized() const { return initialized_; }
    // Runs OnInitDialog() once (the sheet does it when the page is added).
    void EnsureInitialized();

    // The page's profile key: its template identifier | 0x0F0F0000.
    std::uint32_t GetRKey() const override;

    // Key handlers: non-zero means handled (the key goes no further).
    virtual int PressKeyInsert() { return 0; }
    virtual int PressKeyDelete() { return 0; }
    virtual int PressKeyF2() { return 0; }
    virtual int PressKeyF3() { return 0; }
    virtual int PressKeyF4() { return 0; }
    virtual int PressKeyF5() { return 0; }
    virtual int PressKeyF6() { return 0; }
    virtual int PressKeyF7() { return 0; }
    virtual int PressKeyF8() { return 0; }
    virtual int PressKeyF9() { return 0; }
    virtual int PressKeyF10() { return 0; }

    // Apply: called for every page when the user presses Apply or OK; false
    // keeps the sheet open.
    virtual bool OnApply() { return true; }
    // Marks the page changed: the sheet's Apply button becomes available.
    void SetModified(bool changed = true);

    // Runs the key handler of a key press on the page; true when handled.
    bool PreTranslateKey(int key);

protected:
    // Activates the engine on the page; a derived page calls the base first,
    // then AddArea(...) for its controls and Recalculate().
    virtual bool OnInitDialog();

    tessel::Rect GetRect() const override;
    using CProResizeBase::GetRect;
    // The sheet sizes and places its pages.
    void DoSizing(unsigned edge, tessel::Rect* rect) override;
    void DoMove(int x, int y) override;

private:
    friend class GUICPropertySheet;
    void Init(const tessel::DialogTemplate* tmpl, const QString& caption);

    int templateId_ = 0;
    bool initialized_ = false;
    QObject* keyFilter_ = nullptr;
    GUICPropertySheet* sheet_ = nullptr;
};

class GUICPropertySheet : public QDialog, public CProResizeBase {
    Q_OBJECT
public:
    enum : int {
        IDOK = 1, IDCANCEL = 2, IDHELP = 9,
        ID_TABCTRL = 12320, ID_APPLY_NOW = 12321, ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325,
    };

    explicit GUICPropertySheet(bool translate = true, bool bitmaps = true);
    GUICPropertySheet(const QString& caption, QWidget* parent = nullptr, unsigned selectPage = 0,
                      bool translate = true, bool bitmaps = true);
    ~GUICPropertySheet() override;

    // Takes ownership of the page. A GUICPropertyPage is initialised here.
    void AddPage(QWidget* page, const QString& caption = QString());
    int GetPageCount() const;
    QWidget* GetPage(int index) const;
    QWidget* GetActivePage() const;
    int GetActiveIndex() const;
    bool SetActivePage(int index);
    QTabWidget* GetTabControl() const { return tabs_; }
    QPushButton* GetButton(int id) const;

    // Help button (9) beside the others; set before the sheet is shown.
    void SetHelpButton(bool show);
    void EnsureInitialized();
    bool IsInitialized() const { return initialized_; }
    int DoModal() { return exec(); }

    std::uint32_t GetRKey() const override { return key_; }

    // Fits the active page into the tab control again.
    virtual void ResizeActivePage(const QSize& size);

    void accept() override;
    void reject() override;

signals:
    void applied();

protected:
    virtual bool OnInitDialog();
    void PreSizeOrMove() override;
    void DoSize(unsigned type, int cx, int cy) override;
    void DoMove(int x, int y) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GUICPropertyPage;
    void Build(const QString& caption);
    void PlaceInitially();
    bool ApplyPages();
    void OnHelp();

    std::uint32_t key_ = 0xF0F0;
    bool translate_ = true;
    bool bitmaps_ = true;
    bool help_ = false;
    bool initialized_ = false;
    unsigned selectPage_ = 0;
    QTabWidget* tabs_ = nullptr;
    std::vector<QPushButton*> buttons_;
};
