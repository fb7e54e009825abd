#pragma once
// The suite settings file "Zent10.ini" in the program folder, shared by every
// module of a process through one object: __GetKeyvaObj(). The file is loaded
// on first use; at that moment "Directories"/"Zent" is set to the program
// folder and the file is saved at once (in UTF-8). The process's current
// folder is never changed. Later changes reach the disk only through Save().
//
// Also here: the suite's dialog font, the process-wide mode flags of
// ZENTGlobalMode and CommandExecute, which starts another program of the
// suite from the program folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CMyKeyva;
class QWidget;

class CZentKeyva {
public:
    CZentKeyva();
    ~CZentKeyva();  // does not save
    CZentKeyva(const CZentKeyva&) = delete;
    CZentKeyva& operator=(const CZentKeyva&) = delete;

    // The key's value, or "" when the section or key is missing. The
    // reference is to one shared text that the next GetValue (and the font
    // operations) overwrite: copy it at once.
    const std::string& GetValue(const char* section, const char* key);
    // The value read as a decimal integer; 0 when missing or not a number.
    int GetValueInt(const char* section, const char* key);
    // Changes the settings in memory only; always 1.
    int SetValue(const char* section, const char* key, const std::string& value);
    // Writes the settings file (nothing happens before the first load).
    void Save();

    // "Draw"/"FontName" (empty when absent), "Draw"/"FontHeight" in pixels
    // and "Draw"/"FontWeight" (400 is normal); height 11 and weight 400 when
    // those keys are missing or not numbers.
    void GetZentFontParameters(std::string& name, int& height, int& weight);
    // Gives wnd, and with recurse != 0 every widget below it (children before
    // their parent), the suite font. The font is settled by the first call of
    // the process: "MS Sans Serif", 11 pixels, weight 400 unless "Draw"/
    // "FontName" names another face with its height and weight.
    void SetZentFont(QWidget* wnd, int recurse);

    // Test hook: forgets the loaded file, the shared text and the font, as if
    // the process had just started.
    void ResetForTesting();

private:
    struct FontSpec {
        std::string face;  // UTF-8
        int pixelSize = 11;
        int weight = 400;
    };

    void init();
    void ApplyFont(QWidget* wnd, int recurse);

    std::unique_ptr<CMyKeyva> model_;
    std::string text_;
    std::optional<FontSpec> font_;
};

// The process-wide settings object; never null.
CZentKeyva* __GetKeyvaObj();

// Test hook: returns the process-wide object to its unloaded state, so that
// the next use loads "Zent10.ini" again from platform::ProgramFolder() (point
// that at a temporary folder with platform::SetProgramFolderForTesting).
void ResetKeyvaForTesting();

// Two process-wide mode values offered to the programs of the suite.
namespace ZENTGlobalMode {
bool GetReadOnly();
bool SetReadOnly(bool value);           // returns the previous value
uint32_t GetMapFlags();
uint32_t SetMapFlags(uint32_t value);   // returns the previous value
}

// Starts the program of the suite named program (cut before its first ".";
// programs carry no extension here) from the program folder, with that folder
// as working directory. parameters are split into arguments as a command line
// is (quotes group words) and never pass through a shell. Failures are
// reported in message boxes; nothing is returned.
void CommandExecute(const char* program, const char* parameters);
