// The plot drawn into the memory screen: graphics_init (the screen cleared), the axis and both
// passes, as plot_spline does them in a run. Target: at most 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/console_headless.h"
#include "platform/system_text_files.h"
#include "platform/graphics_memory.h"
#include "screens/plot.h"
#include "task/run_task.h"

namespace {
// Rows of the report that the plot does not need.
class NoRows : public SplineRows {
 public:
  void coefficient_row(int, Real, Real, Real, Real) override {}
  void midpoint_heading() override {}
  void midpoint_row(Real, Real, Real) override {}
};

using Nodes = ProblemData;

// count nodes of a wave over [0, 6]; 3 nodes give (0, 0), (3, 1), (6, 0) shapes alike.
Nodes wave(int count) {
  Nodes d;
  d.n = -1;
  for (int k = 0; k < count; ++k) {
    long double x = 6.0L * k / (count - 1);
    ++d.n;
    d.X[d.n] = store(x);
    d.F[d.n] = store(std::sin(1.3L * x) + 0.3L * x);
  }
  NoRows discard;
  build_spline(d.n, d.X, d.F, d.c, discard);
  return d;
}

void BM_PlotIntoMemory(benchmark::State& state) {
  Nodes d = wave(static_cast<int>(state.range(0)));
  SystemTextFiles files;
  HeadlessConsole console(files);
  MemoryGraphics graphics(console);
  PlotValues plot{};
  for (auto _ : state) {
    plot_spline(graphics, d.n, d.X, d.F, d.c, plot);
    benchmark::DoNotOptimize(graphics.pixels()[140 * GRAPHICS_WIDTH + 300]);
    graphics_close(graphics);
  }
  state.counters["segments"] = static_cast<double>(graphics.lines().size());
}
BENCHMARK(BM_PlotIntoMemory)->Arg(3)->Arg(7)->Arg(101)->Unit(benchmark::kMicrosecond);

// The device's share: the same init and segments, replayed without the numerics.
void BM_DeviceAlone(benchmark::State& state) {
  Nodes d = wave(static_cast<int>(state.range(0)));
  SystemTextFiles files;
  HeadlessConsole console(files);
  MemoryGraphics recorder(console);
  PlotValues plot{};
  plot_spline(recorder, d.n, d.X, d.F, d.c, plot);
  std::vector<DrawnLine> lines = recorder.lines();
  MemoryGraphics graphics(console);
  for (auto _ : state) {
    int driver = 0, mode = 0;
    graphics_init(graphics, driver, mode, "");
    graphics_background(graphics, 7);
    for (const DrawnLine& line : lines) {
      graphics_colour(graphics, line.colour);
      graphics_line_style(graphics, 0, 0, line.thick ? 3 : 1);
      graphics_line(graphics, line.x1, line.y1, line.x2, line.y2);
    }
    benchmark::DoNotOptimize(graphics.pixels()[140 * GRAPHICS_WIDTH + 300]);
    graphics_close(graphics);
  }
}
BENCHMARK(BM_DeviceAlone)->Arg(7)->Unit(benchmark::kMicrosecond);

// One stored real: the rounding that every step of a pass does seven times or more.
void BM_Store(benchmark::State& state) {
  long double v = 1.2345678901234567L;
  for (auto _ : state) {
    Real r = store(v);
    benchmark::DoNotOptimize(r);
    v += 1e-7L;
  }
}
BENCHMARK(BM_Store);
}  // namespace

BENCHMARK_MAIN();
