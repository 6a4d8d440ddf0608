#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agent/agent_commands.hpp"
#include "agent/pi_state.hpp"
#include "common/event_sink.hpp"
#include "env/node_config.hpp"
#include "env/tests/scratch_dir.hpp"
#include "ipc/command_table.hpp"

namespace plinthwick::agent::test_support {

// The application's command table with the agent commands bound over a
// state; runs a command's body as the dispatcher would after its checks.
class AgentCommands {
public:
    explicit AgentCommands(PiState& state) : table_(ipc::CommandTable::standard()) {
        bind_agent_commands(table_, state);
    }
    ipc::CommandResult operator()(std::string_view name, const Json& args) const {
        return table_.find(name)->body({args, "main", nullptr});
    }

private:
    ipc::CommandTable table_;
};

class RecordingSink : public EventSink {
public:
    void emit_all(std::string_view event, const Json& payload) override {
        {
            std::lock_guard lock(mutex_);
            events_.emplace_back(std::string{event}, payload);
        }
        changed_.notify_all();
    }
    void emit_to(std::string_view, std::string_view, const Json&) override {}

    std::vector<std::pair<std::string, Json>> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    bool wait_for(const std::function<bool(const Json&)>& wanted,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            for (const auto& [name, payload] : events_) {
                if (name == "pi-event" && wanted(payload)) return true;
            }
            return false;
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, Json>> events_;
};

// A scratch home and product folder whose node.json names this machine's
// Node.js, and a resources folder holding either the real host program or a
// small stand-in written by the test.
class HostFixture {
public:
    explicit HostFixture(const Json& host_settings = Json::object()) {
        places_.home = dir_.path() / "home";
        places_.product_dir = places_.home / ".plinthwick";
        places_.resource_dir = std::filesystem::path{PLINTHWICK_TEST_RESOURCE_DIR};
        places_.repo_root = dir_.path() / "repo";
        std::filesystem::create_directories(places_.home);
        (void)env::write_node_config(places_, {std::string{PLINTHWICK_TEST_NODE}, "system"});
        dir_.write("home/.plinthwick/pi/agent-host.json", host_settings.dump());
        // The host finds its settings through HOME (the remote kind keeps only HOME).
        saved_home_ = std::getenv("HOME") ? std::optional<std::string>{std::getenv("HOME")} : std::nullopt;
        ::setenv("HOME", places_.home.c_str(), 1);
        ::unsetenv("PLINTHWICK_HOME");
        ::unsetenv("PLINTHWICK_AGENT_HOST_SETTINGS");
    }
    ~HostFixture() {
        if (saved_home_) ::setenv("HOME", saved_home_->c_str(), 1);
    }

    // Replaces the host program with `source` (an ES module).
    void use_stand_in_host(const std::string& source) {
        dir_.write("resources/runtime/pi-app/pi-host/rpc.mjs", source);
        places_.resource_dir = dir_.path() / "resources";
    }

    const env::Places& places() const { return places_; }
    env::test_support::ScratchDir& dir() { return dir_; }
    RecordingSink& sink() { return sink_; }

private:
    env::test_support::ScratchDir dir_;
    env::Places places_;
    RecordingSink sink_;
    std::optional<std::string> saved_home_;
};

// Answers per method so the client's reading can be checked line by line;
// any other method is echoed back with the kind of host that saw it.
inline const char* stand_in_host = R"JS(
import { createInterface } from 'node:readline';
const out = (text) => process.stdout.write(text);
createInterface({ input: process.stdin }).on('line', (line) => {
  const request = JSON.parse(line);
  const reply = (fields) => out(JSON.stringify({ type: 'response', id: request.id, ...fields }) + '\n');
  switch (request.method) {
    case 'env': reply({ result: Object.fromEntries(['PATH', 'FENNICK_REMOTE_RUN', 'LC_ALL', 'FENNICK_TOKEN_DIR', 'npm_config_prefix'].map((k) => [k, process.env[k] ?? null])) }); break;
    case 'noise':
      out('this is not json\n');
      out(Buffer.from([0x7b, 0xff, 0xfe, 0x0a]));
      out(JSON.stringify({ type: 'response', id: 'req-999999', result: 1 }) + '\n');
      out(JSON.stringify({ type: 'other', id: request.id }) + '\n');
      out(JSON.stringify({ type: 'event' }) + '\n');
      out(JSON.stringify({ type: 'event', payload: { type: 'text_delta', sessionKey: 's', text: '\u00e8' } }) + '\n');
      reply({ result: 'after noise' });
      break;
    case 'bare': reply({}); break;
    case 'failBare': reply({ success: false }); break;
    case 'failEmpty': reply({ success: false, error: '' }); break;
    case 'textSuccess': reply({ success: 'yes', result: 7 }); break;
    case 'crash':
      process.stderr.write('Error: boom\n    at run (node:internal/main:1:1)\nNode.js v20.0.0\n', () => process.exit(1));
      break;
    case 'hang': break;
    default: reply({ success: true, result: { line, remote: process.env.FENNICK_REMOTE_RUN ?? null } });
  }
});
)JS";

}  // namespace plinthwick::agent::test_support
