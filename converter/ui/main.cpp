// Zent6ToShape: converts the vector objects of a "ЗЕНТ 6" database into
// shapefiles, in a window.
#include "converter/ui/Zent6ToShapeApp.h"
#include "keyva/CCTester.h"

// The program announces itself in the loading splash, as every module does.
static CC_Tester s_tester(".\\Zent6ToShape");

int main(int argc, char** argv)
{
    return ZentRunApplication<CZent6ToShapeApp>(argc, argv);
}
