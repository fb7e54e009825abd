#pragma once
// Process-level locks and scope guards of the library:
//  - GUIMutex: a system-wide named mutex that tells whether another process
//    holds the name (a lock file held with flock, see platform/namedlock.h);
//  - GUICSmartLocker: a recursive in-process lock with a non-waiting try;
//  - GUICSetLocale: switches the C library's locale for a scope;
//  - GUICResourceSwitcher: switches the current resource module for a scope.
#include "platform/resmodule.h"

#include <locale.h>

#include <memory>
#include <mutex>
#include <string>

namespace platform {
class NamedLock;
}

class GUIMutex {
public:
    // A null name gives an empty name. With lock true, Lock() is called at
    // once, so `if (GUIMutex(name))` asks "is the name free?".
    explicit GUIMutex(const char* name = nullptr, bool lock = true);
    virtual ~GUIMutex();
    GUIMutex(const GUIMutex&) = delete;
    GUIMutex& operator=(const GUIMutex&) = delete;

    // Takes the name when nobody holds it. True exactly when this object
    // holds it afterwards; false when another holder (another process, or
    // another GUIMutex of this process) has it, or the lock file cannot be
    // made. An empty name is a private mutex nobody else can hold: always
    // taken.
    bool Lock();
    // Drops the name if held. Always true (nothing is held afterwards).
    bool Unlock();
    bool IsLocked() const { return held_; }
    explicit operator bool() const { return held_; }

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::unique_ptr<platform::NamedLock> lock_;  // present while a named lock is held
    bool held_ = false;
};

// A recursive lock. The holding thread may take it again and releases it as
// often as it took it.
class GUICSmartLocker {
public:
    // spinCount: how many non-waiting attempts Lock(false) makes before it
    // blocks.
    explicit GUICSmartLocker(unsigned long spinCount = 1000);
    virtual ~GUICSmartLocker();
    GUICSmartLocker(const GUICSmartLocker&) = delete;
    GUICSmartLocker& operator=(const GUICSmartLocker&) = delete;

    // tryOnly true: takes the lock only if that needs no waiting, and says
    // whether it did. tryOnly false: waits as long as needed; always true.
    bool Lock(bool tryOnly);
    void Unlock();

private:
    std::recursive_mutex mutex_;
    unsigned long spinCount_;
};

// Switches the C library's locale for the lifetime of the guard, for the
// calling thread only (uselocale), so that other threads keep formatting and
// parsing numbers as before. The name "rus" (also "russian", "Russian")
// (any case) means the first installed of ru_RU.UTF-8, ru_RU.utf8,
// ru_RU.CP1251, ru_RU.cp1251: the UTF-8 one first, because the suite's texts
// are UTF-8; other names are given to the C library as they are. When the
// locale does not exist nothing changes.
class GUICSetLocale {
public:
    explicit GUICSetLocale(const char* locale);
    virtual ~GUICSetLocale();
    GUICSetLocale(const GUICSetLocale&) = delete;
    GUICSetLocale& operator=(const GUICSetLocale&) = delete;

    // The locale name installed by this guard; empty when nothing changed.
    const std::string& Installed() const { return installed_; }

    // The locale name the guard would install for `locale`: the first
    // installed candidate, or empty when there is none.
    static std::string Resolve(const char* locale);

private:
    std::string installed_;
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t saved_ = static_cast<locale_t>(0);
};

// The library's own resource module name.
inline constexpr platform::ResourceModule kTesselResourceModule = "Tessel";

// Installs a module as the current resource module for a scope and puts the
// previous one back at the end. Used on the UI thread, strictly nested.
// Defined here in full, so every module that uses it carries its own copy.
class GUICResourceSwitcher {
public:
    explicit GUICResourceSwitcher(platform::ResourceModule module)
        : installed_(module), saved_(platform::SetCurrentResourceModule(module))
    {
    }
    virtual ~GUICResourceSwitcher() { platform::SetCurrentResourceModule(saved_); }
    GUICResourceSwitcher(const GUICResourceSwitcher&) = delete;
    GUICResourceSwitcher& operator=(const GUICResourceSwitcher&) = delete;

    platform::ResourceModule Installed() const { return installed_; }
    platform::ResourceModule Saved() const { return saved_; }

private:
    platform::ResourceModule installed_;
    platform::ResourceModule saved_;
};
