#pragma once
// The reason of a failed file operation, in words for the user.
#include <string>

namespace platform {
std::string FileErrorText(int err);
}
