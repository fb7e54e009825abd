#include "recode.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

bool RecodeStrict(std::string_view in, const char* from, const char* to, std::string& out)
{
    out.clear();
    if (in.empty()) return true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.resize(in.size() * 4 + 16);
    char* inp = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    bool ok = true;
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    if (done == static_cast<size_t>(-1)) ok = errno == EINVAL;  // EINVAL: a character cut at the end
    else ok = done == 0;  // a count of irreversible conversions: something was substituted
    ok = ok && iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return ok;
}

} // namespace platform
