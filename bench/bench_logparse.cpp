// The log reader's per-line work on lines held in memory (no file, no page faults): the line
// parser of the device's line shape, the parser of unquoted lines and the general parser, and
// newline counting. The whole load is measured by bench/load_bench.sh.
#include "core/io/logparse.h"
#include "core/io/logwriter.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string_view>
#include <string>
#include <vector>

namespace {

// 200000 device lines of 6 channels, as the generator writes them.
const std::vector<std::string>& Lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const double scale[] = {40, 40, 40, 70, 8, 600};
        double level[6];
        for (int c = 0; c < 6; ++c) level[c] = scale[c];
        char buf[kav::kLogFieldMax];
        for (int j = 0; j < 200000; ++j) {
            const int tenths = 420000 + j;
            std::snprintf(buf, sizeof buf, "17.10.2012 %02d:%02d:%02d,%d;", tenths / 36000, tenths / 600 % 60,
                          tenths / 10 % 60, tenths % 10);
            std::string line = buf;
            for (int c = 0; c < 6; ++c) {
                level[c] += (scale[c] - level[c]) * 0.001 + scale[c] * 0.05 * (u(rng) - 0.5);
                line.append(buf, std::size_t(kav::FormatLogValue(float(level[c]), buf)));
                line += ';';
            }
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

// The lines one after the other in one block with room behind it, as the reader holds them.
struct Block {
    std::string bytes;
    std::vector<std::string_view> lines;
};

const Block& LinesInBlock() {
    static const Block block = [] {
        Block b;
        for (const auto& l : Lines()) b.bytes += l + '\n';
        std::size_t at = 0;
        for (const auto& l : Lines()) {
            b.lines.emplace_back(std::string_view(b.bytes).substr(at, l.size()));
            at += l.size() + 1;
        }
        b.bytes.reserve(b.bytes.size() + 64);
        return b;
    }();
    return block;
}

void Run(benchmark::State& state, bool general) {
    const Block& block = LinesInBlock();
    float values[6];
    for (auto _ : state) {
        kav::logparse::LineParser parser(6);
        double sum = 0;
        for (std::string_view l : block.lines) {
            const auto r = general ? parser.ParseGeneral(l, values) : parser.Parse(l, values);
            sum += r.time + values[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(block.lines.size()));
}

void BM_ParseLine(benchmark::State& state) { Run(state, false); }
void BM_ParseLineGeneral(benchmark::State& state) { Run(state, true); }

// The same lines with a comment each: the parser of unquoted lines takes them.
void BM_ParseLineWithTrailingText(benchmark::State& state) {
    static std::vector<std::string> lines = [] {
        auto l = Lines();
        for (auto& s : l) s += "CHallo";
        return l;
    }();
    float values[6];
    for (auto _ : state) {
        kav::logparse::LineParser parser(6);
        double sum = 0;
        for (const std::string& l : lines) sum += parser.Parse(l, values).time;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lines.size()));
}

void BM_ParseValue(benchmark::State& state) {
    const char* fields[] = {"39,59", "8,097", "589,0", "1235", "-12,375", "<0,2", "12.5 nT"};
    for (auto _ : state) {
        float sum = 0;
        for (const char* f : fields) sum += kav::logparse::ParseValue(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 7);
}

BENCHMARK(BM_ParseLine);
BENCHMARK(BM_ParseLineGeneral);
BENCHMARK(BM_ParseLineWithTrailingText);
BENCHMARK(BM_ParseValue);

}  // namespace

BENCHMARK_MAIN();
