// Fan-out of the program's events to the browser front's event streams.
//
// Guarantees: (1) `publish` never blocks on a slow reader: events are kept in a bounded ring and
// each stream reads at its own pace; (2) after `close`, every waiting reader wakes and ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

class EventHub {
  public:
    // Queues one event, already framed as the text of a server-sent event.
    void publish(std::string frame);
    // The sequence number the next event will carry: where a new stream starts reading.
    std::uint64_t next_sequence();
    // Waits up to `timeout` for the event numbered `sequence` (or the oldest still kept, when the
    // reader fell behind) and advances `sequence` past it. Nothing on timeout or after close.
    std::optional<std::string> wait(std::uint64_t& sequence, std::chrono::milliseconds timeout);
    void close();
    bool closed();

  private:
    static constexpr std::size_t kKept = 256;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> frames_;
    std::uint64_t first_sequence_ = 0;  // number of frames_.front()
    bool closed_ = false;
};
