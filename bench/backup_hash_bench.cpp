// The digests an in-place write takes of the bytes it writes and of those it replaces, in bytes a
// second; bench/README.md puts it beside sha256sum over the same amount.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/files/sha256.h"

namespace {

void BM_Sha256(benchmark::State& state) {
    std::string bytes(static_cast<std::size_t>(state.range(0)), '\0');
    std::uint32_t seed = 2463534242U;
    for (char& byte : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        byte = static_cast<char>(seed);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::Sha256::Of(bytes));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(4096)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
