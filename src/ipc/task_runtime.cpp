/*
 * Runs queued tasks on two thread pools that share one worker loop, one capped and one growing
 * with its queue. Spawning adds the task, and a thread if needed, under the pool's mutex.
 * Destruction lets the workers empty each queue before joining them.
 */
#include "ipc/task_runtime.hpp"

namespace plinthwick::ipc {

TaskRuntime::TaskRuntime(std::size_t async_workers) : async_workers_(async_workers ? async_workers : 1) {}

TaskRuntime::~TaskRuntime() {
    stop(async_);
    stop(blocking_);
}

void TaskRuntime::spawn(std::function<void()> task) {
    std::lock_guard lock(async_.mutex);
    async_.queue.push_back(std::move(task));
    if (async_.threads.size() < async_workers_ && async_.idle < async_.queue.size()) {
        async_.threads.emplace_back([this] { work(async_); });
    }
    async_.wake.notify_one();
}

void TaskRuntime::spawn_blocking(std::function<void()> task) {
    std::lock_guard lock(blocking_.mutex);
    blocking_.queue.push_back(std::move(task));
    // Every queued job gets a thread: an idle one if there are enough,
    // otherwise a new one.
    if (blocking_.idle < blocking_.queue.size()) {
        // A woken worker counts as idle until it takes its job, and that job still counts as
        // queued, so 1 idle and 2 queued adds one thread.
        blocking_.threads.emplace_back([this] { work(blocking_); });
    }
    blocking_.wake.notify_one();
}

void TaskRuntime::work(Pool& pool) {
    std::unique_lock lock(pool.mutex);
    while (true) {
        ++pool.idle;
        pool.wake.wait(lock, [&] { return pool.stopping || !pool.queue.empty(); });
        --pool.idle;
        // An empty queue after the wait means the pool is stopping; tasks still queued at that
        // point are run first.
        if (pool.queue.empty()) return;
        auto task = std::move(pool.queue.front());
        pool.queue.pop_front();
        // Unlocked while the task runs, so others can queue and take work meanwhile.
        lock.unlock();
        task();
        lock.lock();
    }
}

void TaskRuntime::stop(Pool& pool) {
    {
        std::lock_guard lock(pool.mutex);
        pool.stopping = true;
    }
    pool.wake.notify_all();
    // The mutex is already released here, since workers need it to see stopping and return.
    for (auto& thread : pool.threads) thread.join();
}

}  // namespace plinthwick::ipc
