// The soft extended operations per call, beside the x87 ones of long double where there are
// any: 1024 operand pairs over the program's exponents (40- and 64-bit significands), walked
// round, so that the time of one item is that of one operation with its loads and stores.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "spline/soft_extended.h"

namespace {
// Being a constant power of two, this lets the step (i + 1) % PAIRS compile to a mask rather than
// a division, which would weigh on operations this short. At i = 1023 the step gives 1024 % 1024 =
// 0, so the index stays in range.
constexpr size_t PAIRS = 1024;

// a and b the operand pairs; c the values of a moved to about 10^6 (for rounding to integers).
struct Pairs {
  std::vector<SoftExtended> a, b, c;
  Pairs() : a(PAIRS), b(PAIRS), c(PAIRS) {
    // With the fixed seed, and plain remainders instead of library distributions, every run gets
    // the same operands. The order of the draws is part of that: another call to random() in
    // between changes all later pairs.
    std::mt19937_64 random(2026);
    for (size_t i = 0; i < PAIRS; ++i) {
      a[i] = value(random);
      b[i] = value(random);
      c[i] = a[i];
      // Keeps the sign and significand of a but replaces its exponent, so magnitudes lie from 2^20
      // up to just below 2^21 and fit a 64-bit integer; a itself reaches about 2^300.
      c[i].sign_and_exponent = static_cast<uint16_t>((a[i].sign_and_exponent & SOFT_EXTENDED_SIGN) |
                                                     (SOFT_EXTENDED_BIAS + 20));
    }
  }
  static SoftExtended value(std::mt19937_64& random) {
    // The top bit is set explicitly, so each operand is normalised and none is zero; the divisions
    // therefore never meet a zero divisor.
    uint64_t significand = (uint64_t{1} << 63) | random();
    if (random() % 2 == 0) significand &= ~((uint64_t{1} << 24) - 1);  // a stored real's 40 bits
    // Exponents run from -300 to 300, so a product or quotient stays near 2^600 at most, far
    // inside the 15-bit exponent range.
    int exponent = static_cast<int>(random() % 601) - 300;
    uint16_t sign = random() % 2 == 0 ? 0 : SOFT_EXTENDED_SIGN;
    return {significand, static_cast<uint16_t>(sign | (exponent + SOFT_EXTENDED_BIAS))};
  }
};

const Pairs& pairs() {
  // Built on the first call and shared read-only afterwards; benchmarks call this before their
  // timed loop, so the generation is not measured.
  static const Pairs instance;
  return instance;
}

// The operation is a template argument, so each instance calls it directly, not through a pointer
// loaded at run time.
template <SoftExtended (*Operation)(SoftExtended, SoftExtended)>
void BM_Soft(benchmark::State& state) {
  const Pairs& p = pairs();
  size_t i = 0;
  for (auto _ : state) {
    SoftExtended r = Operation(p.a[i], p.b[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Soft<soft_add>)->Name("soft_add");
BENCHMARK(BM_Soft<soft_sub>)->Name("soft_sub");
BENCHMARK(BM_Soft<soft_mul>)->Name("soft_mul");
BENCHMARK(BM_Soft<soft_div>)->Name("soft_div");

void BM_SoftLess(benchmark::State& state) {
  const Pairs& p = pairs();
  size_t i = 0;
  for (auto _ : state) {
    bool r = soft_less(p.a[i], p.b[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoftLess)->Name("soft_less");

void BM_SoftToInt64(benchmark::State& state) {
  const Pairs& p = pairs();
  size_t i = 0;
  for (auto _ : state) {
    int64_t r = soft_to_int64(p.c[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoftToInt64)->Name("soft_to_int64");

void BM_SoftFromScaled(benchmark::State& state) {
  const Pairs& p = pairs();
  size_t i = 0;
  for (auto _ : state) {
    // Both significands have their top bit set, so the wide value does too, whichever half is the
    // high one.
    Unsigned128 m = wide_from_halves(p.a[i].significand, p.b[i].significand);
    SoftExtended r = soft_from_scaled(false, m, -100, true);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SoftFromScaled)->Name("soft_from_scaled");

#if defined(__x86_64__) || defined(__i386__)
long double hardware(SoftExtended x) {
  long double v = 0;
  // Copies the bits without rounding: the x87 format holds the significand in its first 8 bytes
  // and the sign with the exponent in the next 2.
  std::memcpy(&v, &x.significand, sizeof x.significand);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.sign_and_exponent, sizeof x.sign_and_exponent);
  return v;
}

struct HardwarePairs {
  std::vector<long double> a, b, c;
  // Converts the same operands ahead of timing, so index i means the same pair in the soft and x87
  // loops.
  HardwarePairs() : a(PAIRS), b(PAIRS), c(PAIRS) {
    for (size_t i = 0; i < PAIRS; ++i) {
      a[i] = hardware(pairs().a[i]);
      b[i] = hardware(pairs().b[i]);
      c[i] = hardware(pairs().c[i]);
    }
  }
};

const HardwarePairs& hardware_pairs() {
  static const HardwarePairs instance;
  return instance;
}

enum class Op { ADD, SUB, MUL, DIV };

template <Op O>
void BM_X87(benchmark::State& state) {
  const HardwarePairs& p = hardware_pairs();
  size_t i = 0;
  for (auto _ : state) {
    long double x = p.a[i], y = p.b[i];
    // O is known at compile time, so the choice folds away and only one operation remains in the
    // loop.
    long double r = O == Op::ADD ? x + y : O == Op::SUB ? x - y : O == Op::MUL ? x * y : x / y;
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_X87<Op::ADD>)->Name("x87_add");
BENCHMARK(BM_X87<Op::SUB>)->Name("x87_sub");
BENCHMARK(BM_X87<Op::MUL>)->Name("x87_mul");
BENCHMARK(BM_X87<Op::DIV>)->Name("x87_div");

void BM_X87Llrint(benchmark::State& state) {
  const HardwarePairs& p = hardware_pairs();
  size_t i = 0;
  for (auto _ : state) {
    // Reads c because llrint has no defined result for values beyond long long, which many of a
    // would be.
    long long r = std::llrint(p.c[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % PAIRS;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_X87Llrint)->Name("x87_llrint");
#endif
}  // namespace

BENCHMARK_MAIN();
