// MoxLib announces itself in the module loading splash when it is loaded.
#include "keyva/CCTester.h"

namespace {
CC_Tester g_moxLibLoading(".\\MoxLib");
}
