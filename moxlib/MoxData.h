#pragma once
// What the symbol browser sends its host: the record of one pick and the
// message that carries it.
//
// WM_MOX_DATA (1049, the first user message + 25) arrives at the host object
// as a posted QEvent of that type (MoxDataEvent) whose record address stays
// valid until the next pick or until the browser's tree is destroyed; the
// dialog also emits its signal CMoxDlg::moxData with a copy of the record.
#include <QEvent>
#include <QMetaType>
#include <QString>

#include <cstdint>

inline constexpr int WM_MOX_DATA = 1049;

// What was picked.
enum MoxPickKind : std::int32_t {
    MOX_PICK_CODE = 0,     // "B_CODE": the code alone (a table's first entry: with its name)
    MOX_PICK_TEXT = 1,     // "Текст": the code and the name
    MOX_PICK_ALL = 2,      // "Все данные": the code and the name
    MOX_PICK_BY_CODE = 3,  // "Знак по B_CODE": the host asks for a code itself
};

struct MOX_MESSAGE_DATA {
    std::int32_t kind = 0;  // MoxPickKind
    std::int32_t code = 0;  // the sign's B_CODE, 0 for kind 3
    QString text;           // the sign's name, or empty

    bool operator==(const MOX_MESSAGE_DATA&) const = default;
};
Q_DECLARE_METATYPE(MOX_MESSAGE_DATA)

// WM_MOX_DATA as a Qt event: first parameter 0, second the record's address.
class MoxDataEvent : public QEvent {
public:
    static QEvent::Type EventType();  // 1049, reserved with Qt at load time

    MoxDataEvent(std::uintptr_t wParam, const MOX_MESSAGE_DATA* record)
        : QEvent(EventType()), wParam_(wParam), record_(record)
    {
    }
    std::uintptr_t WParam() const { return wParam_; }
    const MOX_MESSAGE_DATA* Record() const { return record_; }  // the second parameter

private:
    std::uintptr_t wParam_;
    const MOX_MESSAGE_DATA* record_;
};
