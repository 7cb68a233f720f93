// The one place that knows where the compiler keeps coroutine support: the standard header on
// desktop toolchains, the experimental one in older libc++ (the web toolchain).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace rw::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace rw::co
#else
#include <experimental/coroutine>
namespace rw::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rw::co
#endif
