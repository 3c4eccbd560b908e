#pragma once

#include <cstdlib>
#include <memory>

namespace pendrel {

// What xcb hands back (replies, errors) is the caller's to free with free().
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

}  // namespace pendrel
