#pragma once
// A splitter bar: a draggable divider between two panes of a resizable
// dialog (CProResize and its relatives). The bar is a 6-pixel button of its
// own in the dialog; the user drags it with the mouse or moves it one pixel
// at a time with the arrow keys along its direction; it stays inside its
// bounds, keeps its dragged offset when the dialog is laid out again, may
// notify the dialog of every move, and remembers its position in the profile
// section "Разделители элементов диалогов".
//
//   // in the dialog's constructor, after the template is built:
//   bar_ = new GUICSplitter(GUICSplitter::Vertical, false, kSplitMoved, true);
//   bar_->SubclassDlgItem(IDC_SPLIT, this);       // takes the place of a template control
//   // in OnInitDialog, after the base:
//   bar_->SetBounds(IDC_FRAME);
//   bar_->LoadPosition(true);
//
// A move is told to the parent as a GUICSplitterMoveEvent whose type is the
// message number (sent, not posted), and by the signal moved().
#include "tessel/layout/ProResize.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QPoint>
#include <QRect>

namespace tessel {

// Profile section of the remembered splitter positions.
extern const char* const kSplitterSection;

// The bar's rectangle after a move by `shift` within the bounds `b`: a
// vertical bar (vertical == true) moves along x and spans b's height, a
// horizontal one moves along y and spans b's width; a bar that would leave
// the bounds is put back against the bound it crossed, keeping its
// thickness.
Rect SplitterMoveRect(bool vertical, const Rect& bar, const Rect& bounds, QPoint shift);

} // namespace tessel

class GUICSplitter;

// The notification of a move: sent to the bar's parent.
class GUICSplitterMoveEvent : public QEvent {
public:
    GUICSplitterMoveEvent(unsigned message, GUICSplitter* bar, const QRect& previous)
        : QEvent(static_cast<QEvent::Type>(message)), bar_(bar), previous_(previous)
    {
    }
    GUICSplitter* Bar() const { return bar_; }
    // The bar's rectangle before the move, parent client coordinates.
    const QRect& Previous() const { return previous_; }

private:
    GUICSplitter* bar_;
    QRect previous_;
};

class GUICSplitter : public QAbstractButton, public CR_SplitterBar {
    Q_OBJECT
public:
    enum Type : std::int32_t { Horizontal = 0, Vertical = 1 };

    explicit GUICSplitter(Type type = Horizontal, bool autoMoved = true, unsigned message = 0,
                          bool notifyAlways = false);
    ~GUICSplitter() override;

    // Takes the place of the control `id` of `parent` (a placeholder of the
    // dialog template, which is deleted): its rectangle, identifier and tab
    // order. False when there is no such control. Attach before the
    // dialog's layout engine is activated.
    bool SubclassDlgItem(int id, QWidget* parent);
    // Or makes the bar at `rect` (parent client coordinates) by itself.
    void Create(QWidget* parent, int id, const QRect& rect);

    Type GetType() const { return type_; }
    bool IsAutoMoved() const { return autoMoved_; }
    const tessel::Rect& GetInitial() const { return initial_; }
    const tessel::Rect& GetFirstPane() const { return first_; }
    const tessel::Rect& GetSecondPane() const { return second_; }

    // 0 switches notifications off.
    void SetMessage(unsigned message) { message_ = message; }
    unsigned GetMessage() const { return message_; }
    // The sibling control whose rectangle bounds the bar (-1: the two panes
    // together); the bar is clamped into the new bounds at once.
    void SetBounds(int id);
    int GetBoundsId() const { return bounds_; }
    tessel::Rect GetBounds() const;

    // The bar's current rectangle becomes its initial one; the panes are
    // taken from it and the parent's client area.
    void SetInitial() override;
    // (current right - initial right, current bottom - initial bottom)
    QPoint GetShift() const override;
    void MoveByShift(const QPoint& shift, bool byUser) override;
    int SplitterFlags() const override;

    // The profile entry: "0x%08X:0x%08x - caption" of the nearest resizable
    // dialog above the bar; empty without one.
    virtual QString GetRegKey() const;
    // Writes "left top width height" once LoadPosition has run (writes
    // closer than a quarter second to the last one wait for their turn).
    void SavePosition();
    // Writes a position that is still waiting.
    void FlushPosition();
    // Moves the bar to its remembered position (kept inside the bounds).
    // With `notify` the parent hears of the move as of the user's own;
    // without, it hears nothing.
    void LoadPosition(bool notify);
    bool IsPositionLoaded() const { return loaded_; }

signals:
    void moved(GUICSplitter* bar, const QRect& previous);

protected:
    // Attached to the dialog: 6 pixels thick at the far edge the template
    // gave, spanning the bounds; no caption.
    virtual void PreSubclassWindow();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    tessel::Rect Current() const;
    void WritePosition(QString value);  // a copy: it may be pending_ itself

    tessel::Rect first_;
    tessel::Rect second_;
    Type type_;
    bool autoMoved_;
    tessel::Rect initial_{0, 0, 100, 100};
    unsigned message_;
    int bounds_ = -1;
    bool notifyAlways_;
    QPoint origin_;
    bool loaded_ = false;
    QString written_;
    QString pending_;
    QElapsedTimer lastWrite_;
};
