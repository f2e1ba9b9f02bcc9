// One whole search command of the window (SpeedButton2Click: load, search,
// grid, status text, height) against the core's load and search of the same
// file and text, in one process on the offscreen platform.
//
//   GLOSSIK_BENCH_FILE=glossary.txt window_bench

#include "results/StringGrid.h"
#include "window/Cp932Text.h"
#include "window/TFZel.h"

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/resource.h>

namespace {

// Minor page faults so far: touching fresh memory is what costs most here.
long Faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

std::string BenchFile()
{
    const char* file = std::getenv("GLOSSIK_BENCH_FILE");
    return file ? file : "word.txt";
}

void WindowSearch(benchmark::State& state, const char* text, int32_t prefixMode)
{
    glossik::ui::UZel unit;
    glossik::ui::TFZel form(unit);
    form.SetSearchWaits(true); // each command timed to its outcome
    unit.TermFileName = QString::fromStdString(BenchFile());
    unit.PrefixMode = prefixMode;
    form.Edit1->setText(QString::fromUtf8(text));
    for (int i = 0; i < 4; ++i) // the first searches grow the buffers; time the ones after
        form.SpeedButton2Click();
    const long faults = Faults();
    for (auto _ : state) {
        form.SpeedButton2Click();
        benchmark::DoNotOptimize(unit.HitCount);
    }
    state.counters["faults"] = benchmark::Counter(static_cast<double>(Faults() - faults),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["hits"] = unit.HitCount;
    state.counters["rows"] = form.Sgrid->RowCount();
}

void CoreSearch(benchmark::State& state, const char* text, int32_t prefixMode)
{
    glossik::TermTable table;
    glossik::SearchState search;
    const std::string bytes = glossik::ui::SearchBytes(QString::fromUtf8(text));
    const std::string file = BenchFile();
    long faults = 0;
    bool first = true;
    for (auto _ : state) {
        if (first) {
            // Grow the buffers outside the count, as for the window.
            state.PauseTiming();
            table.LoadTermFile(file);
            faults = Faults();
            state.ResumeTiming();
            first = false;
        }
        table.LoadTermFile(file);
        search.SearchText = bytes;
        search.PrefixMode = prefixMode;
        std::size_t seen = 0;
        glossik::SearchTerms(table, search, [&](int32_t, std::string_view l, std::string_view r) {
            seen += l.size() + r.size();
        });
        benchmark::DoNotOptimize(seen);
    }
    state.counters["hits"] = search.HitCount;
    state.counters["faults"] = benchmark::Counter(static_cast<double>(Faults() - faults),
                                                  benchmark::Counter::kAvgIterations);
}

// Regular search, and prefix search (the window's 前 mode) for a text whose
// first byte is common ("t") and for one in Japanese (日本).
BENCHMARK_CAPTURE(CoreSearch, about100, "guitar", 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowSearch, about100, "guitar", 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CoreSearch, frequent, "to", 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowSearch, frequent, "to", 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CoreSearch, prefix_to, "to", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WindowSearch, prefix_to, "to", 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CoreSearch, prefix_nihon, "\xE6\x97\xA5\xE6\x9C\xAC", 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WindowSearch, prefix_nihon, "\xE6\x97\xA5\xE6\x9C\xAC", 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings; // the window reads its settings; never the user's own
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
