// Timings of the term search core on a real term file.
//
//   GLOSSIK_BENCH_FILE=word.txt search_bench [benchmark options] [TEXT...]
//
// Each TEXT is a search text in code page 932 bytes; "\xHH" stands for one
// byte, so "\x93\xfa\x96\x7b" is 日本. Without TEXT the comma-separated list in
// GLOSSIK_BENCH_TEXTS is used, and without that a default set. GLOSSIK_BENCH_MODE
// is "regular", "prefix" or "both" (the default).
//
// Cases, each per search text and mode:
//   LoadAndSearch   what the window does at every Enter: load the file afresh
//                   into the one TermTable it keeps, then search it (the
//                   table has been loaded once before timing starts)
//   Load            that load alone
//   Search          that search alone, on a table loaded once
//   SearchTermFile  the streaming pass of the command-line companion

#include "glossik/TermSearch.h"
#include "glossik/testing/FormSearches.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Text {
    std::string bytes;
    std::string label; // printable form for the case name
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Text ParseText(std::string_view written)
{
    Text t;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\\' && i + 3 < written.size() && written[i + 1] == 'x' &&
            HexDigit(written[i + 2]) >= 0 && HexDigit(written[i + 3]) >= 0) {
            t.bytes += static_cast<char>(HexDigit(written[i + 2]) * 16 + HexDigit(written[i + 3]));
            i += 3;
        } else {
            t.bytes += written[i];
        }
    }
    // Bytes outside printable ASCII, and the separators of case names, are
    // shown as \xHH so that the name survives a terminal and a CSV file.
    for (unsigned char c : t.bytes) {
        if (c > 0x20 && c < 0x7F && c != '/' && c != ',' && c != '"' && c != '\\') {
            t.label += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            t.label += hex;
        }
    }
    return t;
}

std::vector<Text> TextsFrom(int argc, char** argv)
{
    std::vector<Text> texts;
    for (int i = 1; i < argc; ++i)
        if (*argv[i] != '\0')
            texts.push_back(ParseText(argv[i]));
    if (!texts.empty())
        return texts;
    const char* env = std::getenv("GLOSSIK_BENCH_TEXTS");
    const std::string_view list = env && *env ? env : "to,xylophone,\\x93\\xfa\\x96\\x7b,qqzq";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos)
            comma = list.size();
        if (comma > start)
            texts.push_back(ParseText(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return texts;
}

// Stands for the window's grid: touches every hit so that none is optimised
// away, and costs no more than that.
struct HitSink {
    std::size_t bytes = 0;
    void operator()(int32_t, std::string_view left, std::string_view right)
    {
        bytes += left.size() + right.size();
    }
};

void Finish(benchmark::State& state, const std::string& file, int32_t hits)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec)
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                static_cast<int64_t>(size));
    state.counters["hits"] = hits;
}

// Loads the file into the table; when it cannot, the benchmark is skipped.
bool LoadOrSkip(benchmark::State& state, glossik::TermTable& table, const std::string& file)
{
    if (table.LoadTermFile(file) == glossik::LoadStatus::Loaded)
        return true;
    state.SkipWithError("cannot open the term file");
    return false;
}

// The encoding check every load makes of a file without a mark, on bytes
// already in memory: what it adds to a load.
void Detect(benchmark::State& state, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        std::size_t mark = 0;
        benchmark::DoNotOptimize(glossik::DetectFileEncoding(bytes, mark));
    }
    Finish(state, file, 0);
}

void LoadAndSearch(benchmark::State& state, const std::string& file, const Text& text,
                   int32_t prefixMode)
{
    // The window keeps its table from search to search: the first load, which
    // also grows the buffer into fresh memory, is not one of the timed ones.
    glossik::TermTable table;
    if (!LoadOrSkip(state, table, file))
        return;
    glossik::SearchState search;
    for (auto _ : state) {
        if (!LoadOrSkip(state, table, file))
            return;
        search.SearchText = text.bytes; // the fallback may have cut it last time
        search.PrefixMode = prefixMode;
        HitSink sink;
        glossik::SearchTerms(table, search, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    Finish(state, file, search.HitCount);
}

void Load(benchmark::State& state, const std::string& file)
{
    glossik::TermTable table;
    if (!LoadOrSkip(state, table, file))
        return;
    for (auto _ : state) {
        if (!LoadOrSkip(state, table, file))
            return;
        benchmark::DoNotOptimize(table.EntryCount());
    }
    Finish(state, file, table.EntryCount());
}

void Search(benchmark::State& state, const std::string& file, const Text& text, int32_t prefixMode)
{
    glossik::TermTable table;
    if (!LoadOrSkip(state, table, file))
        return;
    benchmark::DoNotOptimize(table.EntryCount()); // read whole: the search runs in memory
    glossik::SearchState search;
    for (auto _ : state) {
        search.SearchText = text.bytes;
        search.PrefixMode = prefixMode;
        HitSink sink;
        glossik::SearchTerms(table, search, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    Finish(state, file, search.HitCount);
}

void StreamSearch(benchmark::State& state, const std::string& file, const Text& text,
                  int32_t prefixMode)
{
    glossik::SearchState search;
    for (auto _ : state) {
        search.SearchText = text.bytes;
        search.PrefixMode = prefixMode;
        HitSink sink;
        if (glossik::SearchTermFile(file, search, sink) != glossik::LoadStatus::Loaded) {
            state.SkipWithError("cannot open the term file");
            return;
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    Finish(state, file, search.HitCount);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* fileEnv = std::getenv("GLOSSIK_BENCH_FILE");
    if (!fileEnv || !*fileEnv) {
        std::fprintf(stderr, "search_bench: set GLOSSIK_BENCH_FILE to a term file\n");
        return 2;
    }
    const std::string file = fileEnv;
    const std::string_view modeEnv =
        std::getenv("GLOSSIK_BENCH_MODE") ? std::getenv("GLOSSIK_BENCH_MODE") : "both";
    std::vector<std::pair<std::string, int32_t>> modes;
    if (modeEnv == "regular" || modeEnv == "both" || modeEnv.empty())
        modes.emplace_back("regular", 0);
    if (modeEnv == "prefix" || modeEnv == "both" || modeEnv.empty())
        modes.emplace_back("prefix", 1);
    if (modes.empty()) {
        std::fprintf(stderr, "search_bench: GLOSSIK_BENCH_MODE must be regular, prefix or both\n");
        return 2;
    }
    // Initialize took the options it knows; what is left are search texts, and
    // a left-over option is a typing error rather than a text.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--")) {
            std::fprintf(stderr, "search_bench: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    const std::vector<Text> texts = TextsFrom(argc, argv);

    // Whole-file passes take milliseconds: report them in milliseconds of wall
    // time, since reading the file is part of the cost.
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    configure(benchmark::RegisterBenchmark("Load", Load, file));
    configure(benchmark::RegisterBenchmark("Detect", Detect, file));
    for (const auto& [modeName, prefixMode] : modes) {
        for (const Text& text : texts) {
            const std::string suffix = "/" + modeName + "/" + text.label;
            configure(benchmark::RegisterBenchmark(("LoadAndSearch" + suffix).c_str(),
                                                   LoadAndSearch, file, text, prefixMode));
            configure(benchmark::RegisterBenchmark(("Search" + suffix).c_str(), Search, file, text,
                                                   prefixMode));
            configure(benchmark::RegisterBenchmark(("SearchTermFile" + suffix).c_str(),
                                                   StreamSearch, file, text, prefixMode));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
