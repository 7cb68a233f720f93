// The one place that knows whether the standard library has <source_location>: desktop
// toolchains do; the web toolchain's older libc++ does not, and there the compiler's own builtins
// give the same two facts the log needs.
#pragma once

#if __has_include(<source_location>)
#include <source_location>
namespace rw {
using SourceLocation = std::source_location;
}  // namespace rw
#else
#include <cstdint>
namespace rw {
class SourceLocation {
public:
    // As std::source_location::current: used as a default argument, it names the caller.
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept {
        SourceLocation here;
        here.file_ = file;
        here.line_ = line;
        return here;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
};
}  // namespace rw
#endif
