#include "basalt/geometry.h"
#include "keyva/CCTester.h"

#include <gtest/gtest.h>

// Loading the library announced it; without an application the name waits
// for one.
TEST(BasaltModuleTest, AnnouncesItselfWhenLoaded)
{
    (void)PointInPoly(XY(), {});  // the library is in use, so it was loaded
    const keyva::SplashState state = keyva::GetSplashState();
    EXPECT_EQ(state.shownName, "BasaltDll");
    EXPECT_FALSE(state.visible);
}
