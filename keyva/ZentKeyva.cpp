#include "keyva/ZentKeyva.h"
#include "keyva/MyKeyva.h"

#include "platform/folders.h"

#include <atomic>
#include <filesystem>

namespace {
const char kIniName[] = "Zent10.ini";
constexpr int kDefaultHeight = 11;
constexpr int kDefaultWeight = 400;
} // namespace

// "Zent10.ini" in the program folder. An installed suite's folder cannot be
// written: the file there then holds the installed defaults, and the user's
// own copy in the user configuration folder is read and written instead; it
// starts as a copy of the defaults and takes precedence once it exists.
static std::string SettingsFilePath(const std::string& programFolder)
{
    const std::string installed = platform::JoinPath(programFolder, kIniName);
    if (platform::ProgramFolderWritable()) return installed;
    const std::string userFolder = platform::UserConfigFolder();
    const std::string own = platform::JoinPath(userFolder, kIniName);
    std::error_code ec;
    if (!std::filesystem::exists(own, ec)) {
        std::filesystem::create_directories(userFolder, ec);
        std::filesystem::copy_file(installed, own, ec);  // no defaults: an empty file is made on save
    }
    return own;
}

CZentKeyva::CZentKeyva() = default;
CZentKeyva::~CZentKeyva() = default;

void CZentKeyva::init()
{
    if (model_) return;
    // The program folder, with its trailing separator, is recorded in the
    // file, which is saved at once (so the first run creates it). A file
    // that cannot be read or written leaves the settings in memory for the
    // rest of the run. The process's current folder is left alone: a
    // relative path the user typed keeps meaning what it meant.
    text_ = platform::ProgramFolder();
    model_ = std::make_unique<CMyKeyva>(SettingsFilePath(text_).c_str());
    model_->SetValue("Directories", "Zent", text_);
    model_->Save();
}

const std::string& CZentKeyva::GetValue(const char* section, const char* key)
{
    init();
    model_->GetValue(section, key, text_);
    return text_;
}

int CZentKeyva::GetValueInt(const char* section, const char* key)
{
    init();
    int v = 0;
    model_->GetValue(section, key, v);
    return v;
}

int CZentKeyva::SetValue(const char* section, const char* key, const std::string& value)
{
    init();
    return model_->SetValue(section, key, value);
}

void CZentKeyva::Save()
{
    init();
    model_->Save();
}

void CZentKeyva::GetZentFontParameters(std::string& name, int& height, int& weight)
{
    init();
    name = GetValue("Draw", "FontName");
    height = kDefaultHeight;
    weight = kDefaultWeight;
    model_->GetValue("Draw", "FontHeight", height);
    model_->GetValue("Draw", "FontWeight", weight);
}

void CZentKeyva::ResetForTesting()
{
    model_.reset();
    text_.clear();
    font_.reset();
}

CZentKeyva* __GetKeyvaObj()
{
    static CZentKeyva keyva;
    return &keyva;
}

void ResetKeyvaForTesting() { __GetKeyvaObj()->ResetForTesting(); }

// ---------------------------------------------------------------- global mode

namespace ZENTGlobalMode {
namespace {
std::atomic<bool> g_readOnly{false};
std::atomic<uint32_t> g_mapFlags{0};
} // namespace

bool GetReadOnly() { return g_readOnly.load(); }
bool SetReadOnly(bool value) { return g_readOnly.exchange(value); }
uint32_t GetMapFlags() { return g_mapFlags.load(); }
uint32_t SetMapFlags(uint32_t value) { return g_mapFlags.exchange(value); }
} // namespace ZENTGlobalMode
