#pragma once

#include "ipc/command_table.hpp"
#include "store/persistent_storage.hpp"

namespace plinthwick::store {

// persistent_storage_load, _read, _write and _compare_write over `storage`,
// which must outlive the table's use.
void bind_store_commands(ipc::CommandTable& table, PersistentStorage& storage);

}  // namespace plinthwick::store
