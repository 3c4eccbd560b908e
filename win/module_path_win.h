#pragma once

#include <string>

namespace pendrel {

// The full path of the running executable, in UTF-8; empty if the system cannot say.
std::string ModuleFileName();

}  // namespace pendrel
