// Round trip page -> native -> page for a synchronous command, measured in the
// real window of the fixture application: the page awaits 10,000 calls one
// after another, and the native side notes when each message arrives; the
// interval between two arrivals is one full round trip.
//   cmake --build <dir> --target plinthwick_ipc_bench && <dir>/src/app/plinthwick_ipc_bench
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app_process.hpp"

namespace {

using plinthwick::Json;

void measure(plinthwick::testing::AppProcess& app, const char* command, const char* args) {
    constexpr int calls = 10000;
    app.request({{"op", "trace"}, {"enabled", true}});
    auto done =
        app.eval(std::string("const shell = window.__PLINTHWICK_SHELL__;"
                             "for (let i = 0; i < ") +
                 std::to_string(calls) + "; i++) await shell.invoke('" + command + "', " + args + "); return true");
    auto trace = app.request({{"op", "trace"}, {"enabled", false}});
    if (!done || !trace) {
        std::fprintf(stderr, "%s: %s\n", command, done ? trace.error().c_str() : done.error().c_str());
        return;
    }
    std::vector<double> intervals;
    for (std::size_t i = 1; i < trace->size(); ++i) {
        intervals.push_back(((*trace)[i].get<double>() - (*trace)[i - 1].get<double>()) / 1e6);
    }
    std::ranges::sort(intervals);
    auto at = [&](double q) { return intervals[static_cast<std::size_t>(q * (intervals.size() - 1))]; };
    double total = 0;
    for (double v : intervals) total += v;
    std::printf("%-34s calls %zu  median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms  total %.2f s\n", command,
                trace->size(), at(0.5), at(0.9), at(0.99), intervals.back(), total / 1000);
}

}  // namespace

int main() {
    plinthwick::testing::AppProcess app;
    if (!app.start() || !app.wait_for_visible("main", true) ||
        !app.wait_until("return typeof window.__PLINTHWICK_SHELL__ === 'object'")) {
        std::fprintf(stderr, "the fixture application did not start (is there a display?)\n");
        return 1;
    }
    app.eval(
        "await window.__PLINTHWICK_SHELL__.invoke('persistent_storage_write', {key: 'bench', value: 'v'}); return 1");
    measure(app, "native_screen_uses_system_picker", "{}");
    measure(app, "persistent_storage_read", "{key: 'bench'}");
    return 0;
}
