#pragma once
// What the tab-separated and CSV fuzzers share. Input: one byte for the
// mode (0 regular search first, anything else prefix search first), one
// byte L, L bytes of search text, then the glossary, read as code page 932.
// Each input is searched three ways that must agree: the entries parsed into
// a table, the text in memory by the form's own road, and the file read
// from disk in pieces.

#include "glossik/Glossary.h"
#include "glossik/testing/FormSearches.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace glossik::fuzz {

inline void Require(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct Entry {
    std::string first, second, comment;
    bool operator==(const Entry&) const = default;
};

struct Entries final : EntrySink {
    std::vector<Entry> all;
    void Add(std::string_view first, std::string_view second, std::string_view comment) override
    {
        all.push_back({std::string(first), std::string(second), std::string(comment)});
    }
};

struct Input {
    std::int32_t mode = 0;
    std::string text;
    std::string_view glossary;
    bool writeFile = false; // one input in eight, see Split
};

inline bool Split(const std::uint8_t* data, std::size_t size, Input& in)
{
    if (size < 2)
        return false;
    in.mode = static_cast<std::int32_t>(static_cast<std::int8_t>(data[0]));
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    in.text = std::string(rest.substr(0, data[1]));
    in.glossary = rest.substr(in.text.size());
    // Writing and reading the file is dearer than the rest: chosen by a
    // hash, so that a crash reproduces.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    in.writeFile = hash % 8 == 0;
    return true;
}

// Hits as rows of their fields, each row numbered as it came.
using Hits = std::vector<Entry>;
inline EntryHitReceiver Collect(Hits& hits)
{
    return [&hits](int64_t row, std::string_view first, std::string_view second,
                   std::string_view comment) {
        Require(row == static_cast<int64_t>(hits.size()));
        hits.push_back({std::string(first), std::string(second), std::string(comment)});
    };
}

inline SearchState StateFor(const std::string& text, std::int32_t mode)
{
    SearchState state;
    state.SearchText = text;
    state.PrefixMode = mode;
    return state;
}

inline Hits FromTable(const EntryTable& table, const std::string& text, std::int32_t mode,
                      std::string& searched)
{
    SearchState state = StateFor(text, mode);
    Hits hits;
    const EntryHitReceiver collect = Collect(hits);
    Require(SearchEntries(table, state,
                          [&](int64_t row, std::string_view left, std::string_view right) {
                              collect(row, left, right, table.CommentOf(left));
                          }) == LoadStatus::Loaded);
    Require(state.HitCount == static_cast<int64_t>(hits.size()));
    searched = state.SearchText;
    return hits;
}

// A scratch file for the glossary, memory-backed where there is such a
// folder; removed at exit.
inline const std::string& ScratchPath()
{
    static const std::string path = [] {
        for (const char* folder : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(folder) + "/glossik-fuzz-XXXXXX";
            const int fd = mkstemp(name.data());
            if (fd >= 0) {
                close(fd);
                return name;
            }
        }
        std::abort();
    }();
    static const int removed = std::atexit([] { std::remove(ScratchPath().c_str()); });
    (void)removed;
    return path;
}

inline Hits FromFile(std::string_view bytes, GlossaryFormat format, const std::string& text,
                     std::int32_t mode, std::string& searched)
{
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    Require(f != nullptr);
    Require(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    std::fclose(f);
    SearchState state = StateFor(text, mode);
    Hits hits;
    Require(SearchGlossaryFile(ScratchPath(), format, state, Collect(hits), {},
                               FileEncoding::Cp932) == LoadStatus::Loaded);
    Require(state.HitCount == static_cast<int64_t>(hits.size()));
    searched = state.SearchText;
    return hits;
}

// The checks both forms share: the table's search against the file's, in
// both modes, and every entry one trimmed line with a first field.
inline void CheckForm(const Input& in, GlossaryFormat format, const std::vector<Entry>& parsed,
                      const EntryTable& table)
{
    Require(table.Size() == parsed.size());
    for (const Entry& e : parsed) {
        Require(!e.first.empty());
        for (const std::string* field : {&e.first, &e.second, &e.comment})
            Require(field->find('\n') == std::string::npos);
    }
    if (!in.writeFile)
        return;
    for (const std::int32_t mode : {in.mode, in.mode != 0 ? 0 : 1}) {
        std::string fromTable, fromFile;
        Require(FromTable(table, in.text, mode, fromTable) ==
                FromFile(in.glossary, format, in.text, mode, fromFile));
        Require(fromTable == fromFile);
    }
}

// The glossary read into table, its entries as they stand there, checked
// as CheckForm checks them.
inline std::vector<Entry> ReadAndCheck(const Input& in, GlossaryFormat format, EntryTable& table)
{
    ParseGlossaryBytes(in.glossary, format, table, FileEncoding::Cp932);
    std::vector<Entry> parsed;
    for (std::size_t i = 0; i < table.Size(); ++i)
        parsed.push_back({std::string(table.First(i)), std::string(table.Second(i)),
                          std::string(table.Comment(i))});
    CheckForm(in, format, parsed, table);
    return parsed;
}

} // namespace glossik::fuzz
