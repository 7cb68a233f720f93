/*
 * Runs coroutines as timed steps owned by a scheduler. Start takes over the coroutine handle,
 * points its promise at the scheduler's clock and frame counter, and runs the first step; a
 * co_await then writes a wake time and frame into the promise, which ResumeDue compares with the
 * current clock. Entries are looked up again by id after a step, because a step may start or stop
 * sequences. Ended entries are first only marked, and Compact drops them when no step is running.
 */
#include "platform/Sequence.h"

#include <algorithm>
#include <exception>

#include "platform/Log.h"

namespace rw {

void Sequence::Wait::await_suspend(Handle) const noexcept {
    promise->wakeAt = *promise->clock + seconds;
    // A wait begun in frame 100 gets wakeFrame 101, so even zero seconds cannot resume within the
    // same frame.
    promise->wakeFrame = *promise->frame + 1;
}

// Rethrowing lets the handlers sort the exception by type. Returning normally takes the coroutine
// to its final suspend, where Resume sees done() and destroys it.
void Sequence::promise_type::unhandled_exception() {
    // A failing sequence ends; the game goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("sequence stopped by an exception: ", e.what());
    } catch (...) {
        log::Error("sequence stopped by an exception");
    }
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

SequenceScheduler::~SequenceScheduler() {
    Clear();
}

void SequenceScheduler::Clear() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
    entries_.clear();
    needsCompact_ = false;
}

SequenceId SequenceScheduler::Start(const void* owner, Sequence sequence) {
    if (!sequence.valid()) return 0;
    Sequence::Handle h = sequence.Release();
    // Both pointers must be set before the first resume, since await_suspend reads through them.
    h.promise().clock = &now_;
    h.promise().frame = &frame_;
    SequenceId id = nextId_++;
    entries_.push_back({id, owner, h});
    Resume(id);
    return IsRunning(id) ? id : 0;
}

SequenceScheduler::Entry* SequenceScheduler::Find(SequenceId id) {
    // Entries stay in start order, so ids are sorted.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& e, SequenceId v) { return e.id < v; });
    // With ids 3, 5 and 8, a search for 6 lands on 8, so the id has to be compared as well.
    return it != entries_.end() && it->id == id ? &*it : nullptr;
}

void SequenceScheduler::Resume(SequenceId id) {
    Entry* e = Find(id);
    // An id gathered by ResumeDue may have been stopped by an earlier step of the same pass.
    if (!e || e->stopped || !e->handle) return;
    e->running = true;
    Sequence::Handle h = e->handle;
    h.resume();
    // The step may have started other sequences and moved the entries.
    e = Find(id);
    e->running = false;
    if (e->stopped || h.done()) {
        h.destroy();
        e->handle = nullptr;
        e->stopped = true;
        needsCompact_ = true;
    }
}

void SequenceScheduler::Stop(SequenceId id) {
    Entry* e = Find(id);
    if (!e || e->stopped) return;
    e->stopped = true;
    needsCompact_ = true;
    // A sequence that stops itself is destroyed once its step returns.
    if (!e->running) {
        e->handle.destroy();
        e->handle = nullptr;
    }
}

void SequenceScheduler::StopAll(const void* owner) {
    // A local list and not scratch_: a step may call StopAll while ResumeDue is still walking
    // scratch_.
    std::vector<SequenceId> ids;
    for (const auto& e : entries_)
        if (e.owner == owner && !e.stopped) ids.push_back(e.id);
    for (SequenceId id : ids) Stop(id);
}

bool SequenceScheduler::IsRunning(SequenceId id) const {
    auto* self = const_cast<SequenceScheduler*>(this);
    Entry* e = self->Find(id);
    return e && !e->stopped;
}

std::size_t SequenceScheduler::RunningCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; }));
}

std::size_t SequenceScheduler::RunningCount(const void* owner) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return !e.stopped && e.owner == owner; }));
}

void SequenceScheduler::ResumeDue() {
    // Sequences started during this pass wait for the next frame.
    SequenceId last = nextId_ - 1;
    std::vector<SequenceId>& due = scratch_;
    due.clear();
    for (const auto& e : entries_) {
        if (e.id > last) break;
        // This comes before promise() is read, as a stopped entry's handle may be null.
        if (e.stopped) continue;
        const auto& p = e.handle.promise();
        // Frame steps summed in double land a hair short of round numbers; a wait of 3 s ends on
        // the frame that reaches 3 s.
        if (frame_ >= p.wakeFrame && now_ + 1e-7 >= p.wakeAt) due.push_back(e.id);
    }
    for (SequenceId id : due) Resume(id);
    if (needsCompact_) Compact();
}

void SequenceScheduler::Compact() {
    bool anyRunning =
        std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.running; });
    // needsCompact_ stays set here, so a later ResumeDue tries again.
    if (anyRunning) return;
    std::erase_if(entries_, [](const Entry& e) { return e.stopped; });
    needsCompact_ = false;
}

}  // namespace rw
