// Test entry point for widget tests: one QApplication on the offscreen
// platform for the whole run, so no display is needed.
#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // QApplication took the C library's locale from the environment; the
    // tests start from the neutral one whatever the environment says (a
    // developer in the users' Russian locale gets the same results as CI):
    // tests that need the Russian one switch to it themselves.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
