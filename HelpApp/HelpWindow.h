#pragma once
// The suite's help viewer: one reusable window of type "ZENTHelpWindow" with
// an HTML page view and the buttons Back, Forward, Home and Print. Each help
// request gives it a new home page; its position and size are kept in the
// profile section "Help".
#include <QTimer>
#include <QUrl>
#include <QWidget>

class QAction;
class QPrinter;
class QTextBrowser;

class ZENTHelpWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSaveTimerMs = 5000;

    explicit ZENTHelpWindow(QWidget* owner = nullptr);
    ~ZENTHelpWindow() override;

    // The one window of the process, or nullptr when there is none.
    static ZENTHelpWindow* Existing();
    // The window, created on first use. owner: the window the help window
    // must stay usable above (a running modal dialog); the help window
    // becomes its child window so that the dialog's modality does not block it.
    static ZENTHelpWindow* Obtain(QWidget* owner);

    // Makes page the home page and shows it (the viewer's "go home"), at
    // the section `anchor` when one is given.
    void SetHomePage(const QString& pageFile, const QString& anchor = QString());
    QUrl HomePage() const { return home_; }

    // Placement from the profile (corrected to the screen), behind topmost
    // windows, not activated; then the title and the saving timer.
    void PlaceAndShow();

    // Writes the current normal placement to the profile section "Help".
    void SavePlacement();

    void PrintTo(QPrinter* printer);

    QTextBrowser* Browser() const { return browser_; }
    QAction* BackAction() const { return back_; }
    QAction* ForwardAction() const { return forward_; }
    QAction* HomeAction() const { return homeAction_; }
    QAction* PrintAction() const { return print_; }
    const QTimer& SaveTimer() const { return saveTimer_; }

public slots:
    void GoHome();
    void Print();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QTextBrowser* browser_;
    QAction* back_;
    QAction* forward_;
    QAction* homeAction_;
    QAction* print_;
    QTimer saveTimer_;
    QUrl home_;
};
