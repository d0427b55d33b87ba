// Builder's layout on a skin too small for the project: the least window size that holds every control
// (each keeping clear of those it can meet as the window shrinks), for 10,000 and 100,000 controls. A
// step that grows as n log n or slower than linear shows a time per control that rises with the count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "bench/BenchTable.h"
#include "runtime/VXBuilder.h"

namespace {

// Count buttons, labels and fields as a project places them: rows of 30 x 30 buttons along a wide
// window, held by each corner in turn, and every fifth a field that stretches with the window's width.
std::vector<TPlacedControl> Placed(int Count) {
  static const TAnchors anchors[] = {
      {akLeft, akTop}, {akTop, akRight}, {akLeft, akBottom}, {akRight, akBottom}, {akLeft, akTop, akRight}};
  std::vector<TPlacedControl> placed;
  placed.reserve(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const int left = (i * 37) % 2400, top = (i / 64) * 7 % 1600;
    placed.push_back({Bounds(left, top, i % 5 == 4 ? 120 : 30, i % 5 == 4 ? 18 : 30), anchors[i % 5]});
  }
  return placed;
}

void BM_BuilderLayout(benchmark::State& State) {
  const std::vector<TPlacedControl> placed = Placed(static_cast<int>(State.range(0)));
  for (auto _ : State)
    benchmark::DoNotOptimize(HoldingSize(placed, {2430, 1630}));
  State.counters["per_control"] =
      benchmark::Counter(static_cast<double>(State.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_BuilderLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The row of the benchmark table: the time per control of the larger layout against that of the smaller;
// a linear step keeps them alike, and 1.2 is ten times the controls in less than twelve times the time.
[[maybe_unused]] const bool kTableRows = [] {
  TableRow("Builder's layout on a too-small skin per control, 100000 vs 10000 (itself)",
           "BM_BuilderLayout/100000@100000", "BM_BuilderLayout/10000@10000", "1.2");
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  // Every size takes its buffers from memory the process already holds, as the smaller ones do anyway:
  // without this, only the larger layouts would have theirs mapped afresh (and faulted in page by page)
  // on every repetition.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
