// The derivation in memory: lines to entries into the collection, and the sorted read-out.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "core/whitelist/whitelist_collection.h"
#include "core/whitelist/whitelist_entry.h"

namespace {

std::vector<std::string> MakeLines(std::size_t count, std::size_t domains) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> pick(0, domains - 1);
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back("Kontakt" + std::to_string(i % 97) + "@Firma" +
                        std::to_string(pick(random)) + ".example.de");
    }
    return lines;
}

void Collect(const std::vector<std::string>& lines, core::WhitelistCollection& whitelist) {
    std::string entry;
    for (const std::string& line : lines) {
        if (core::EntryFromLine(line, entry)) {
            whitelist.Add(entry);
        }
    }
}

// The order is built once outside the timed loop, while the collection is made anew in each
// iteration. A collection kept between iterations would already hold the entries from the second
// one on.
void BM_CollectLines(benchmark::State& state) {
    const auto lines = MakeLines(100000, static_cast<std::size_t>(state.range(0)));
    const core::ListOrder order("de_DE");
    for (auto _ : state) {
        core::WhitelistCollection whitelist(order);
        Collect(lines, whitelist);
        benchmark::DoNotOptimize(whitelist.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
// The number of lines stays at 100000 and only the domains vary: about 100 lines for each domain
// in the first case, about one in the second.
BENCHMARK(BM_CollectLines)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OrderedReadOut(benchmark::State& state) {
    const auto lines = MakeLines(static_cast<std::size_t>(state.range(0)),
                                 static_cast<std::size_t>(state.range(0)));
    const core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    Collect(lines, whitelist);
    for (auto _ : state) {
        benchmark::DoNotOptimize(whitelist.Ordered());
    }
    // The rate counts collected entries, not the lines they came from.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(whitelist.size()));
}
BENCHMARK(BM_OrderedReadOut)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
