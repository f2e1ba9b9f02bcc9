// The one search over several glossaries against a plain reference: each
// glossary parsed whole in memory, searched there pass by pass, and the
// fallback across glossaries applied by hand. Seeded random glossaries in
// every form (the term file, tab-separated, CSV, and TBX through a reader
// of the test's own) and encoding, several at once, named or piped in as
// standard input, for the window's way (a table, places read back) and the
// companion's (streamed, fields; or rows only).

#include "glossik/GlossarySearch.h"
#include "glossik/testing/FormSearches.h"

#include "text/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace glossik::test {
namespace {

struct Hit {
    std::size_t glossary;
    int64_t row;
    std::string first, second, comment;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Hit& hit)
{
    return out << hit.glossary << ":" << hit.row << " [" << hit.first << "|" << hit.second << "|"
               << hit.comment << "]";
}

enum class Bytes { Cp932, Utf8, Utf16 };

// The few characters beyond ASCII the glossaries and texts use, in both
// of the search's encodings.
struct Kanji {
    const char* utf8;
    const char* cp932;
    char16_t utf16;
};
constexpr Kanji kKanji[] = {{"日", "\x93\xfa", u'日'}, {"本", "\x96\x7b", u'本'}};

std::string ToCp932(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool done = false;
        for (const Kanji& k : kKanji)
            if (utf8.compare(i, 3, k.utf8) == 0) {
                out += k.cp932;
                i += 3;
                done = true;
            }
        if (!done)
            out += utf8[i++];
    }
    return out;
}

std::string ToUtf16(const std::string& utf8)
{
    std::string out = "\xff\xfe";
    for (std::size_t i = 0; i < utf8.size();) {
        char16_t c = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        for (const Kanji& k : kKanji)
            if (utf8.compare(i, 3, k.utf8) == 0) {
                c = k.utf16;
                length = 3;
            }
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
        i += length;
    }
    return out;
}

std::string Encode(const std::string& utf8, Bytes bytes)
{
    return bytes == Bytes::Cp932 ? ToCp932(utf8) : bytes == Bytes::Utf8 ? utf8 : ToUtf16(utf8);
}

// The typed text into whichever encoding a glossary turned out to be in.
void TextFor(void* context, TextEncoding encoding, SearchState& state)
{
    const std::string& typed = *static_cast<const std::string*>(context);
    state.SearchText = encoding == TextEncoding::Utf8 ? typed : ToCp932(typed);
}

// A TBX file of one term in English and one in Japanese a concept, with a
// definition for the comment: the reader pairs the document's language
// with the other.
constexpr std::string_view kTbxHead =
    "<?xml version=\"1.0\"?>\n<martif xml:lang=\"en\"><text><body>\n";
constexpr std::string_view kTbxTail = "</body></text></martif>\n";

std::string TbxConcept(const std::string& first, const std::string& second,
                       const std::string& comment)
{
    std::string xml = "<termEntry>";
    if (!comment.empty())
        xml += "<descrip type=\"definition\">" + comment + "</descrip>";
    return xml + "<langSet xml:lang=\"en\"><tig><term>" + first +
           "</term></tig></langSet><langSet xml:lang=\"ja\"><tig><term>" + second +
           "</term></tig></langSet></termEntry>\n";
}

struct Glossary {
    GlossaryFormat form;
    Bytes bytes;
    std::string content; // as written
    std::string entries; // TBX: the same entries as tab-separated lines, for the reference
    bool piped = false;
};

// Fields from a few pieces, so that texts find each other often.
std::string Field(std::mt19937& random)
{
    static const char* const pieces[] = {"to", "top", "ot", "a", "日本", "本", "日", "_", "T", "x"};
    std::string field;
    const int words = 1 + static_cast<int>(random() % 2);
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            field += ' ';
        const int n = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < n; ++i)
            field += pieces[random() % std::size(pieces)];
    }
    return field;
}

std::string CsvCell(const std::string& text, std::mt19937& random)
{
    if (random() % 3 != 0)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + (random() % 4 == 0 ? ",\"\"\"" : "") + "\"";
}

Glossary Random(std::mt19937& random)
{
    Glossary g;
    g.form = std::array{GlossaryFormat::Plain, GlossaryFormat::Tab, GlossaryFormat::Csv,
                        GlossaryFormat::Tbx}[random() % 4];
    // The TBX reader hands its entries on in UTF-8.
    g.bytes = g.form == GlossaryFormat::Tbx ? Bytes::Utf8 : Bytes(random() % 3);
    std::string text;
    if (g.form == GlossaryFormat::Csv && random() % 2)
        text += "source,target,comment\r\n";
    const int entries = static_cast<int>(random() % 40);
    for (int i = 0; i < entries; ++i) {
        const std::string first = Field(random), second = Field(random);
        const std::string comment = random() % 3 == 0 ? Field(random) : std::string();
        switch (g.form) {
        case GlossaryFormat::Tbx:
            text += TbxConcept(first, second, comment);
            g.entries += first + "\t" + second + (comment.empty() ? "\n" : "\t" + comment + "\n");
            break;
        case GlossaryFormat::Plain:
            text += first.substr(0, first.find(' ')) + " " + second + "\r\n";
            break;
        case GlossaryFormat::Csv:
            text += CsvCell(first, random) + "," + CsvCell(second, random);
            text += comment.empty() ? "\r\n" : "," + CsvCell(comment, random) + "\r\n";
            break;
        default:
            if (random() % 8 == 0)
                text += "# " + first + "\n";
            text += (random() % 4 == 0 ? " " : "") + first + "\t" + second;
            text += comment.empty() ? "\n" : "\t" + comment + "\n";
            break;
        }
    }
    g.content = Encode(text, g.bytes);
    if (g.form == GlossaryFormat::Tbx)
        g.content = std::string(kTbxHead) + g.content + std::string(kTbxTail);
    return g;
}

// Every hit of one pass over a glossary parsed whole: text as typed,
// without shorter texts.
std::vector<Hit> ReferencePass(const Glossary& g, std::size_t index, const std::string& typed,
                               bool prefix)
{
    std::vector<Hit> hits;
    SearchState state;
    state.PrefixMode = prefix ? 1 : 0;
    state.FallbackSteps = 0;
    state.SearchText = typed;
    const SearchTextHook textFor{TextFor, const_cast<std::string*>(&typed)};
    if (g.form == GlossaryFormat::Plain) {
        TermTable table;
        table.LoadTermBytes(g.content, FileEncoding::Detect);
        SearchTerms(
            table, state,
            [&](int64_t row, std::string_view l, std::string_view r) {
                hits.push_back({index, row, std::string(l), std::string(r), {}});
            },
            textFor);
        return hits;
    }
    EntryTable table;
    if (g.form == GlossaryFormat::Tbx) {
        table.Clear(TextEncoding::Utf8);
        ParseTabText(g.entries, table);
    } else {
        ParseGlossaryBytes(g.content, g.form, table);
    }
    SearchEntries(
        table, state,
        [&](int64_t row, std::string_view l, std::string_view r) {
            hits.push_back(
                {index, row, std::string(l), std::string(r), std::string(table.CommentOf(l))});
        },
        textFor);
    return hits;
}

// The fallback by hand: each shorter text only when no glossary found
// anything with the longer ones; a pipe among them, or a prefix search,
// or a single glossary: each glossary on its own.
std::vector<Hit> Reference(const std::vector<Glossary>& glossaries, const std::string& typed,
                           bool prefix)
{
    // ASCII and the two kanji count alike in both encodings: one set of texts.
    const detail::FallbackTexts texts =
        detail::FallbackTextsOf(typed, TextEncoding::Utf8, prefix ? 0 : 2);
    const auto passOf = [&](std::size_t i, std::size_t k) {
        return ReferencePass(glossaries[i], i, texts[k], prefix);
    };
    bool piped = false;
    for (const Glossary& g : glossaries)
        piped = piped || g.piped;
    std::vector<Hit> all;
    if (prefix || glossaries.size() == 1 || piped) {
        for (std::size_t i = 0; i < glossaries.size(); ++i) {
            std::vector<Hit> hits = passOf(i, 0);
            for (std::size_t k = 1; k < 3 && hits.empty(); ++k)
                if (!prefix && texts[k] != texts[k - 1])
                    hits = passOf(i, k);
            const auto base = static_cast<int64_t>(all.size());
            for (Hit& h : hits) {
                h.row += base;
                all.push_back(h);
            }
        }
        return all;
    }
    for (std::size_t k = 0; k < 3 && all.empty(); ++k) {
        if (k > 0 && texts[k] == texts[k - 1])
            continue;
        for (std::size_t i = 0; i < glossaries.size(); ++i) {
            const auto base = static_cast<int64_t>(all.size());
            for (Hit h : passOf(i, k)) {
                h.row += base;
                all.push_back(h);
            }
        }
    }
    return all;
}

// Standard input for the length of a search: a pipe fed from a thread.
class PipedStandardInput {
public:
    explicit PipedStandardInput(const std::string& bytes)
    {
        ::signal(SIGPIPE, SIG_IGN);
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        saved_ = ::dup(0);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        std::clearerr(stdin);
        writer_ = std::thread([bytes, out = fds[1]] {
            for (std::size_t done = 0; done < bytes.size();) {
                const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            ::close(out);
        });
    }
    ~PipedStandardInput()
    {
        ::dup2(saved_, 0); // the writer meets a closed pipe if anything was left
        ::close(saved_);
        writer_.join();
        std::clearerr(stdin);
    }

private:
    int saved_;
    std::thread writer_;
};

enum class Way { Window, Companion, Count };

class GlossarySearchDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("glossik-driver-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::vector<Hit> Driver(const std::vector<Glossary>& glossaries, const std::string& typed,
                            bool prefix, Way way, std::vector<GlossaryOutcome>& outcomes)
    {
        std::vector<GlossaryInput> inputs;
        std::string piped;
        for (std::size_t i = 0; i < glossaries.size(); ++i) {
            const Glossary& g = glossaries[i];
            GlossaryInput input;
            if (g.piped) {
                input.standardInput = true;
                input.format = g.form; // standard input is told its form
                piped = g.content;
            } else {
                // Named as the form is: a tab-separated .txt would be a term file.
                static const char* const extensions[] = {"", ".txt", ".tsv", ".csv", ".tbx"};
                input.path =
                    (dir_ / ("g" + std::to_string(i) + extensions[static_cast<int>(g.form)]))
                        .string();
                std::ofstream(input.path, std::ios::binary) << g.content;
            }
            inputs.push_back(input);
        }
        GlossarySearchOptions options;
        TermTable terms;
        if (way == Way::Window) {
            options.places = true;
            options.regularOnly = true;
            options.terms = &terms;
        }
        if (way == Way::Count)
            options.detail = HitDetail::RowOnly;
        SearchState state;
        state.PrefixMode = prefix ? 1 : 0;
        state.SearchText = typed;
        std::vector<Hit> hits;
        const auto take = [&](const GlossaryHit& hit) {
            std::string_view first = hit.first, second = hit.second, comment = hit.comment;
            std::string buffer;
            if (hit.origin.place.length != 0) {
                EXPECT_TRUE(first.empty() && second.empty() && comment.empty());
                EXPECT_TRUE(hit.origin.file &&
                            hit.origin.file->Read(hit.origin.place, state.Encoding, buffer, first,
                                                  second, &comment));
            }
            hits.push_back({hit.glossary, hit.row, std::string(first), std::string(second),
                            std::string(comment)});
        };
        {
            std::optional<PipedStandardInput> in;
            if (!piped.empty() || std::any_of(glossaries.begin(), glossaries.end(),
                                              [](const Glossary& g) { return g.piped; }))
                in.emplace(piped);
            outcomes = SearchGlossaries(inputs, state, {TextFor, const_cast<std::string*>(&typed)},
                                        options, take);
        }
        int64_t rows = 0;
        for (const GlossaryOutcome& o : outcomes) {
            EXPECT_EQ(o.status, LoadStatus::Loaded);
            EXPECT_EQ(o.firstRow, rows);
            rows += o.hits;
        }
        EXPECT_EQ(state.HitCount, rows);
        EXPECT_EQ(state.FallbackSteps, 2);
        return hits;
    }

    std::filesystem::path dir_;
};

TEST_F(GlossarySearchDifferential, RandomGlossariesInEveryFormAndEncoding)
{
    static const char* const texts[] = {"to",      "top",   "ot",        "日本", "T",   "totopxyz",
                                        "日本日x", "otopq", "a日本topz", "_a",   "x x", "本本本本"};
    std::mt19937 random(20270103);
    for (int round = 0; round < 150; ++round) {
        std::vector<Glossary> glossaries(1 + random() % 4);
        for (Glossary& g : glossaries)
            g = Random(random);
        if (random() % 4 == 0)
            glossaries[random() % glossaries.size()].piped = true;
        const std::string typed = texts[random() % std::size(texts)];
        const bool prefix = random() % 3 == 0;
        const Way way = Way(random() % 3);
        SCOPED_TRACE("round " + std::to_string(round) + " text " + typed +
                     (prefix ? " prefix" : " regular") + " way " +
                     std::to_string(static_cast<int>(way)));
        const std::vector<Hit> expected = Reference(glossaries, typed, prefix);
        std::vector<GlossaryOutcome> outcomes;
        const std::vector<Hit> got = Driver(glossaries, typed, prefix, way, outcomes);
        ASSERT_EQ(outcomes.size(), glossaries.size());
        if (way == Way::Count) {
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].glossary, expected[i].glossary);
                EXPECT_EQ(got[i].row, expected[i].row);
            }
        } else {
            ASSERT_EQ(got, expected);
        }
    }
}

// A named FIFO among the glossaries cannot be read for a second round: it
// takes its own steps, as standard input does. Opened again, it would wait
// for a writer that has gone; here a guard lets such an open see the end
// instead, so a second read shows as the FIFO's shorter hits missing.
TEST_F(GlossarySearchDifferential, AFifoTakesItsOwnSteps)
{
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string file = (dir_ / "word.txt").string();
    std::ofstream(file, std::ios::binary) << "tototo aa\r\n";
    std::atomic<bool> done = false;
    std::thread writer([&] {
        const int out = ::open(fifo.c_str(), O_WRONLY);
        const std::string bytes = "totop bb\r\n";
        EXPECT_EQ(::write(out, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(out);
        while (!done) {
            const int again = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (again >= 0)
                ::close(again);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    SearchState state;
    state.SearchText = "totopxyz"; // only its last shorter text, "toto", finds anything
    std::vector<std::string> hits;
    const auto outcomes =
        SearchGlossaries({GlossaryInput{fifo}, GlossaryInput{file}}, state, {}, {},
                         [&](const GlossaryHit& hit) { hits.push_back(std::string(hit.first)); });
    done = true;
    writer.join();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(hits, (std::vector<std::string>{"totop", "tototo"}));
}

} // namespace
} // namespace glossik::test
