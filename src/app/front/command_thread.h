// The one thread on which the browser front runs commands, so that synchronous commands never
// overlap, as they don't in the window (where they all run on the GTK main thread).
//
// Guarantees: (1) jobs run one at a time, in arrival order; (2) the destructor runs the jobs
// already queued, then joins the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CommandThread {
public:
    CommandThread();
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    void post(std::function<void()> job);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};
