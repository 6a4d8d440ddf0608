#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plinthwick::ipc {

// The async task runtime behind commands of modes A and A+B: a fixed set of
// worker threads for tasks that do not wait, and a blocking pool that grows
// with demand for tasks that do (an agent host request may wait for minutes,
// so one waiting call must never hold up another). Threads start on first use.
class TaskRuntime {
public:
    explicit TaskRuntime(std::size_t async_workers = 4);
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    void spawn(std::function<void()> task);
    void spawn_blocking(std::function<void()> task);

private:
    struct Pool {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        std::vector<std::thread> threads;
        std::size_t idle = 0;
        bool stopping = false;
    };

    static void work(Pool& pool);
    static void stop(Pool& pool);

    std::size_t async_workers_;
    Pool async_;
    Pool blocking_;
};

}  // namespace plinthwick::ipc
