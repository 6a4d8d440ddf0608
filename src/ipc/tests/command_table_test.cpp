/*
 * Pins down the standard command table: how many commands it declares, how long their names are,
 * and how bodies are bound to them. Each test builds its own table, so a binding made in one is
 * not seen by another.
 */
#include <gtest/gtest.h>

#include <set>

#include "ipc/command_table.hpp"

namespace plinthwick::ipc {
namespace {

TEST(CommandTableTest, DeclaresTheFullSetWithDistinctNamesOfEightToThirtyThreeBytes) {
    auto table = CommandTable::standard();
    EXPECT_EQ(table.size(), 117u);
    // No body is bound yet, so the unbound names are the complete set. The std::set would shrink
    // below 117 if a name occurred twice.
    auto names = table.unbound_names();
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), 117u);
    for (const auto& name : names) {
        EXPECT_GE(name.size(), 8u) << name;
        EXPECT_LE(name.size(), 33u) << name;
    }
}

TEST(CommandTableTest, BindingAttachesTheBodyOfThatCommandOnly) {
    auto table = CommandTable::standard();
    table.bind("persistent_storage_load", [](const CommandCall&) -> CommandResult { return Json::object(); });
    EXPECT_TRUE(table.find("persistent_storage_load")->body);
    EXPECT_FALSE(table.find("persistent_storage_read")->body);
    EXPECT_EQ(table.unbound_names().size(), 116u);
}

TEST(CommandTableDeathTest, BindingAnUndeclaredOrAlreadyBoundNameEndsTheProcess) {
    auto body = [](const CommandCall&) -> CommandResult { return Json(); };
    // The statement runs in a child process, so the test itself survives. "pi_promptx" merely
    // extends a declared name, which shows that a prefix is no match.
    EXPECT_DEATH(
        {
            auto table = CommandTable::standard();
            table.bind("pi_promptx", body);
        },
        "pi_promptx: no such command");
    EXPECT_DEATH(
        {
            auto table = CommandTable::standard();
            table.bind("pi_prompt", body);
            table.bind("pi_prompt", body);
        },
        "pi_prompt: already bound");
}

}  // namespace
}  // namespace plinthwick::ipc
