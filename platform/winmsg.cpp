/*
 * Carries numbered messages as Qt events: the message number is the event type, and MessageEvent
 * holds the two parameters and the answer. SendMessage delivers the event at once and reads the
 * answer back, while PostMessage queues an event created on the heap. RegisterWindowMessage gives
 * each name one number obtained from Qt.
 */
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <QHash>
#include <QObject>

#include <mutex>

namespace platform {

MessageEvent::MessageEvent(unsigned message, quintptr wParam, qintptr lParam)
    : QEvent(static_cast<QEvent::Type>(message)), wParam_(wParam), lParam_(lParam)
{
}

MessageEvent* MessageEvent::From(QEvent* e)
{
    return dynamic_cast<MessageEvent*>(e);
}

MessageEvent* MessageEvent::From(QEvent* e, unsigned message)
{
    if (!e || static_cast<unsigned>(e->type()) != message) return nullptr;
    // The type is compared before the cast, so an event with the same number that is not a
    // MessageEvent gives null.
    return dynamic_cast<MessageEvent*>(e);
}

unsigned RegisterWindowMessage(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, unsigned> known;
    std::lock_guard lock(mutex);
    auto it = known.constFind(name);
    if (it != known.constEnd()) return *it;
    const int type = QEvent::registerEventType();
    // A failed registration, shown by a negative type, is stored as 0; the name then always yields
    // 0, and Send and Post refuse it because it lies outside the user range.
    const unsigned id = type < 0 ? 0u : static_cast<unsigned>(type);
    known.insert(name, id);
    return id;
}

bool IsMessageNumber(unsigned message)
{
    return message >= static_cast<unsigned>(QEvent::User) && message <= static_cast<unsigned>(QEvent::MaxUser);
}

qintptr SendMessage(QObject* target, unsigned message, quintptr wParam, qintptr lParam)
{
    if (!target || !IsMessageNumber(message)) return 0;
    MessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.result();
}

bool PostMessage(QObject* target, unsigned message, quintptr wParam, qintptr lParam)
{
    if (!target || !IsMessageNumber(message)) return false;
    QCoreApplication::postEvent(target, new MessageEvent(message, wParam, lParam));
    return true;
}

} // namespace platform
