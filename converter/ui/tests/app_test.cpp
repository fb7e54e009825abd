// The application object runs the main dialog modally and ends with it.
#include "ui_fixture.h"

#include "converter/ui/Zent6ToShapeApp.h"

#include <QTimer>

using namespace zent6_ui_test;

TEST(Zent6ToShapeApp, RunsTheMainDialogModallyAndEndsWhenItCloses)
{
    // A temporary folder serves as both the profile's location and the program folder, so the app
    // touches nothing outside it; both overrides are cleared at the end.
    zent_test::TempDir home;
    platform::SetProfilePathForTesting(Q(home.file("profile.ini")));
    platform::SetProgramFolderForTesting(home.folder());
    ResetKeyvaForTesting();
    {
        CZent6ToShapeApp app;
        bool sawDialog = false, isMainWindow = false;
        // A zero-delay timer fires only once Run's modal loop handles events, so the active modal
        // widget is then the dialog; otherwise the flags stay false and the checks below fail.
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<CZent6ToShapeDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            sawDialog = true;
            isMainWindow = app.MainWindow() == dlg;
            EXPECT_EQ(dlg->parentWidget(), nullptr);
            // Clicking the close button ends the modal loop, which lets Run return.
            dlg->Control<QPushButton>(zent6::IDC_CLOSE)->click();
        });
        // Never leave a modal window open, whatever happens above.
        QTimer::singleShot(10000, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        app.Run();
        EXPECT_TRUE(sawDialog);
        EXPECT_TRUE(isMainWindow);
        // Once the dialog has closed, the app no longer reports a main window.
        EXPECT_EQ(app.MainWindow(), nullptr);
    }
    ResetKeyvaForTesting();
    platform::SetProgramFolderForTesting("");
    platform::SetProfilePathForTesting(QString());
}
