#pragma once
// The module loading splash: every module of the suite holds one static
// CC_Tester made from the path of its main source file. Constructing it
// announces the module in a small topmost window titled
// "Загрузка программы ..."; the window shows the last announced name and
// closes by itself 100 ms after the last announcement, once the event loop
// runs. Destroying any CC_Tester closes it at once.
//
// Announcements made before the QApplication exists (static initialization)
// are remembered and shown when the application starts its event loop. In a
// process without a QApplication nothing is shown and nothing fails.
// Announcements and closing belong to the UI thread; from another thread they
// are handed over to it.
#include <string>
#include <string_view>

class CC_Tester {
public:
    explicit CC_Tester(const char* path);
    // Copies take the name only; nothing is shown.
    CC_Tester(const CC_Tester& other);
    CC_Tester& operator=(const CC_Tester& other);
    virtual ~CC_Tester();  // closes the splash

    // Closes the splash (stops its timer, destroys the window).
    void Close();

    const std::string& Name() const { return name_; }

private:
    std::string name_;  // the path reduced to the file name without extension
};

namespace keyva {

// The name a path announces: the text after its last backslash, then cut
// before its last dot (".\Tool\Main.v2.txt" gives "Main.v2", "Plain" stays).
std::string SplashNameFromPath(std::string_view path);

struct SplashRect { int x, y, width, height; };
// Where the splash goes on a work area of the given size: 220 pixels wide,
// two caption heights and four edge heights high, centred (integer halves).
SplashRect SplashGeometry(int workWidth, int workHeight, int captionHeight, int edgeHeight);

// What the splash is doing, for tests: whether its window exists and is
// visible, the name it shows (or will show once the application starts),
// whether an announcement waits for the application, whether the close timer
// runs.
struct SplashState {
    bool visible = false;
    std::string shownName;
    bool pending = false;
    bool timerActive = false;
};
SplashState GetSplashState();

} // namespace keyva
