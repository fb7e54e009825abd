#pragma once
// The one way the suite shows a message box, and a hook for tests: a
// responder records every box and answers from a script, so no test ever
// blocks on a modal window. Without a QApplication (the batch tool) the text
// goes to standard error and the default answer is returned.
#include <QString>
#include <functional>
#include <vector>
#include <deque>
#include <mutex>

class QWidget;

namespace platform {

// Button sets, icons and answers with the values the suite has always used.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10, MB_ICONERROR = 0x10, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
    MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageBoxCall {
    QString text;
    QString caption;
    unsigned type = 0;
    unsigned buttons() const { return type & MB_TYPEMASK; }
    unsigned icon() const { return type & MB_ICONMASK; }
};

// Shows a modal box; returns the answer (IDOK, IDYES, ...). May be called from
// any thread: off the UI thread it blocks until the UI thread has answered.
int MessageBox(const QString& text, const QString& caption, unsigned type = MB_OK, QWidget* parent = nullptr);

// Application title used where a box carries "the application's title".
QString AppTitle();

// While alive, every box is recorded and answered from the script; once the
// script is used up, with the fallback answer given to the constructor.
// Installs itself over any earlier responder and restores it when destroyed.
// Thread-safe.
class ScriptedMessageBoxes {
public:
    explicit ScriptedMessageBoxes(std::vector<int> answers = {}, int fallback = IDOK);
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void push(int answer);
    std::vector<MessageBoxCall> calls() const;
    std::size_t count() const;
    MessageBoxCall last() const;
    void clear();
    // Called (outside the lock) for every box, after it was recorded.
    void onBox(std::function<void(const MessageBoxCall&)> f);
    // Boxes for which `f` is true are recorded and then shown for real (a
    // test that drives a real modal box itself); the script answers the
    // others.
    void showForReal(std::function<bool(const MessageBoxCall&)> f);
    bool takesForReal(const MessageBoxCall& call);

    int answer(const MessageBoxCall& call);

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    int fallback_;
    std::vector<MessageBoxCall> calls_;
    std::function<void(const MessageBoxCall&)> onBox_;
    std::function<bool(const MessageBoxCall&)> forReal_;
    ScriptedMessageBoxes* previous_;
};

} // namespace platform
