#pragma once
// The reason of a failed file operation, in words for the user (cp1251).
#include <string>

namespace platform {
std::string FileErrorText(int err);
}
