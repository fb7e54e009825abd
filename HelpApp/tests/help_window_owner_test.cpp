// The one help viewer belongs to the main window (or stands alone) and
// survives every modal dialog it was opened from.
#include "HelpApp/HelpWindow.h"
#include "help_env.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(HelpWindowOwner, TheViewerOutlivesTheDialogsItWasOpenedFrom)
{
    HelpEnv env;
    TestApp app;
    QWidget main;
    app.SetMainWindow(&main);

    // Opened from the main window first.
    QPointer<ZENTHelpWindow> viewer = ZENTHelpWindow::Obtain(&main);
    viewer->show();
    ASSERT_EQ(viewer->parentWidget(), &main);

    // F1 in a dialog lends it to the dialog; closing the dialog hands it back
    // to the main window, visible and in its place.
    for (int round = 0; round < 2; ++round) {
        auto* dialog = new QDialog(&main);
        EXPECT_EQ(ZENTHelpWindow::Obtain(dialog), viewer.data());
        EXPECT_EQ(viewer->parentWidget(), dialog);
        // A box opened from the dialog (a dialog of the dialog) borrows it too.
        auto* box = new QDialog(dialog);
        ZENTHelpWindow::Obtain(box);
        delete box;
        ASSERT_FALSE(viewer.isNull()) << round;
        EXPECT_EQ(viewer->parentWidget(), &main);
        ZENTHelpWindow::Obtain(dialog);
        delete dialog;
        ASSERT_FALSE(viewer.isNull()) << round;
        EXPECT_EQ(viewer->parentWidget(), &main);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_TRUE(viewer->isWindow());
    }

    // Created from a dialog while there is no main window: it stands alone.
    delete viewer.data();
    app.SetMainWindow(nullptr);
    auto* dialog = new QDialog;
    viewer = ZENTHelpWindow::Obtain(dialog);
    delete dialog;
    ASSERT_FALSE(viewer.isNull());
    EXPECT_EQ(viewer->parentWidget(), nullptr);
    delete viewer.data();
}
