#include "moxlib/CGLYCore.h"
#include "keyva/CCTester.h"

#include <gtest/gtest.h>

// Loading the module announced it in the module loading splash.
TEST(MoxLibModule, AnnouncesItselfWhenLoaded)
{
    EXPECT_EQ(CGLYCore::LengthToHundredths(1), 35);  // the module is in use, so it was loaded
    EXPECT_EQ(keyva::GetSplashState().shownName, "MoxLib");
}
