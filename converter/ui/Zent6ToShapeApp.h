#pragma once
// The converter's application object: the suite's application frame
// (banners, heap check, context help) around the main dialog, which it runs
// modally; the program ends when the dialog closes.
#include "HelpApp/HelpApp.h"

class CZent6ToShapeApp : public ZentHelpApp {
    Q_OBJECT
public:
    CZent6ToShapeApp() : ZentHelpApp(true) {}
    ~CZent6ToShapeApp() override;

    // Runs the frame's start, then the main dialog; returns false so that no
    // event loop of our own follows and ExitInstance ends the program.
    bool InitInstance() override;
};
