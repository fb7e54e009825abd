// Shows the settings library at work: the first use of the suite settings
// creates (or refreshes) "Zent10.ini" next to this program; then the file and
// what the facade reads from it are printed.
#include "keyva/ZentKeyva.h"

#include "platform/folders.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main()
{
    CZentKeyva* keyva = __GetKeyvaObj();
    const std::string zent = keyva->GetValue("Directories", "Zent");
    const std::string path = platform::JoinPath(platform::ProgramFolder(), "Zent10.ini");

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "keyva-demo: " << path << " could not be written\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    std::erase(body, '\r');

    std::string fontName;
    int height = 0, weight = 0;
    keyva->GetZentFontParameters(fontName, height, weight);

    std::cout << "Settings file: " << path << "\n"
              << "----\n" << body << "----\n"
              << "Directories/Zent: " << zent << "\n"
              << "Directories/Help: \"" << keyva->GetValue("Directories", "Help") << "\"\n"
              << "Suite font: " << (fontName.empty() ? "MS Sans Serif (default)" : fontName)
              << ", " << height << " px, weight " << weight << "\n";
    return 0;
}
