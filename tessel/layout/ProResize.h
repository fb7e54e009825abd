#pragma once
// The layout engine of resizable windows (CProResizeBase) and the ready-made
// resizable dialog (CProResize).
//
// A window class mixes CProResizeBase in as a second base, calls
// ActivateResize(window) once the window exists, registers its controls with
// AddArea(id, flags) and calls Recalculate() once. From then on every size
// or move of the window lays the controls out again from their design
// rectangles, keeps the window at its minimum size and remembers its
// placement in the profile section "Окна диалогов".
//
// Window rectangles are the window's client area in screen coordinates
// (the frame is the window manager's and unknown before the window is
// shown); control rectangles are client coordinates of the owner.
#include "tessel/layout/DialogTemplate.h"
#include "tessel/layout/ResizeMath.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;
class CProResizeBase;

// The process-wide common font: when the application sets one, every
// resizable window takes it for itself and its controls at activation.
class GUICFontHolder {
public:
    GUICFontHolder() = default;
    explicit GUICFontHolder(const QFont& font);
    GUICFontHolder(const GUICFontHolder& other);
    // Drops the target's font and takes a copy of the source's (or none).
    GUICFontHolder& operator=(const GUICFontHolder& other);
    virtual ~GUICFontHolder();

    bool HasFont() const { return font_ != nullptr; }
    const QFont* GetFont() const { return font_.get(); }
    void SetFont(const QFont& font);
    void Clear();

private:
    std::unique_ptr<QFont> font_;
};

// A splitter bar (a draggable divider between two panes) takes part in the
// layout through this interface: ActivateResize registers every child that
// implements it, lays it out after all other areas and keeps its dragged
// offset.
class CR_SplitterBar {
public:
    virtual ~CR_SplitterBar();
    virtual int SplitterFlags() const = 0;               // CR_SPLITTER | ...
    virtual QPoint GetShift() const = 0;                 // offset from the initial position
    virtual void SetInitial() = 0;                       // current position becomes initial
    virtual void MoveByShift(const QPoint& shift, bool byUser) = 0;
};

// One registered control.
class CR_Area {
public:
    virtual ~CR_Area();

    CProResizeBase* owner = nullptr;
    QPointer<QWidget> control;  // looked up again by identifier before every layout
    tessel::Rect design;        // owner client coordinates at the first registration
    int id = 0;
    int flags = 0;
    double moveX = 0.0, moveY = 0.0;  // effective move coefficients
    double sizeX = 0.0, sizeY = 0.0;  // effective size coefficients
    bool lookUp = true;
};

namespace tessel {

// The steps of putting text on the clipboard; the system clipboard by
// default, replaceable in tests.
class ClipboardAccess {
public:
    virtual ~ClipboardAccess();
    virtual bool Open() = 0;
    virtual bool Empty() = 0;
    virtual bool PutAnsi(const std::string& cp1251) = 0;
    virtual bool PutUnicode(const std::u16string& utf16) = 0;
    virtual bool Close() = 0;
};

// While alive, CopyToClipboard works through `access` instead of the system
// clipboard.
class ScopedClipboardAccess {
public:
    explicit ScopedClipboardAccess(ClipboardAccess& access);
    ~ScopedClipboardAccess();
    ScopedClipboardAccess(const ScopedClipboardAccess&) = delete;
    ScopedClipboardAccess& operator=(const ScopedClipboardAccess&) = delete;

private:
    ClipboardAccess* previous_;
};

// Small pictures for buttons, drawn here (12 x 13 pixels, transparent).
enum class ButtonGlyph { Ok, Cancel, Help, Cross };
QPixmap DrawButtonGlyph(ButtonGlyph glyph, bool disabled);
// Normal and disabled picture together.
QIcon ButtonGlyphIcon(ButtonGlyph glyph);

// Sizes the window system reports with a size message.
enum : unsigned { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// The identifier of the size grip and of the engine's timer.
constexpr int kSizeGripId = 0x7FFF;

} // namespace tessel

class CProResizeBase {
public:
    virtual ~CProResizeBase();
    CProResizeBase(const CProResizeBase&) = delete;
    CProResizeBase& operator=(const CProResizeBase&) = delete;

    // The control's text as a number ("%g" when written); text that is not
    // a number reads as 0.
    double GetDlgItemDouble(int id) const;
    void SetDlgItemDouble(int id, double value);

    // Puts text on the clipboard; 1 on success, 0 after a message box.
    static int CopyToClipboard(const QString& text);
    static int CopyAnsiToClipboard(const std::string& cp1251);

    static GUICFontHolder& GetFontHolder();
    static void SetFontHolder(const GUICFontHolder& holder);

    // State, for owners and tests.
    QWidget* GetOwnerWindow() const { return wnd_; }
    const QString& GetProfileName() const { return name_; }
    const std::vector<std::unique_ptr<CR_Area>>& GetAreas() const { return areas_; }
    const CR_Area* FindArea(int id) const;
    bool IsFirstMovePending() const { return firstMove_; }
    // Writes a placement change that is still waiting (changes in quick
    // succession are written at most every 250 ms; closing the window and
    // destroying the engine write the last one).
    void FlushPlacement();

protected:
    CProResizeBase();

    void InvRec(const tessel::Rect* rect, int erase);

    virtual tessel::Rect& GetBeg();
    virtual tessel::Rect& GetOld();
    virtual tessel::Size& GetMin();
    virtual std::uint32_t GetRKey() const;
    virtual QString GetText() const;
    virtual tessel::Rect GetRect(QWidget* wnd) const;
    virtual tessel::Rect GetRect(int id) const;
    virtual tessel::Rect GetRect() const;
    virtual int GetItem(QWidget* wnd) const;
    virtual QWidget* GetItem(int id) const;
    virtual void AddMinimum(int id);
    virtual void DelArea(int id, bool withContained = false);
    virtual void AddArea(int id, int flags, CR_Coff move = CR_Coff{}, CR_Coff size = CR_Coff{});
    virtual void Recalculate();
    virtual tessel::Rect GetIntitialRectangle() const;
    virtual int ActivateResize(QWidget* wnd);
    virtual void PreSizeOrMove();
    virtual void DoSize(unsigned type, int cx, int cy);
    virtual void DoSizing(unsigned edge, tessel::Rect* rect);
    virtual void DoMove(int x, int y);
    virtual void DoTimer(unsigned id);
    virtual void SetFontFromHolder(bool withChildren);

    // Puts the owner window at `r` (same coordinates as GetRect()); only the
    // position, or only the size, when asked.
    virtual void SetWindowRect(const tessel::Rect& r, bool move, bool size);
    // Ctrl + keypad minus: back to the design size, which also becomes the
    // minimum.
    void ResetToDesignSize();
    // Whether the owner is a top-level window with a sizing border.
    bool IsResizableWindow() const;

private:
    friend class CR_EventBridge;
    friend class GUICSplitter;  // names its profile entry after its dialog's key and caption
    void LayoutArea(CR_Area& area);
    void SyncMinimumToWindow();
    void AddAreaOne(int id, int flags, CR_Coff move, CR_Coff size);
    void WritePlacement(const QString& text);

    QWidget* wnd_ = nullptr;
    QString name_;
    QPointer<QWidget> grip_;
    QPointer<QObject> bridge_;  // event filter and timer on the owner
    unsigned timerId_ = 0;
    tessel::Rect beg_{0, 0, 100, 100};
    tessel::Rect old_{0, 0, 100, 100};
    tessel::Size min_{100, 100};
    bool firstMove_ = false;
    bool keypadMinusDown_ = false;
    QString written_;  // the placement last written to the profile
    QString pending_;  // a newer one waiting for its turn
    QElapsedTimer lastWrite_;
    std::vector<std::unique_ptr<CR_Area>> areas_;

    static GUICFontHolder m_FontHolder;
};

// A resizable dialog: QDialog with the layout engine, made from a dialog
// template table. The first time it is shown it runs OnInitDialog(), which
// activates the engine and fixes up the standard buttons 1 (OK), 2 (Cancel)
// and 9 (Help). A derived dialog overrides OnInitDialog(), calls the base
// first, then AddArea(...) for its controls and Recalculate().
//
// Button 1 and Enter end in OnOK(); button 2, Escape and the close request
// end in OnCancel(); button 9 and F1 in OnHelp().
class CProResize : public QDialog, public CProResizeBase {
    Q_OBJECT
public:
    enum : int { IDOK = 1, IDCANCEL = 2, IDHELP = 9 };

    // Without template (controls made by the caller).
    explicit CProResize(bool translateCaptions = true, bool bitmapButtons = true,
                        QWidget* parent = nullptr);
    CProResize(const tessel::DialogTemplate& tmpl, QWidget* parent = nullptr,
               bool translateCaptions = true, bool bitmapButtons = true);
    // From a template registered under this identifier.
    CProResize(int templateId, QWidget* parent = nullptr, bool translateCaptions = true,
               bool bitmapButtons = true);
    ~CProResize() override;

    QWidget* Control(int id) const { return tessel::FindControl(this, id); }
    template <class T>
    T* Control(int id) const
    {
        return tessel::FindControl<T>(this, id);
    }
    QWidget* GetDlgItem(int id) const { return Control(id); }
    QString GetDlgItemText(int id) const { return tessel::ControlText(Control(id)); }
    void SetDlgItemText(int id, const QString& text) { tessel::SetControlText(Control(id), text); }

    int GetTemplateId() const { return templateId_; }
    bool TranslatesCaptions() const { return translate_; }
    bool HasBitmapButtons() const { return bitmaps_; }
    bool IsInitialized() const { return initialized_; }
    // Runs OnInitDialog() now if it has not run yet (it runs by itself when
    // the dialog is first shown); for code that works with the dialog
    // before showing it.
    void EnsureInitialized();

    int DoModal() { return exec(); }
    void EndDialog(int result) { done(result); }

    // Context help of the process (the application frame installs it);
    // without one, OnHelp does nothing.
    static void SetHelpHandler(std::function<void(QWidget*)> handler);
    // Opens the context help for `wnd` through that handler.
    static void ShowHelp(QWidget* wnd);

    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

protected:
    virtual bool OnInitDialog();
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnHelp();

    std::uint32_t GetRKey() const override;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init(const tessel::DialogTemplate* tmpl);
    void ConnectStandardButtons();
    void PrepareStandardButtons();

    bool translate_ = true;
    bool bitmaps_ = true;
    int templateId_ = 0;
    bool hasTemplate_ = false;
    bool initialized_ = false;
};
