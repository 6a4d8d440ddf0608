/*
 * Plays both the running instance and the later launch inside one process, each test in its own
 * temporary folder. flock ties a lock to the open file and not to the process, so a second
 * acquire() in the same folder meets the lock as another process would.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "shell/single_instance.hpp"

namespace plinthwick::shell {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/plinthwick-instance-XXXXXX";
        // mkdtemp() creates the folder with mode 0700, which meets acquire()'s demand for a
        // private folder.
        dir = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SingleInstanceTest, LaterLaunchHandsOverToTheRunningOne) {
    auto primary = SingleInstance::acquire(dir);
    ASSERT_TRUE(primary) << primary.error();
    ASSERT_EQ(primary->role(), SingleInstance::Role::Primary);

    std::atomic<int> restores = 0;
    // The second acquire() waits for an acknowledgement, so the running side has to serve from
    // another thread. The counter goes up just for an empty link, so it also checks that none was
    // invented.
    std::thread running([&] { primary->serve_one([&](const std::string& link) { restores += link.empty(); }); });
    auto second = SingleInstance::acquire(dir);
    // The join comes before the assertions: a failing ASSERT leaves the function, and destroying a
    // thread that is still joinable ends the program.
    running.join();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);
    EXPECT_EQ(restores, 1);
}

TEST_F(SingleInstanceTest, TheLaterLaunchsLinkReachesTheRunningOne) {
    auto primary = SingleInstance::acquire(dir);
    ASSERT_TRUE(primary) << primary.error();
    // long enough to arrive in more than one read
    const std::string link = "plinthwick://app/accept-invite?token=" + std::string(3000, 'a');
    std::string handed;
    std::thread running([&] { primary->serve_one([&](const std::string& got) { handed = got; }); });
    auto second = SingleInstance::acquire(dir, link);
    // After the join, `handed` can be read without a race.
    running.join();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(handed, link);
    EXPECT_FALSE(SingleInstance::acquire(dir, "plinthwick://app/x\nrestore"))
        << "a line break would end the request early";
}

TEST_F(SingleInstanceTest, LockIsFreedWhenTheRunningInstanceEnds) {
    {
        // The inner scope destroys the first instance, and with it the lock, before the next
        // acquire().
        auto primary = SingleInstance::acquire(dir);
        ASSERT_TRUE(primary && primary->role() == SingleInstance::Role::Primary);
    }
    auto next = SingleInstance::acquire(dir);
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->role(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, RefusesAFolderOthersCanWrite) {
    ::chmod(dir.c_str(), 0777);
    auto instance = SingleInstance::acquire(dir);
    ASSERT_FALSE(instance);
    // The check looks for part of the Italian error message, so rewording that message means
    // changing this line.
    EXPECT_NE(instance.error().find("non è privata"), std::string::npos);
}

}  // namespace
}  // namespace plinthwick::shell
