#pragma once
// The main window of «МОКС» (zent-symbols): hosts the symbol browser
// CMoxDlg over itself, lists every pick it receives (kind, B_CODE, text) and
// shows a larger sample of the sign picked or hovered last.
#include "moxlib/MoxData.h"

#include <QImage>
#include <QMainWindow>

#include <functional>

class CMoxDlg;
class QLabel;
class QTreeWidget;

namespace moxlib {

class SymbolsWindow : public QMainWindow {
    Q_OBJECT
public:
    // The larger sample's size.
    static constexpr int kSampleWidth = 320, kSampleHeight = 200;

    SymbolsWindow();
    ~SymbolsWindow() override;

    // Shows the window with the browser over it and opens `library` (or,
    // without one, the library used last, else the sample library that
    // ships with the program).
    void Start(const QString& library);
    void OpenLibrary(const QString& path);
    void ShowBrowser();
    void ChooseLibrary();
    // «Экспорт в QGIS…»: the open library as a QGIS style library, to a file
    // the user chooses; the result (or the fault) in a message box.
    void ExportToQgis();
    // The larger sample of a sign, with a caption.
    void ShowSample(int code, const QString& caption);

    CMoxDlg* Browser() const { return browser_; }
    QTreeWidget* Picks() const { return picks_; }
    const QImage& Sample() const { return sample_; }
    QString Library() const { return library_; }

    // Asked for a code after "Знак по B_CODE"; the default asks the user.
    std::function<bool(int& code)> askCode;

    // The library that ships with the program (empty when there is none).
    static QString SampleLibrary();
    static QString KindText(int kind);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnPick(const MOX_MESSAGE_DATA& record);
    void UpdateStatus();

    CMoxDlg* browser_ = nullptr;
    QTreeWidget* picks_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* caption_ = nullptr;
    QImage sample_;
    QString library_;
};

} // namespace moxlib
