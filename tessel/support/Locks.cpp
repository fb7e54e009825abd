#include "tessel/support/Locks.h"

#include "platform/namedlock.h"

#include <strings.h>

#include <thread>

// ---- GUIMutex ----

GUIMutex::GUIMutex(const char* name, bool lock) : name_(name ? name : "")
{
    if (lock) Lock();
}

GUIMutex::~GUIMutex() { Unlock(); }

bool GUIMutex::Lock()
{
    if (held_) return true;
    if (name_.empty()) {
        // Nobody can open an unnamed mutex, so creating one always succeeds.
        held_ = true;
        return true;
    }
    auto lock = std::make_unique<platform::NamedLock>(name_);
    if (!lock->TryAcquire()) return false;  // the name is taken (or no lock file)
    lock_ = std::move(lock);
    held_ = true;
    return true;
}

bool GUIMutex::Unlock()
{
    lock_.reset();  // closing the lock file drops the flock
    held_ = false;
    return true;
}

// ---- GUICSmartLocker ----

GUICSmartLocker::GUICSmartLocker(unsigned long spinCount) : spinCount_(spinCount) {}

GUICSmartLocker::~GUICSmartLocker() = default;

bool GUICSmartLocker::Lock(bool tryOnly)
{
    if (tryOnly) return mutex_.try_lock();
    // A short hold by another thread is waited out by trying again before
    // going to sleep in the kernel.
    for (unsigned long n = 0; n < spinCount_; ++n) {
        if (mutex_.try_lock()) return true;
        if ((n & 63) == 63) std::this_thread::yield();
    }
    mutex_.lock();
    return true;
}

void GUICSmartLocker::Unlock() { mutex_.unlock(); }

// ---- GUICSetLocale ----

namespace {

bool IsRussianAlias(const char* name)
{
    return ::strcasecmp(name, "rus") == 0 || ::strcasecmp(name, "russian") == 0;
}

bool LocaleExists(const char* name)
{
    locale_t probe = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0)) return false;
    ::freelocale(probe);
    return true;
}

} // namespace

std::string GUICSetLocale::Resolve(const char* locale)
{
    if (!locale) return std::string();
    if (IsRussianAlias(locale)) {
        for (const char* candidate : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU.CP1251", "ru_RU.cp1251"})
            if (LocaleExists(candidate)) return candidate;
        return std::string();
    }
    return LocaleExists(locale) ? std::string(locale) : std::string();
}

GUICSetLocale::GUICSetLocale(const char* locale)
{
    std::string name = Resolve(locale);
    if (name.empty()) return;
    locale_ = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0)) return;
    saved_ = ::uselocale(locale_);
    installed_ = name;
}

GUICSetLocale::~GUICSetLocale()
{
    if (locale_ == static_cast<locale_t>(0)) return;
    ::uselocale(saved_);
    ::freelocale(locale_);
}
