/*
 * Runs the frame's start, then the main dialog modally, set as main window only while it is open.
 */
#include "converter/ui/Zent6ToShapeApp.h"

#include "converter/ui/Zent6ToShapeDlg.h"

CZent6ToShapeApp::~CZent6ToShapeApp() = default;

bool CZent6ToShapeApp::InitInstance()
{
    ZentHelpApp::InitInstance();

    CZent6ToShapeDlg dlg;
    SetMainWindow(&dlg);
    dlg.DoModal();
    SetMainWindow(nullptr);
    return false;
}
