#pragma once
// The workers of one scan walk (add-on airports, liveries): up to a fixed number of "ksby-scan"
// threads that take the walk's tasks in start order. Starting a thread per file costs more than
// handling most files; the pool's threads end when it is destroyed, after the walk has awaited
// every task.
#include "platform/thread_name.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Task: a movable callable without arguments (a std::packaged_task).
template <class Task> class ScanWorkerPool {
public:
    explicit ScanWorkerPool(std::size_t threads) : size_(threads < 1 ? 1 : threads) {}
    ~ScanWorkerPool() {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    ScanWorkerPool(const ScanWorkerPool&) = delete;
    ScanWorkerPool& operator=(const ScanWorkerPool&) = delete;

    // Queues the task; adds a thread while there are fewer than the size. Throws
    // std::system_error, the task dropped, when no thread runs and none can start.
    void start(Task task) {
        const std::lock_guard lock(mutex_);
        if (threads_.size() < size_) {
            try {
                threads_.emplace_back([this] { run(); });
            } catch (...) {
                if (threads_.empty()) {
                    throw;
                }
            }
        }
        queue_.push_back(std::move(task));
        ready_.notify_one();
    }

private:
    void run() {
        platform::setThreadName("ksby-scan");
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                // Ends when the pool closes; the walk has awaited every task by then.
                ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) {
                    return;
                }
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    const std::size_t size_;
    std::mutex mutex_; // guards the queue, closing_ and threads_; nothing else is taken under it
    std::condition_variable ready_;
    std::deque<Task> queue_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};
