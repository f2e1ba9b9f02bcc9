// Timings of terms in a text: the index of a glossary's sources built, and
// look-ups with it kept.
//
//   GLOSSIK_BENCH_FILE=edict.txt GLOSSIK_BENCH_DOCUMENT=doc.txt intext_bench
//
// The document is a text in the glossary's encoding; the sentence case takes
// its first 500 characters.
//
// Cases:
//   Build     the index of every entry's source (the entries read once
//             before timing), with its memory beside the sources' bytes
//   BuildAsUtf8  the same, a code page 932 glossary's sources in UTF-8, as
//             the window builds it (and the companion on a terminal)
//   Read      the entries read from the file, as each look-up without a
//             cache reads them
//   Sentence  a look-up of 500 characters with the index kept
//   Document  a look-up of the whole document

#include "glossik/Cp932Encoding.h"
#include "glossik/TermIndex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace glossik;

std::string Slurp(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const EntryTable& Entries()
{
    static const EntryTable table = [] {
        EntryTable t;
        const char* name = std::getenv("GLOSSIK_BENCH_FILE");
        if (!name || ReadGlossaryEntries(name, GlossaryFormat::Detect, t) != LoadStatus::Loaded) {
            std::fprintf(stderr, "GLOSSIK_BENCH_FILE must name a glossary\n");
            std::exit(2);
        }
        return t;
    }();
    return table;
}

const TermIndex& Index()
{
    static const TermIndex index = [] {
        TermIndex i;
        i.Build(Entries());
        return i;
    }();
    return index;
}

const std::string& Document()
{
    static const std::string text = [] {
        const char* name = std::getenv("GLOSSIK_BENCH_DOCUMENT");
        if (!name) {
            std::fprintf(stderr, "GLOSSIK_BENCH_DOCUMENT must name a text\n");
            std::exit(2);
        }
        return Slurp(name);
    }();
    return text;
}

// The first n characters of the document.
std::string Head(std::size_t n)
{
    const std::string& d = Document();
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < d.size(); ++k) {
        const auto b = static_cast<unsigned char>(d[i]);
        if (Index().Encoding() == TextEncoding::Cp932)
            i += cp932::IsLeadByte(b) ? 2 : 1;
        else
            for (++i; i < d.size() && utf8::IsContinuation(static_cast<unsigned char>(d[i]));)
                ++i;
    }
    return d.substr(0, i);
}

void Build(benchmark::State& state)
{
    const EntryTable& table = Entries();
    std::size_t sourceBytes = 0;
    for (std::size_t i = 0; i < table.Size(); ++i)
        sourceBytes += table.First(i).size();
    std::size_t reserved = 0;
    for (auto _ : state) {
        TermIndex index;
        index.Build(table);
        reserved = index.ReservedBytes();
        benchmark::DoNotOptimize(reserved);
    }
    state.counters["entries"] = static_cast<double>(table.Size());
    state.counters["source_bytes"] = static_cast<double>(sourceBytes);
    state.counters["index_bytes"] = static_cast<double>(reserved);
    state.counters["ratio"] = static_cast<double>(reserved) / static_cast<double>(sourceBytes);
}

void BuildAsUtf8(benchmark::State& state)
{
    const EntryTable& table = Entries();
    std::size_t sourceBytes = 0;
    std::string utf8;
    for (std::size_t i = 0; i < table.Size(); ++i) {
        utf8.clear();
        encoding::AppendUtf8(table.First(i), utf8);
        sourceBytes +=
            table.Encoding() == TextEncoding::Cp932 ? utf8.size() : table.First(i).size();
    }
    std::size_t reserved = 0;
    for (auto _ : state) {
        TermIndex index;
        index.BuildAsUtf8(table, &encoding::AppendUtf8);
        reserved = index.ReservedBytes();
        benchmark::DoNotOptimize(reserved);
    }
    state.counters["source_bytes"] = static_cast<double>(sourceBytes);
    state.counters["index_bytes"] = static_cast<double>(reserved);
    state.counters["ratio"] = static_cast<double>(reserved) / static_cast<double>(sourceBytes);
}

void Read(benchmark::State& state)
{
    const char* name = std::getenv("GLOSSIK_BENCH_FILE");
    std::size_t entries = 0;
    for (auto _ : state) {
        EntryTable table;
        ReadGlossaryEntries(name, GlossaryFormat::Detect, table);
        entries = table.Size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void LookUp(benchmark::State& state, const std::string& text)
{
    const TermIndex& index = Index();
    std::size_t listed = 0;
    for (auto _ : state) {
        listed = index.List(text).size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["listed"] = static_cast<double>(listed);
}

void Sentence(benchmark::State& state)
{
    LookUp(state, Head(500));
}

void WholeDocument(benchmark::State& state)
{
    LookUp(state, Document());
}

BENCHMARK(Build)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuildAsUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Read)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sentence)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(WholeDocument)->Name("Document")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
