// lint on one domain written in 2^k spellings (k letters, each a small or a capital u umlaut):
// time, findings and the bytes of their messages grow with the lines, not with their pairs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/lint/contact_lint.h"

namespace {

std::string SpellingsList(unsigned letters) {
    std::string list;
    for (unsigned mask = 0; mask < (1U << letters); ++mask) {
        list += "*@";
        for (unsigned i = 0; i < letters; ++i) {
            list += (mask >> i) & 1U ? "\xC3\x9C" : "\xC3\xBC";
        }
        list += ".de\r\n";
    }
    return list;
}

void BM_LintVariantSpellings(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "lint-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string path = folder + "/varianten.kontakt";
    std::ofstream(path, std::ios::binary) << SpellingsList(static_cast<unsigned>(state.range(0)));
    std::size_t findings = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        findings = 0;
        bytes = 0;
        core::LintContactLists({path}, [&](const core::LintFinding& finding) {
            ++findings;
            bytes += finding.path.size() + finding.message.size() + 16;
        });
    }
    state.counters["spellings"] = static_cast<double>(1U << state.range(0));
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["output_bytes"] = static_cast<double>(bytes);
    std::remove(path.c_str());
    ::rmdir(folder.c_str());
}
BENCHMARK(BM_LintVariantSpellings)->Arg(8)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
