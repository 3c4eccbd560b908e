// The cost of one motion tick, and proof that it allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/motion.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Counts every allocation in the process while the benchmark runs. GCC sees the free()
// below pair with a new-expression elsewhere and warns; the pairing is ours and sound.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

static void BM_MotionTick(benchmark::State& state) {
    pendrel::MotionState motion{pendrel::kTrue, pendrel::kTrue,     0, 1920, 0,
                                1040,           pendrel::kMoveBoth, 90};
    pendrel::Point pointer{17, 29};
    const long before = g_allocations.load();
    for (auto _ : state) {
        const pendrel::TickResult next = pendrel::MotionTick(pointer, motion);
        motion.blnMoveRight = next.blnMoveRight;
        motion.blnMoveDown = next.blnMoveDown;
        pointer = next.position;
        benchmark::DoNotOptimize(pointer);
    }
    state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
}
BENCHMARK(BM_MotionTick);

BENCHMARK_MAIN();
