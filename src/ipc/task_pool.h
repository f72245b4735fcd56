// A small pool of threads for the asynchronous commands' blocking work.
//
// Guarantees: (1) tasks run in submission order on the first free thread; (2) the destructor
// stops taking tasks, lets running and queued tasks finish, and joins every thread, so nothing
// outlives the objects the tasks use.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TaskPool {
  public:
    explicit TaskPool(unsigned threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues a task; false (and the task dropped) once the pool is stopping.
    bool submit(std::function<void()> task);

  private:
    void work();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
