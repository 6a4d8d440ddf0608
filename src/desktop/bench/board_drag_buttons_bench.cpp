// The drag loop polls board_drag_buttons with every pointer move; this
// measures one poll against the X server named by $DISPLAY.
#include <benchmark/benchmark.h>

#include "desktop/board_drag_buttons.hpp"

namespace {

void BM_BoardDragButtons(benchmark::State& state) {
    plinthwick::desktop::InputStateReader reader;
    if (!reader.connected()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        auto answer = plinthwick::desktop::board_drag_buttons("main", reader);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_BoardDragButtons);

void BM_WindowLabelRule(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(plinthwick::desktop::may_drag_board_cards("board-preview-6f1c2a"));
    }
}
BENCHMARK(BM_WindowLabelRule);

}  // namespace

BENCHMARK_MAIN();
