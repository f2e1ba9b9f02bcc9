// The window's terms in a text against the core's own listing: random
// glossaries (a UTF-8 tab-separated one and a code page 932 term file) and
// random texts with surrogate pairs, decomposed characters and Latin case;
// each hit the entry the core lists, at the place its UTF-8 offsets make in
// the QString's UTF-16 units.

#include "InTextSearch.h"

#include "glossik/Cp932Encoding.h"
#include "glossik/TermIndex.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace glossik::formats {
namespace {

// One hit in the form both sides are turned into, so that the window's hits and the core's listing
// can be compared as plain vectors. Offset and length count UTF-16 units, and the defaulted
// comparison takes in all four fields.
struct Listed {
    std::string first, second;
    qsizetype offset, length;
    bool operator==(const Listed&) const = default;
};

// GoogleTest prints the entries of a failed comparison through this; it must stay in the namespace
// of Listed to be found.
std::ostream& operator<<(std::ostream& out, const Listed& l)
{
    return out << l.first << '|' << l.second << '@' << l.offset << '+' << l.length;
}

// What the core lists for text in the glossary, its offsets in UTF-16.
std::vector<Listed> Reference(const std::string& path, const QString& text)
{
    // The strings are copied out of this local table, so the listing outlives it.
    EntryTable table;
    // EXPECT, since ASSERT returns without a value and cannot stand in a function that returns
    // one.
    EXPECT_EQ(ReadGlossaryEntries(path, GlossaryFormat::Detect, table), LoadStatus::Loaded);
    TermIndex index;
    index.BuildAsUtf8(table, &encoding::AppendUtf8);
    const std::string utf8 = text.toStdString();
    // Decodes the first bytes of the text and counts the units they make: U+2000B followed by "a"
    // is 5 bytes and gives 3 units. The count holds only where the cut falls between characters.
    const auto units = [&](std::size_t bytes) {
        return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes)).size();
    };
    std::vector<Listed> listed;
    // A length is the difference of two prefix counts, as bytes and units differ by character: 猫
    // after "a" runs from byte 1 to 4, so offset 1, length 1.
    for (const ListedTerm& term : index.List(utf8))
        listed.push_back({std::string(table.First(term.entry)),
                          std::string(table.Second(term.entry)), units(term.at.offset),
                          units(term.at.offset + term.at.length) - units(term.at.offset)});
    return listed;
}

TEST(InTextSearchTest, RandomGlossariesAndTextsAsTheCoreListsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Pieces the code page holds, and some it does not (the tab-separated
    // glossary only).
    const std::vector<std::string> shared = {"a",      "B",  "cat",      "猫", "印刷",
                                             "ジョブ", "が", "か\u3099", " ",  "1"};
    const std::vector<std::string> unicodeOnly = {"\U0002000B", "é", "e\u0301", "Ä"};
    // A fixed seed, so a failing round comes back on the next run with the same standard library.
    std::mt19937 random(31);
    // Draws from both lists as if they were one; the second may be empty, but not both, or n - 1
    // would wrap round.
    const auto pick = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        const std::size_t n = a.size() + b.size();
        const std::size_t i = std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        return i < a.size() ? a[i] : b[i - a.size()];
    };
    const std::vector<std::string> none;
    std::size_t found = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string tab, terms;
        for (int e = 0; e < 12; ++e) {
            std::string source, plain;
            const int pieces = std::uniform_int_distribution<int>(1, 3)(random);
            for (int p = 0; p < pieces; ++p) {
                source += pick(shared, unicodeOnly);
                // A blank ends the term in the term file's lines, so it is left out here. A term
                // of blanks alone ends up empty and gets no line below.
                const std::string piece = pick(shared, none);
                if (piece != " ")
                    plain += piece;
            }
            // The numbered second column tells apart entries whose random sources are equal, and
            // its letter tells which file a hit came from.
            tab += source + "\tt" + std::to_string(e) + "\n";
            if (!plain.empty())
                terms += plain + " p" + std::to_string(e) + "\r\n";
        }
        const QString tabPath = dir.filePath(QStringLiteral("g.tsv"));
        const QString termPath = dir.filePath(QStringLiteral("word.txt"));
        {
            // The inner block closes both files, which writes out their buffers before anything
            // reads them.
            QFile f(tabPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(tab.data(), static_cast<qint64>(tab.size()));
            QFile t(termPath);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const std::string cp932 = encoding::SearchTextFromUtf8(terms).value_or(std::string());
            t.write(cp932.data(), static_cast<qint64>(cp932.size()));
        }
        std::string utf8;
        const int length = std::uniform_int_distribution<int>(1, 30)(random);
        for (int p = 0; p < length; ++p)
            utf8 += pick(shared, unicodeOnly);
        const QString text = QString::fromStdString(utf8);

        // Made anew each round, as the same two paths now hold other glossaries.
        InTextIndexes indexes;
        std::vector<Listed> got;
        const std::vector<GlossaryOutcome> outcomes = indexes.List(
            {{termPath, {}}, {tabPath, {}}}, text, false, nullptr, [&](const InTextHit& hit) {
                got.push_back(
                    {std::string(hit.first), std::string(hit.second), hit.offset, hit.length});
            });
        // Must stop the test here, since the lines below index both outcomes.
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0].encoding, TextEncoding::Cp932);
        EXPECT_EQ(outcomes[1].encoding, TextEncoding::Utf8);
        found += got.size();
        std::vector<Listed> want = Reference(termPath.toStdString(), text);
        EXPECT_EQ(outcomes[0].hits, static_cast<int64_t>(want.size()));
        // Rows run on across glossaries: with 4 hits in the first, the second starts at row 4.
        EXPECT_EQ(outcomes[1].firstRow, static_cast<int64_t>(want.size()));
        const std::vector<Listed> tabWant = Reference(tabPath.toStdString(), text);
        // Joined in the order the paths were given, as the comparison checks order too.
        want.insert(want.end(), tabWant.begin(), tabWant.end());
        EXPECT_EQ(got, want) << utf8;
        // Checked on the text itself, without leaning on the conversion in Reference.
        for (const Listed& l : got) {
            EXPECT_GE(l.offset, 0);
            EXPECT_LE(l.offset + l.length, text.size());
            EXPECT_FALSE(text.at(l.offset).isLowSurrogate()) << "a place inside a pair";
        }
    }
    // Two empty lists compare equal, so without this the rounds could pass with no hit at all.
    EXPECT_GT(found, 100u) << "the rounds found too little to show anything";
}

} // namespace
} // namespace glossik::formats
