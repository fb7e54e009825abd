#pragma once
// Window messages between windows of the suite, carried as Qt events: the
// event's type number is the message number, the two parameters travel
// with it, and a synchronous send returns the receiver's answer.
//
//   // sender
//   qintptr answer = platform::SendMessage(parent, kSetCellMsg, wParam, lParam);
//   // receiver, in event():
//   if (auto* m = platform::MessageEvent::From(e, kSetCellMsg)) { m->setResult(1); return true; }
#include <QEvent>
#include <QString>

class QObject;

namespace platform {

// Mouse messages as the window system numbers them; the notification-area
// icon reports its mouse actions with these.
enum : unsigned {
    WM_NULL = 0x0000,
    WM_KEYDOWN = 0x0100,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_USER = 0x0400,
};

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, quintptr wParam, qintptr lParam);

    unsigned message() const { return static_cast<unsigned>(type()); }
    quintptr wParam() const { return wParam_; }
    qintptr lParam() const { return lParam_; }
    // The receiver's answer to a sent message (0 unless it sets one).
    qintptr result() const { return result_; }
    void setResult(qintptr r) { result_ = r; }

    // The event as a message event, or null (optionally only for one message).
    static MessageEvent* From(QEvent* e);
    static MessageEvent* From(QEvent* e, unsigned message);

private:
    quintptr wParam_;
    qintptr lParam_;
    qintptr result_ = 0;
};

// A message number unique in the process for this name; the same name always
// gives the same number (from the top of Qt's user event range downwards).
unsigned RegisterWindowMessage(const QString& name);

// Whether a number can be carried as an event (Qt's user range 1000..65535).
bool IsMessageNumber(unsigned message);

// Delivers the message now and returns the receiver's answer; 0 when the
// target is null or the number cannot be an event.
qintptr SendMessage(QObject* target, unsigned message, quintptr wParam = 0, qintptr lParam = 0);
// Queues the message for the target's event loop; false when it cannot.
bool PostMessage(QObject* target, unsigned message, quintptr wParam = 0, qintptr lParam = 0);

// The two 16-bit halves of a parameter, as the window system packs them.
inline qintptr MakeLong(unsigned low, unsigned high)
{
    return static_cast<qintptr>(static_cast<quint32>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16)));
}
inline unsigned LoWord(qintptr v) { return static_cast<unsigned>(v) & 0xFFFFu; }
inline unsigned HiWord(qintptr v) { return (static_cast<unsigned>(v) >> 16) & 0xFFFFu; }

} // namespace platform
