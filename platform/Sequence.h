// Timed sequences: coroutines that wait in game seconds between their steps.
//
//   Sequence Blink() { Show(); co_await WaitForSeconds(1); Hide(); }
//
// A sequence does nothing until it is started; starting it runs its first step inside the call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Coroutine.h"

namespace rw {

using SequenceId = std::uint64_t;

// Resumes in the first frame in which at least this many game seconds have passed (never the
// frame that started the wait, even for zero seconds).
struct WaitForSeconds {
    // Spelled out: the web toolchain's clang 14 has no parenthesised aggregate initialisation.
    constexpr WaitForSeconds(float s) : seconds(s) {}
    float seconds;
};
// Resumes in the next frame.
struct WaitForNextFrame {};

class Sequence {
public:
    struct promise_type;
    using Handle = co::coroutine_handle<promise_type>;

    struct Wait {
        promise_type* promise;
        double seconds;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) const noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        double wakeAt = 0;
        std::int64_t wakeFrame = 0;
        const double* clock = nullptr;
        const std::int64_t* frame = nullptr;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        Wait await_transform(WaitForSeconds w) { return {this, w.seconds}; }
        Wait await_transform(WaitForNextFrame) { return {this, 0.0}; }
    };

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool valid() const { return static_cast<bool>(handle_); }

private:
    friend class SequenceScheduler;
    explicit Sequence(Handle h) : handle_(h) {}
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }
    Handle handle_ = nullptr;
};

// Runs the started sequences of every object; the engine gives it the game clock.
class SequenceScheduler {
public:
    SequenceScheduler() = default;
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;
    ~SequenceScheduler();

    void SetClock(double gameTime, std::int64_t frame) {
        now_ = gameTime;
        frame_ = frame;
    }

    // Runs the first step at once; returns 0 if the sequence finished within it (or was empty).
    SequenceId Start(const void* owner, Sequence sequence);
    void Stop(SequenceId id);
    void StopAll(const void* owner);
    bool IsRunning(SequenceId id) const;
    std::size_t RunningCount() const;
    std::size_t RunningCount(const void* owner) const;

    // Ends every sequence at once.
    void Clear();

    // Resumes every sequence whose wait is over, in the order they were started.
    void ResumeDue();

private:
    struct Entry {
        SequenceId id;
        const void* owner;
        Sequence::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    Entry* Find(SequenceId id);
    void Resume(SequenceId id);
    void Compact();

    std::vector<Entry> entries_;
    std::vector<SequenceId> scratch_;
    SequenceId nextId_ = 1;
    double now_ = 0;
    std::int64_t frame_ = 0;
    bool needsCompact_ = false;
};

}  // namespace rw
