/*
 * Runs posted tasks one at a time, in order, on a single thread that shares its state with the
 * queue object.
 */
#include "calls/task_queue.hpp"

namespace plinthwick::calls {

TaskQueue::TaskQueue() : state_(std::make_shared<State>()), thread_(run, state_) {}

TaskQueue::~TaskQueue() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void TaskQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
}

void TaskQueue::run(std::shared_ptr<State> state) {
    std::unique_lock lock(state->mutex);
    while (true) {
        state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
        // Stopping alone does not end the loop: tasks still queued run first.
        if (state->tasks.empty()) return;
        auto task = std::move(state->tasks.front());
        state->tasks.pop_front();
        lock.unlock();
        task();
        // Destroys the captures while unlocked, since they may own the queue, whose destructor
        // takes this mutex.
        task = nullptr;
        lock.lock();
    }
}

}  // namespace plinthwick::calls
