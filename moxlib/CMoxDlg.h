#pragma once
// CMoxDlg: the symbol browser «МОКС», a modeless window over its host: a
// path field, a browse button "..." and the catalogue tree (CTreeGLY) of the
// library the user opens. Every pick in the tree reaches the host as a
// posted MoxDataEvent (WM_MOX_DATA, 1049) whose second parameter is the
// address of the tree's MOX_MESSAGE_DATA record, and as the signal moxData
// with a copy of the record.
//
//   auto* browser = new CMoxDlg;
//   browser->Create(hostWindow);   // shown at once
//   // hostWindow->event(): e->type() == WM_MOX_DATA →
//   //     static_cast<MoxDataEvent*>(e)->Record()
//
// Enter and Escape leave the dialog open; closing it deletes the tree, and
// Create may be called again.
#include "moxlib/MoxData.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QRect>

class CTreeGLY;

// Where the browser window goes (client rectangle, screen coordinates): the
// remembered rectangle when there is one, else `size` centred on the host's
// rectangle (on the free area without a host); then made to fit the free
// area `available` of its screen, with `titleBar` pixels above it for the
// title bar.
QRect MoxPlacement(const QRect& host, const QRect& remembered, const QSize& size, const QRect& available,
                   int titleBar);

class QLineEdit;
class QPushButton;

class CMoxDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 4000, IDD_PREVIEW = 4001 };
    enum { IDC_TREE = 1025, IDC_BROWSE = 1026, IDC_PATH = 1027 };

    CMoxDlg();
    ~CMoxDlg() override;

    // Builds the window from template 4000 over `host` and shows it; true on
    // success.
    bool Create(QWidget* host);
    bool IsOpen() const { return open_; }
    // The object that receives the picks from now on.
    void SetWindowMessage(QObject* host);
    QObject* Host() const { return host_; }

    CTreeGLY* Tree() const { return tree_; }
    QLineEdit* PathField() const { return path_; }
    QPushButton* BrowseButton() const { return browse_; }

    // Opens a library as the browse button does after the chooser.
    void OpenLibrary(const QString& path);

    virtual bool OnInitDialog();
    void OnOK() {}
    void OnCancel() {}
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

signals:
    // A pick, as the host also receives it by event.
    void moxData(const MOX_MESSAGE_DATA& record);
    // The tree showed the sample of a sign (its code).
    void signHovered(int code);
    // A library was opened in the tree (path in UTF-8).
    void libraryOpened(const QString& path);

public slots:
    void OnSelectGly();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    int OnMessageMoxData(MoxDataEvent* e);
    void OnClose();
    void InitView();

private:
    void Layout();
    // Placement and size on opening; the placement is remembered on closing
    // (profile section "МОКС", key "Окно").
    void Place();
    void RememberPlacement();

    CTreeGLY* tree_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLineEdit* path_ = nullptr;
    int pathHeight_ = 22;
    int buttonHeight_ = 22;
    bool open_ = false;
    QIcon icon_;
    QPointer<QObject> host_;
};
