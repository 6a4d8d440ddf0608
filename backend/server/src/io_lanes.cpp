/*
 * Runs a fixed set of event loops, each on one thread with its own database pool. next hands lanes
 * out in turn; run blocks its caller until stop ends the loops.
 */
#include "io_lanes.hpp"

#include <boost/asio/executor_work_guard.hpp>

#include <algorithm>
#include <thread>

namespace plinthwick::backend {

IoLane::IoLane(const std::string& conninfo, int pool_size)
    : context_(std::make_unique<boost::asio::io_context>(1)),
      database_(std::make_unique<LanePgPool>(*context_, conninfo, pool_size)) {}

IoLane::~IoLane() {
    database_->close();
    // Destroys callbacks and coroutines still queued, which may refer to the pool; the pool
    // therefore goes last.
    context_.reset();
    database_.reset();
}

IoLanes::IoLanes(int count, const std::string& conninfo, int pool_size) {
    // Rounds up, at least one connection per lane: 10 over 4 lanes gives 3 each, 12 in all. count
    // must not be zero.
    int each = std::max(1, (pool_size + count - 1) / count);
    for (int i = 0; i < count; ++i) lanes_.push_back(std::make_unique<IoLane>(conninfo, each));
}

IoLane& IoLanes::next() {
    IoLane& lane = *lanes_[turn_];
    turn_ = (turn_ + 1) % lanes_.size();
    return lane;
}

void IoLanes::run() {
    // A lane may have nothing pending between requests: the guards keep
    // every loop running until the stop.
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> busy;
    for (auto& lane : lanes_) busy.push_back(boost::asio::make_work_guard(lane->context()));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < lanes_.size(); ++i)
        threads.emplace_back([&lane = *lanes_[i]] { lane.context().run(); });
    // The calling thread serves the first lane itself.
    lanes_.front()->context().run();
    for (auto& thread : threads) thread.join();
}

void IoLanes::stop() {
    for (auto& lane : lanes_) lane->context().stop();
}

void IoLanes::cancel_running() {
    for (auto& lane : lanes_) lane->database().cancel_running();
}

}  // namespace plinthwick::backend
