// Terms in a text: the index's findings against a reference that knows
// nothing of it: every cut of the text tried by brute force (a cut stands
// where the one form of the pieces put together is the one form of the
// whole), then the listing rule applied to all occurrences at once.

#include "glossik/TermIndex.h"
#include "glossik/testing/FormSearches.h"

#include "glossik/Cp932Encoding.h"
#include "text/UnicodeForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik {
namespace {

// --- the reference, on code points --------------------------------------

std::u32string Decode(std::string_view utf8)
{
    // Takes well-formed UTF-8 as given: the lead byte alone decides how many bytes are read, with
    // no check on the ones that follow.
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For あ (E3 81 82) that gives 3, then 0xC1, then 0x3042.
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (std::size_t k = 1; k < n; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// The way back from Decode, needed because the canonical form is computed on UTF-8 while the
// reference cuts and compares code points. The branches follow the ranges of one to four bytes, so
// 0x3042 becomes E3 81 82 again.
std::string Encode(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Digits and Latin letters, half and full width, and nothing else. Kana and kanji are left out on
// purpose of the boundary rule: a Japanese term may stand in the middle of a run of characters, a
// Latin one may not.
bool Word(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
           (c >= 0xFF41 && c <= 0xFF5A);
}

// The one form (the search's own home for it), then Latin capitals lowered.
std::u32string Canon(std::u32string_view text)
{
    // Canonical form first, case second. The result can have fewer characters than the input, so
    // positions in it are not positions in the given text.
    std::u32string c = Decode(detail::forms::Canonical(Encode(text)));
    // In both ranges the small letter lies 0x20 above the capital: A is 0x41 and a is 0x61,
    // full-width Ａ is U+FF21 and ａ is U+FF41. Other scripts keep their case, and full width is not
    // turned into half width here.
    for (char32_t& ch : c)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 0xFF21 && ch <= 0xFF3A))
            ch += 0x20;
    return c;
}

// The range is half open, end being one past the last character. Positions count characters as
// written, so a letter and its combining mark are two even where they compose to one.
struct RefOccurrence {
    std::size_t entry, begin, end; // characters of the given text
};

// Slow but plain: for each source every non-empty range of the text is tried, and each try folds
// three pieces anew. That suits the short texts given here, not long ones. Results come by entry,
// then by start, then by end.
std::vector<RefOccurrence> AllOccurrences(std::string_view textUtf8,
                                          const std::vector<std::string>& sources)
{
    const std::u32string text = Decode(textUtf8);
    const std::u32string whole = Canon(text);
    std::vector<RefOccurrence> out;
    for (std::size_t e = 0; e < sources.size(); ++e) {
        const std::string& s = sources[e];
        // A source of nothing but blanks and control characters is no term. An empty one drops out
        // too, as all_of holds for no characters, and front() and back() below need at least one.
        // The cast keeps the bytes of Japanese characters, negative where char is signed, from
        // counting as blanks.
        if (std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c <= 0x20; }))
            continue;
        const std::u32string source = Canon(Decode(s));
        // b starts one past a, so no piece is empty, and it may equal the text's size, so a term
        // at the very end is tried too.
        for (std::size_t a = 0; a < text.size(); ++a)
            for (std::size_t b = a + 1; b <= text.size(); ++b) {
                const std::u32string before = Canon(text.substr(0, a));
                const std::u32string piece = Canon(text.substr(a, b - a));
                const std::u32string after = Canon(text.substr(b));
                // The second half refuses cuts through a composed character. For "e" followed by
                // U+0301, the piece "e" equals the term "e", but the pieces joined stay two
                // characters while the whole has the single é, so the term is not found there.
                if (piece != source || before + piece + after != whole)
                    continue;
                // A boundary is asked for only where the source itself begins with a word
                // character. "cat" in "Concatenate" has an n before it and is dropped; at the
                // start of the text there is nothing before it and it stands.
                if (Word(source.front()) && !before.empty() && Word(before.back()))
                    continue;
                // The same at the other end: "A4" in "A45" is dropped for the 5, while "USB" in
                // "USBケーブル" stands, since ケ is no word character.
                if (Word(source.back()) && !after.empty() && Word(after.front()))
                    continue;
                out.push_back({e, a, b});
            }
    }
    return out;
}

// What both sides are brought to before they are compared: entry number, start and length in
// characters. Byte offsets would differ between UTF-8 and code page 932 for the same finding.
struct RefListed {
    std::size_t entry, begin, length;
    bool operator==(const RefListed&) const = default;
};

// Lets a failed EXPECT_EQ print the lists readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const RefListed& l)
{
    return out << "{entry " << l.entry << " at " << l.begin << "+" << l.length << "}";
}

// Lists an entry at most once, at its first occurrence that counts. With all set that is simply
// the first; without it, the first that does not lie inside a longer occurrence of some term.
std::vector<RefListed> ReferenceList(std::string_view textUtf8,
                                     const std::vector<std::string>& sources, bool all)
{
    const std::vector<RefOccurrence> found = AllOccurrences(textUtf8, sources);
    std::vector<RefListed> listed;
    for (std::size_t e = 0; e < sources.size(); ++e) {
        std::vector<RefOccurrence> mine;
        for (const RefOccurrence& o : found)
            if (o.entry == e)
                mine.push_back(o);
        std::sort(mine.begin(), mine.end(),
                  [](const auto& x, const auto& y) { return x.begin < y.begin; });
        for (const RefOccurrence& o : mine) {
            // The length must be strictly greater, so an occurrence does not hide itself and
            // entries with the same source do not hide each other. In "印刷ジョブと印刷" the first 印刷, 0
            // to 2, lies inside 印刷ジョブ, 0 to 5, and is passed over; the second, 6 to 8, is free and
            // is the one listed.
            const bool inside = std::any_of(found.begin(), found.end(), [&](const auto& p) {
                return p.begin <= o.begin && p.end >= o.end && p.end - p.begin > o.end - o.begin;
            });
            if (all || !inside) {
                listed.push_back({e, o.begin, o.end - o.begin});
                // The first one that counts ends the search for this entry; later occurrences add
                // nothing to the list.
                break;
            }
        }
    }
    // The order the index must give as well, since the lists are compared element by element: by
    // place, at one place the longest first, and for equal ranges by entry number.
    std::sort(listed.begin(), listed.end(), [](const RefListed& x, const RefListed& y) {
        if (x.begin != y.begin)
            return x.begin < y.begin;
        if (x.length != y.length)
            return x.length > y.length;
        return x.entry < y.entry;
    });
    return listed;
}

// --- the index, its offsets counted in characters ------------------------

std::size_t Chars(std::string_view text, TextEncoding encoding)
{
    // The piece must begin at a character's first byte, which holds for the text's start and for
    // the offsets of a found term. n goes up once for each turn of the loop, whatever number of
    // bytes the turn steps over.
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A lead byte takes its trail byte with it without looking at it, as a trail byte can have
        // the value of a letter. A lead byte with nothing after it counts as one character.
        if (encoding == TextEncoding::Cp932)
            i += cp932::IsLeadByte(b) && i + 1 < text.size() ? 2 : 1;
        else
            for (++i; i < text.size() && utf8::IsContinuation((unsigned char)text[i]);)
                ++i;
    }
    return n;
}

// The index answers in bytes of the text it was given. The start in characters is the number of
// characters before the offset: the second 印刷 of "印刷ジョブと印刷" is at byte 18 with length 6 in UTF-8,
// which becomes 6 and 2.
std::vector<RefListed> IndexList(const TermIndex& index, std::string_view text, bool all)
{
    std::vector<RefListed> out;
    for (const ListedTerm& t : index.List(text, all)) {
        const std::size_t begin = Chars(text.substr(0, t.at.offset), index.Encoding());
        out.push_back(
            {t.entry, begin, Chars(text.substr(t.at.offset, t.at.length), index.Encoding())});
    }
    return out;
}

// A glossary of UTF-8 sources as a table: each source with a second field
// that names its row.
EntryTable Utf8Table(const std::vector<std::string>& sources)
{
    // Rows are added in the order of sources, so the index's entry number and the reference's
    // position in the vector mean the same source.
    EntryTable table;
    table.Clear(TextEncoding::Utf8);
    for (std::size_t i = 0; i < sources.size(); ++i)
        table.Add(sources[i], "row" + std::to_string(i), {});
    return table;
}

std::string Cp932(std::string_view utf8)
{
    return encoding::SearchTextFromUtf8(utf8).value();
}

// Both encodings of the same glossary and text, against the reference.
void ExpectAsReference(const std::string& what, const std::vector<std::string>& sources,
                       const std::string& text)
{
    // Each mode is checked on four indexes: UTF-8 as built by default, two with the walk set by
    // hand, and one in code page 932. The trace names the case, so a failure inside tells which
    // text it was.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(what + (all ? " (all)" : ""));
        TermIndex utf8;
        utf8.Build(Utf8Table(sources));
        // Computed from the UTF-8 text and sources, so it serves the first three indexes but not
        // the code page one, whose text may have lost characters.
        const std::vector<RefListed> reference = ReferenceList(text, sources, all);
        EXPECT_EQ(IndexList(utf8, text, all), reference) << "UTF-8";
        // The same with every source of more than a character or so found
        // by the automaton for long ones.
        for (const std::size_t walked : {1, 4}) {
            TermIndex shallow;
            shallow.Build(Utf8Table(sources), walked);
            EXPECT_EQ(IndexList(shallow, text, all), reference) << "walked " << walked;
        }

        // The code page's copy: what it can hold of the sources and the text.
        std::vector<std::string> cpSources, cpAsUtf8;
        EntryTable table;
        table.Clear(TextEncoding::Cp932);
        // All sources go in, even those the code page changes, so that entry numbers stay in step.
        // The reference gets them converted back to UTF-8 and so works on the same changed
        // characters as the index.
        for (const std::string& s : sources) {
            cpSources.push_back(Cp932(s));
            cpAsUtf8.push_back(encoding::ToUtf8(cpSources.back()));
            table.Add(cpSources.back(), "x", {});
        }
        TermIndex cp;
        cp.Build(table);
        const std::string cpText = Cp932(text);
        // A character without a code stands as a line feed in the code page
        // text: the reference sees the same.
        EXPECT_EQ(IndexList(cp, cpText, all),
                  ReferenceList(encoding::ToUtf8(cpText), cpAsUtf8, all))
            << "code page 932";
    }
}

// A source's position in the vector is its entry number in the expected list.
struct TextCase {
    const char* what;
    std::vector<std::string> sources;
    std::string text;
    std::vector<RefListed> expected; // what is listed (not --all), by hand
};

const std::vector<TextCase>& Cases()
{
    // Expected values are entry, start and length in characters. In the English case "print job"
    // is {2, 16, 9}: "Concatenate the " takes 16 characters. "job" is missing because its only
    // occurrence lies inside that range, and "cat" is listed at 31, not at 3 inside "Concatenate".
    // In the full-width case ＰＤＦ and pdf are separate terms, each found only in its own width, and
    // ＰＤＦＸ yields nothing because Ｘ is a word character.
    static const std::vector<TextCase> cases = {
        {"Japanese without spaces: the longer term hides the shorter inside it",
         {"印刷", "印刷ジョブ", "削除", "プリンタ", "再起動", "起動"},
         "印刷ジョブを削除してからプリンタを再起動します。",
         {{1, 0, 5}, {2, 6, 2}, {3, 12, 4}, {4, 17, 3}}},
        {"a hidden term is listed where it also stands alone",
         {"印刷", "印刷ジョブ"},
         "印刷ジョブと印刷",
         {{1, 0, 5}, {0, 6, 2}}},
        {"English: case ignored, word boundaries kept",
         {"cat", "Printer", "print job", "job"},
         "Concatenate the PRINT JOB; the cat sat on the printer.",
         {{2, 16, 9}, {0, 31, 3}, {1, 46, 7}}},
        {"a digit is a word character too",
         {"A4", "4"},
         "A4 paper, 4 sheets, A45",
         {{0, 0, 2}, {1, 10, 1}}},
        {"full-width letters fold and bound words",
         {"ＰＤＦ", "pdf"},
         "ｐｄｆファイルとPDFとＰＤＦＸ",
         {{0, 0, 3}, {1, 8, 3}}},
        {"Latin case alone: Greek and Cyrillic match exactly",
         {"Ω", "д"},
         "ω Д Ω д",
         {{0, 4, 1}, {1, 6, 1}}},
        {"mixed scripts",
         {"USB", "USBメモリ", "メモリ", "ケーブル"},
         "USBメモリとUSBケーブル",
         {{1, 0, 6}, {0, 7, 3}, {3, 10, 4}}},
        {"overlapping terms that do not nest are both listed",
         {"東京都", "京都府"},
         "東京都府",
         {{0, 0, 3}, {1, 1, 3}}},
        {"terms at the very start and end",
         {"先頭", "末尾"},
         "先頭から末尾",
         {{0, 0, 2}, {1, 4, 2}}},
        {"one-character terms, repeated", {"の", "本"}, "本の本の", {{1, 0, 1}, {0, 1, 1}}},
        {"entries with the same source are each listed, in file order",
         {"削除", "印刷", "削除"},
         "削除",
         {{0, 0, 2}, {2, 0, 2}}},
        {"Linux forms in the text",
         {"～", "−１"},
         "\xE3\x80\x9C \xE2\x88\x92\xEF\xBC\x91",
         {{0, 0, 1}, {1, 2, 2}}},
        {"Linux forms in the glossary",
         {"\xE3\x80\x9C", "\xE2\x80\x94"},
         "～ ―",
         {{0, 0, 1}, {1, 2, 1}}},
        {"decomposed text finds the composed term, and a bare letter not its base",
         {"が", "か", "e"},
         "\xE3\x81\x8B\xE3\x82\x99 e\xCC\x81",
         {{0, 0, 2}}},
        {"a blank and a tab are no terms; a lone mark is found only bare",
         {" ", "\t", "\xCC\x81"},
         "a b\tc \xCC\x81",
         {{2, 6, 1}}},
        {"nothing found", {"猫"}, "犬", {}},
    };
    return cases;
}

// Ties the index to answers that do not come from the reference. The next test runs the same cases
// through the reference, so a rule misunderstood there shows up as a disagreement.
TEST(TermIndex, ListsAsByHand)
{
    for (const TextCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        TermIndex index;
        index.Build(Utf8Table(c.sources));
        EXPECT_EQ(IndexList(index, c.text, false), c.expected);
    }
}

TEST(TermIndex, AgreesWithTheReference)
{
    for (const TextCase& c : Cases())
        ExpectAsReference(c.what, c.sources, c.text);
}

TEST(TermIndex, TwinCodesOnEitherSide)
{
    // 0xED40 (NEC-selected IBM) and 0xFA5C (IBM) are the same kanji, as are
    // 0x81CA and 0xEEF9 (¬).
    const std::string nec = "\xED\x40", ibm = "\xFA\x5C";
    EntryTable table;
    table.Clear(TextEncoding::Cp932);
    table.Add(nec, "a", {});
    table.Add("\x81\xCA", "b", {});
    TermIndex index;
    index.Build(table);
    const std::string text = ibm + "\xEE\xF9" + nec;
    // Entry, then byte offset and length. The text is six bytes: the first kanji under its IBM
    // code at 0, ¬ at 2, the kanji again under its NEC code at 4. Entry 0 matches at both 0 and 4
    // but is listed once, at 0, in either mode.
    const std::vector<ListedTerm> expected = {{0, {0, 2}}, {1, {2, 2}}};
    EXPECT_EQ(index.List(text), expected);
    EXPECT_EQ(index.List(text, true), expected);
}

TEST(TermIndex, CodePageTrailBytesAreNoCharacters)
{
    // ア is 0x83 0x41: its trail byte is "A", which no term may find.
    EntryTable table;
    table.Clear(TextEncoding::Cp932);
    table.Add("A", "a", {});
    // The two sources differ only in case, so one "a" in the text must bring up both, in table
    // order.
    table.Add("a", "a", {});
    TermIndex index;
    index.Build(table);
    EXPECT_TRUE(index.List("\x83\x41\x83\x61").empty());
    // The two bytes of ア and the blank come first, so the letter is at byte 3. The ア before it is
    // no word character and the blank none either.
    const std::vector<ListedTerm> both = {{0, {3, 1}}, {1, {3, 1}}};
    EXPECT_EQ(index.List("\x83\x41 a"), both);
}

TEST(TermIndex, RandomGlossariesAndTexts)
{
    // Few letters, so that terms overlap, nest and repeat; upper and lower
    // case, a full-width one, a digit, a mark and a Linux form among them.
    const std::vector<std::string> alphabet = {
        "a", "A", "b", "1", " ", "あ", "い", "ア", "Ｂ", "ｂ", "\xCC\x81", "\xE3\x80\x9C", "～"};
    // A fixed seed, and plain remainders instead of a library distribution, give the same
    // glossaries and texts on every run, so a failing round can be run again.
    std::mt19937 random(20270103);
    // One to most letters of the alphabet, where a letter may be a combining mark or a blank.
    // Sources can therefore be blank only, repeat each other or begin with a mark, and a mark in
    // the text may compose with the letter before it.
    auto word = [&](std::size_t most) {
        std::string w;
        const std::size_t n = 1 + random() % most;
        for (std::size_t i = 0; i < n; ++i)
            w += alphabet[random() % alphabet.size()];
        return w;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> sources;
        const std::size_t count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i)
            sources.push_back(word(3));
        const std::string text = word(16);
        // The round's whole input goes into the trace; the brackets make blanks at the edges
        // visible.
        std::string shown = "round " + std::to_string(round) + ": [" + text + "] in";
        for (const std::string& s : sources)
            shown += " [" + s + "]";
        ExpectAsReference(shown, sources, text);
        // Stops at the first round that fails, so its report is not buried under those of later
        // rounds.
        if (HasFailure())
            break;
    }
}

// The companion on the same kind of random glossaries, as a tab-separated
// file, against the reference: its lines with --offsets, --all or not.
std::string Output(const std::string& command)
{
    // Gathers what the command writes to standard output. The result is empty if the pipe cannot
    // be opened, and the exit status is not part of it: the comparison rests on the printed bytes.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        out.append(block, got);
    // Waits for the command to end, so the glossary file is no longer in use when the next round
    // writes it.
    pclose(pipe);
    return out;
}

// Makes one shell word of the text. Inside single quotes the shell leaves all characters alone
// except the quote itself, which is written by closing, escaping and opening again: a'b becomes
// 'a'\''b'.
std::string Quoted(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(TermIndex, TheCompanionAgreesWithTheReference)
{
    const std::vector<std::string> alphabet = {
        "a", "A", "b", "1", " ", "あ", "い", "ア", "Ｂ", "ｂ", "\xCC\x81", "\xE3\x80\x9C", "～"};
    std::mt19937 random(7);
    auto word = [&](std::size_t most) {
        std::string w;
        const std::size_t n = 1 + random() % most;
        for (std::size_t i = 0; i < n; ++i)
            w += alphabet[random() % alphabet.size()];
        return w;
    };
    // The process number in the name keeps test programs that run at the same time off each
    // other's file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("glossik-in-text-" + std::to_string(::getpid()) + ".tsv"))
                                 .string();
    for (int round = 0; round < 60 && !HasFailure(); ++round) {
        std::string bytes;
        const std::size_t count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i)
            bytes += word(3) + "\trow" + std::to_string(i) + "\n";
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before the command is started.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        // What the reference is given: the sources as the file's reader cuts them.
        EntryTable table;
        ParseGlossaryBytes(bytes, GlossaryFormat::Tab, table);
        std::vector<std::string> sources;
        // Taken from the table by its own numbering, so that l.entry below fits both sources and
        // table.Second().
        for (std::size_t i = 0; i < table.Size(); ++i)
            sources.emplace_back(table.First(i));
        const std::string text = word(16);
        for (const bool all : {false, true}) {
            std::string want;
            // One line for each listed term, its fields parted by tabs: start, length, source,
            // second field. Start and length are in characters, as the reference counts them.
            for (const RefListed& l : ReferenceList(text, sources, all))
                want += std::to_string(l.begin) + "\t" + std::to_string(l.length) + "\t" +
                        sources[l.entry] + "\t" + std::string(table.Second(l.entry)) + "\n";
            // The locale is set for this one command, so the test does not depend on the caller's.
            // The binary's path is a macro that must be a string literal, as it is joined to its
            // neighbours, and "--" ends the options before the text.
            const std::string got =
                Output("LC_ALL=C.UTF-8 " GLOSSIK_SEARCH_BIN " --in-text --offsets " +
                       std::string(all ? "--all " : "") + "--file " + file + " -- " + Quoted(text));
            EXPECT_EQ(got, want) << "round " << round << ": [" << text << "] in\n" << bytes;
        }
    }
    std::filesystem::remove(file);
}

TEST(TermIndex, RepeatedCharacterAgainstOneCharacterTerms)
{
    // 64 KiB of one character against terms of one to three of it: every
    // position is an occurrence of each, and only the longest is listed.
    std::string text;
    // 65536 / 3 is 21845 characters of three bytes each.
    for (int i = 0; i < (64 << 10) / 3; ++i)
        text += "あ";
    const TermIndex index = [] {
        TermIndex built;
        built.Build(Utf8Table({"あ", "い", "ああ", "あああ"}));
        return built;
    }();
    const std::vector<ListedTerm> longest = {{3, {0, 9}}};
    EXPECT_EQ(index.List(text), longest);
    // All three start at byte 0, so the longest comes first: nine, six and three bytes. Entry 1,
    // い, is not in the text.
    const std::vector<ListedTerm> all = {{3, {0, 9}}, {2, {0, 6}}, {0, {0, 3}}};
    EXPECT_EQ(index.List(text, true), all);
    std::size_t occurrences = 0;
    // Reports the occurrences one by one, those inside longer ones included, where List gives an
    // entry once at most.
    index.ForEachOccurrence(text, [&](std::size_t, TermOccurrence) { ++occurrences; });
    const std::size_t chars = text.size() / 3;
    // A term of k characters fits at chars - k + 1 places: 21845 + 21844 + 21843, 65532 in all.
    EXPECT_EQ(occurrences, chars + (chars - 1) + (chars - 2));
}

TEST(TermIndex, LongSourceAgainstARepeatedCharacter)
{
    // A source far longer than the walk, of the character the text repeats:
    // found at every place it fits, by one pass of the automaton.
    std::string text, source;
    for (int i = 0; i < (64 << 10) / 3; ++i)
        text += "あ";
    for (int i = 0; i < 10000; ++i)
        source += "あ";
    TermIndex index;
    index.Build(Utf8Table({"あ", source}));
    // The source is 30000 bytes. The single あ is not listed, since every place it occurs lies
    // inside some occurrence of the long source.
    const std::vector<ListedTerm> longest = {{1, {0, source.size()}}};
    EXPECT_EQ(index.List(text), longest);
    std::size_t longOnes = 0;
    // Adding up entry numbers counts the long source alone: entry 1 adds one, entry 0 adds
    // nothing. The total must be 21845 - 10000 + 1, which is 11846.
    index.ForEachOccurrence(text, [&](std::size_t entry, TermOccurrence) { longOnes += entry; });
    EXPECT_EQ(longOnes, text.size() / 3 - 10000 + 1);
}

// --- glossaries in every form and encoding -------------------------------

std::string Utf16Le(std::string_view utf8)
{
    // Begins with the byte order mark for little endian.
    std::string out = "\xFF\xFE";
    // Two bytes for each character, the low one first: 印, U+5370, becomes 70 53. There are no
    // surrogate pairs, so the text must stay below U+10000, as the glossary here does.
    for (const char32_t c : Decode(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST(TermIndex, EveryFormAndEncodingOfGlossary)
{
    const std::string text = "印刷ジョブを削除してからPrinterを再起動";
    // entries by file order: 印刷, 印刷ジョブ, 削除, printer
    const std::vector<std::size_t> listed = {1, 2, 3};
    struct Form {
        const char* what;
        std::string bytes;
        GlossaryFormat format;
    };
    const std::string plainUtf8 = "印刷 insatsu\n印刷ジョブ job\n削除 delete\nprinter purinta\n";
    const std::string tab = "印刷\tinsatsu\n印刷ジョブ\tjob\n削除\tdelete\nprinter\tpurinta\n";
    // The first row holds column names. The check for four entries below would fail if it were
    // taken as a term.
    const std::string csv = "source,target\n印刷,insatsu\n印刷ジョブ,job\n削除,delete\n"
                            "printer,purinta\n";
    const std::vector<Form> forms = {
        {"term file, UTF-8", plainUtf8, GlossaryFormat::Plain},
        {"term file, code page 932", Cp932(plainUtf8), GlossaryFormat::Plain},
        {"term file, UTF-16", Utf16Le(plainUtf8), GlossaryFormat::Plain},
        {"tab-separated, UTF-8", tab, GlossaryFormat::Tab},
        {"tab-separated, code page 932", Cp932(tab), GlossaryFormat::Tab},
        {"CSV, UTF-8", csv, GlossaryFormat::Csv},
        {"CSV, code page 932", Cp932(csv), GlossaryFormat::Csv},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        EntryTable table;
        ReadGlossaryEntryBytes(form.bytes, form.format, table);
        // The entry numbers compared below mean something only if every form yields the same four
        // rows.
        ASSERT_EQ(table.Size(), 4u);
        TermIndex index;
        index.Build(table);
        // The text has to be in the encoding of the index, which depends on the form read. Entry
        // numbers alone are compared, since byte offsets would differ between the two encodings.
        const std::string given = index.Encoding() == TextEncoding::Utf8 ? text : Cp932(text);
        std::vector<std::size_t> entries;
        for (const ListedTerm& t : index.List(given))
            entries.push_back(t.entry);
        EXPECT_EQ(entries, listed);
    }
}

// --- the kept index -------------------------------------------------------

LoadStatus Refresh(KeptTermIndex& kept, const std::string& path)
{
    // The reader is handed over, not run here: the kept index calls it when it needs the file's
    // entries.
    return kept.Refresh(path, [&](EntryTable& table) {
        return ReadGlossaryEntries(path, GlossaryFormat::Plain, table);
    });
}

TEST(KeptIndex, KeptWhileTheFileIsUnchanged)
{
    // The example glossary was checked out long before: its identity holds.
    const std::string path = GLOSSIK_EXAMPLES_DIR "/word-utf8.txt";
    KeptTermIndex kept;
    ASSERT_EQ(Refresh(kept, path), LoadStatus::Loaded);
    EXPECT_TRUE(kept.Rebuilt());
    // The second call reports Loaded as well; only Rebuilt() tells that the kept index was used
    // again.
    ASSERT_EQ(Refresh(kept, path), LoadStatus::Loaded);
    EXPECT_FALSE(kept.Rebuilt());
    EXPECT_FALSE(kept.Index().List("パソコン").empty());
    // Another file is another index.
    ASSERT_EQ(Refresh(kept, GLOSSIK_EXAMPLES_DIR "/word.txt"), LoadStatus::Loaded);
    EXPECT_TRUE(kept.Rebuilt());
    // The encoding shows that the index now belongs to the other file and is not the one kept from
    // before.
    EXPECT_EQ(kept.Index().Encoding(), TextEncoding::Cp932);
}

class KeptIndexFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process number and test name together give each test its own file, also when tests run
        // side by side in several processes.
        path_ = (std::filesystem::temp_directory_path() /
                 ("glossik-kept-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
    }
    // Removing a file that is already gone is no error, which the test that deletes it itself
    // relies on.
    void TearDown() override { std::filesystem::remove(path_); }
    void Write(const std::string& bytes)
    {
        // The stream closes with the statement, so a Refresh that follows sees the full contents.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string path_;
};

TEST(KeptIndex, OtherOptionsBuildTheIndexAgainWithoutReading)
{
    const std::string path = GLOSSIK_EXAMPLES_DIR "/word-utf8.txt";
    KeptTermIndex kept;
    int reads = 0;
    // Counts how often the file is really read, which is what tells a new index over kept entries
    // from a new reading.
    const auto read = [&](EntryTable& table) {
        ++reads;
        return ReadGlossaryEntries(path, GlossaryFormat::Plain, table);
    };
    ASSERT_EQ(kept.Refresh(path, read), LoadStatus::Loaded);
    // Without the width fold, half-width katakana does not match the full-width term in the
    // glossary.
    EXPECT_TRUE(kept.Index().List("ﾊﾟｿｺﾝ").empty());
    TermIndexOptions width;
    width.folds.width = true;
    ASSERT_EQ(kept.Refresh(path, read, width), LoadStatus::Loaded);
    // Rebuilt() stays false although the index is made anew with other options: it answers for the
    // reading of the file, and the entries were kept.
    EXPECT_FALSE(kept.Rebuilt());
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(kept.Index().List("ﾊﾟｿｺﾝ").empty());
    // Back to the default options, and the fold is gone again: the options count for the call they
    // are given to and do not stick.
    ASSERT_EQ(kept.Refresh(path, read), LoadStatus::Loaded);
    EXPECT_TRUE(kept.Index().List("ﾊﾟｿｺﾝ").empty());
}

TEST_F(KeptIndexFile, ChangedBetweenTwoLookUpsIsReadAgain)
{
    Write("猫 cat\n");
    KeptTermIndex kept;
    ASSERT_EQ(Refresh(kept, path_), LoadStatus::Loaded);
    // The stamp has to be taken before the second write. Both contents are eight bytes long, so
    // with the stamp restored neither size nor write time gives the change away.
    EXPECT_EQ(kept.Index().List("猫と犬").size(), 1u);
    // The same size, and a time stamp set back to what it was.
    const auto stamp = std::filesystem::last_write_time(path_);
    Write("犬 dog\n");
    std::filesystem::last_write_time(path_, stamp);
    ASSERT_EQ(Refresh(kept, path_), LoadStatus::Loaded);
    EXPECT_TRUE(kept.Rebuilt());
    // 猫 and と take three bytes each, so 犬 is at byte 6.
    const std::vector<ListedTerm> dog = {{0, {6, 3}}};
    EXPECT_EQ(kept.Index().List("猫と犬"), dog);
    // The entries must be replaced along with the index, or entry 0 would still show the old
    // second field.
    EXPECT_EQ(kept.Entries().Second(0), "dog");
}

TEST_F(KeptIndexFile, GoneIsAnErrorAndKeepsNothing)
{
    Write("猫 cat\n");
    KeptTermIndex kept;
    ASSERT_EQ(Refresh(kept, path_), LoadStatus::Loaded);
    std::filesystem::remove(path_);
    // A failed refresh leaves neither the old entries nor the old index, so a caller cannot go on
    // answering from a file that no longer exists.
    EXPECT_EQ(Refresh(kept, path_), LoadStatus::CannotOpen);
    EXPECT_EQ(kept.Entries().Size(), 0u);
    EXPECT_TRUE(kept.Index().List("猫").empty());
}

} // namespace
} // namespace glossik
