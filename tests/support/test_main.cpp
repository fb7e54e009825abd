// Test entry point for libraries without widgets.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // The C library's locale is the neutral one whatever the environment
    // says (a developer in the users' Russian locale gets the same results as
    // CI): tests that need the Russian one switch to it themselves.
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
