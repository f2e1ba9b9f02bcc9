#pragma once
// One pass of a search over a tab-separated glossary, handed its text in
// pieces of whole lines: the text is looked for in the bytes as they stand
// (or, for a prefix search, its first byte at the start of a field), and
// only the lines it turns up in are read as entries and handed to the
// matcher. Where the bytes must be put into another form first (code page
// 932 characters stored under two codes, a change of form in UTF-8 that
// bears on the text), a block's lines are all read as entries and matched as
// the matcher matches any entries.

#include "formats/TabLine.h"
#include "glossik/Glossary.h"
#include "match/SearchPass.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace glossik::detail {

class TabPass {
public:
    // placed, if given, takes the hits found line by line as their places.
    TabPass(const Pass& pass, SearchState& state, const EntryHitReceiver& receiver,
            const PlacedHits* placed = nullptr);
    // Hands on the hits among the lines, rows counted on from state's;
    // lines start at offset in the file (-1: not one to one with it).
    void Search(std::string_view lines, std::int64_t offset = -1);

private:
    // A prefix search: a field's first byte is one a hit can start with.
    void FieldStarts(std::size_t begin, std::size_t end, const Probe& probe);
    // A regular search: the text found by the bytes the probe names.
    void Occurrences(std::size_t begin, std::size_t end, const Probe& probe);
    // Reads the line around p as an entry and hands it to the matcher;
    // returns where the line ends (its line feed, or end).
    std::size_t MatchLine(std::size_t p, std::size_t begin, std::size_t end);
    // Every line of the block read as an entry, and the entries matched as
    // stored.
    void ReadBlock(std::size_t begin, std::size_t end);
    static Entry EntryOf(const TabFields& fields, const char* base);

    const char* d_ = nullptr;
    std::size_t size_ = 0;
    const Pass& pass_;
    SearchState& state_;
    const EntryHitReceiver& receiver_;
    const PlacedHits* placed_;
    std::int64_t offset_ = -1;
    // For a prefix search, the bytes a hit's field may hold second, when
    // the pass can tell.
    bool secondKnown_ = false;
    char second_[2] = {0, 0};
    std::vector<Entry> one_;
    std::vector<Entry> entries_;
    std::vector<std::string_view> comments_;
};

class ByteSource;

// A tab-separated glossary searched from textStart of a source that reads
// as a regular file (the file, or its copy), its encoding decided, a piece
// of whole lines at a time in one small buffer: fresh memory for the whole
// file would cost more than the search. placed, if given, takes the hits
// as places in the file. Loaded, or the error that ended it.
LoadStatus SearchTabFile(ByteSource& source, std::int64_t textStart, TextEncoding encoding,
                         SearchState& state, const EntryHitReceiver& receiver,
                         SearchTextHook textFor, PlacedHits* placed = nullptr);

} // namespace glossik::detail
