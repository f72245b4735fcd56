/*
 * Numbers frames in a bounded window under one mutex; readers keep their own positions, so reading
 * removes nothing.
 */
#include "app/front/event_hub.h"

void EventHub::publish(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
        if (frames_.size() > kKept) {
            frames_.pop_front();
            // Moves with the pop: the 257th publish drops frame 0 and the window starts at 1.
            ++first_sequence_;
        }
    }
    changed_.notify_all();
}

std::uint64_t EventHub::next_sequence() {
    std::lock_guard lock(mutex_);
    return first_sequence_ + frames_.size();
}

std::optional<std::string> EventHub::wait(std::uint64_t& sequence,
                                          std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    auto ready = [&] { return closed_ || sequence < first_sequence_ + frames_.size(); };
    if (!changed_.wait_for(lock, timeout, ready) || closed_) return std::nullopt;
    // A reader at 3 facing a window from 10 loses 3 to 9; otherwise the unsigned index would wrap.
    if (sequence < first_sequence_) sequence = first_sequence_;
    std::string frame = frames_[sequence - first_sequence_];
    ++sequence;
    return frame;
}

void EventHub::close() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so no waiter misses it between checking and sleeping.
        closed_ = true;
    }
    changed_.notify_all();
}

bool EventHub::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}
