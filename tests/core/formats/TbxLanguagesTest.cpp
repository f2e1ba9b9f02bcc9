// TBX as terminology tools write it: language tags matched by their primary
// subtag both ways, the DCT style's elements read as the DCA style's
// attributes, a term's status carried into its entries, and the languages a
// file holds gathered for a front end that chooses its pair.

#include "formats/TbxEntries.h"
#include "formats/TbxReader.h"

#include "glossik/TbxLanguages.h"
#include "glossik/TermStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace glossik {
namespace {

using test::Entries;

std::string Concepts(const std::string& documentLanguage, const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"" + documentLanguage +
           "\"><text><body>" + body + "</body></text></martif>";
}

std::string LangSet(const std::string& language, const std::string& term,
                    const std::string& more = "")
{
    return "<langSet xml:lang=\"" + language + "\"><tig><term>" + term + "</term>" + more +
           "</tig></langSet>";
}

// As the TBX-Basic sample has it: the file says en-US, its sections en.
TEST(TbxLanguages, ARegionalDocumentLanguageTakesItsPlainSections)
{
    const std::string xml =
        Concepts("en-US", "<termEntry>" + LangSet("en", "printer") + LangSet("fr", "imprimante") +
                              "</termEntry><termEntry>" + LangSet("fr", "écran") +
                              LangSet("EN", "screen") + "</termEntry>");
    EXPECT_EQ(Entries(xml), (std::vector<std::string>{"printer|imprimante", "screen|écran"}));
}

// Each way round: a wanted tag takes a section's plain or regional one.
TEST(TbxLanguages, PrimarySubtagsMatchBothWays)
{
    struct Case {
        const char* name;
        const char* wanted;
        const char* section;
    };
    for (const Case& c :
         {Case{"plain wanted, regional found", "en", "en-US"},
          Case{"regional wanted, plain found", "en-US", "en"},
          Case{"other region", "en-GB", "en-US"}, Case{"posix underscore", "en", "en_GB"},
          Case{"letter case", "EN-us", "en"}}) {
        const std::string xml = Concepts("", "<termEntry>" + LangSet("ja", "印刷") +
                                                 LangSet(c.section, "print") + "</termEntry>");
        EXPECT_EQ(Entries(xml, {"ja", c.wanted}), (std::vector<std::string>{"印刷|print"}))
            << c.name;
    }
    // Neither a longer primary subtag nor an empty tag is the same language.
    EXPECT_FALSE(SameLanguage("en", "eng"));
    EXPECT_FALSE(SameLanguage("", ""));
    EXPECT_FALSE(SameLanguage("-US", "-US"));
}

TEST(TbxLanguages, AnExactTagIsPreferredWhereTheConceptHasOne)
{
    const std::string entry = "<termEntry>" + LangSet("ja", "色") + LangSet("en-US", "color") +
                              LangSet("en-GB", "colour") + LangSet("en", "hue") + "</termEntry>";
    const std::string xml = Concepts("ja", entry);
    EXPECT_EQ(Entries(xml, {"ja", "en-GB"}), (std::vector<std::string>{"色|colour"}));
    EXPECT_EQ(Entries(xml, {"ja", "en"}), (std::vector<std::string>{"色|hue"}));
    // No exact tag: every section of the primary subtag.
    EXPECT_EQ(Entries(xml, {"ja", "en-AU"}),
              (std::vector<std::string>{"色|color", "色|colour", "色|hue"}));
    // Two regions of one language pair with each other, never with themselves.
    EXPECT_EQ(Entries(xml, {"en-US", "en-GB"}), (std::vector<std::string>{"color|colour"}));
}

TEST(TbxLanguages, ThreeLanguagesGiveEachOfTheirPairs)
{
    const std::string xml =
        Concepts("en", "<termEntry>" + LangSet("en", "printer") + LangSet("de", "Drucker") +
                           LangSet("ja", "プリンター") + "</termEntry>");
    const std::vector<std::string> words = {"printer", "Drucker", "プリンター"};
    const std::vector<std::string> tags = {"en", "de", "ja"};
    for (std::size_t a = 0; a < tags.size(); ++a)
        for (std::size_t b = 0; b < tags.size(); ++b) {
            if (a == b)
                continue;
            EXPECT_EQ(Entries(xml, {tags[a], tags[b]}),
                      (std::vector<std::string>{words[a] + "|" + words[b]}))
                << tags[a] << "," << tags[b];
        }
    // Unnamed: the file's own language with the first other.
    EXPECT_EQ(Entries(xml), (std::vector<std::string>{"printer|Drucker"}));
}

// TBX 3's DCT style: the data category is the element, in a namespace of
// its module, and reads as the DCA style's type attribute does.
TEST(TbxLanguages, DctElementsReadAsDcaOnes)
{
    const std::string dct = R"(<?xml version="1.0"?>
<tbx type="TBX-Basic" style="dct" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2"
     xmlns:basic="http://www.tbxinfo.net/ns/basic" xmlns:min="http://www.tbxinfo.net/ns/min">
 <text><body>
  <conceptEntry id="c1">
   <basic:definition>A device that puts text on paper</basic:definition>
   <langSec xml:lang="en"><termSec><term>printer</term>
     <min:partOfSpeech>noun</min:partOfSpeech></termSec>
     <termSec><term>print device</term>
     <basic:administrativeStatus>deprecatedTerm-admn-sts</basic:administrativeStatus></termSec></langSec>
   <langSec xml:lang="ja"><termSec><term>プリンター</term></termSec></langSec>
  </conceptEntry>
 </body></text>
</tbx>)";
    const std::string dca = R"(<?xml version="1.0"?>
<tbx type="TBX-Basic" style="dca" xml:lang="en" xmlns="urn:iso:std:iso:30042:ed-2">
 <text><body>
  <conceptEntry id="c1">
   <descrip type="definition">A device that puts text on paper</descrip>
   <langSec xml:lang="en"><termSec><term>printer</term>
     <termNote type="partOfSpeech">noun</termNote></termSec>
     <termSec><term>print device</term>
     <termNote type="administrativeStatus">deprecatedTerm-admn-sts</termNote></termSec></langSec>
   <langSec xml:lang="ja"><termSec><term>プリンター</term></termSec></langSec>
  </conceptEntry>
 </body></text>
</tbx>)";
    const std::vector<std::string> expected = {
        "printer|プリンター|A device that puts text on paper",
        "print device|プリンター|【非推奨】A device that puts text on paper"};
    EXPECT_EQ(Entries(dct), expected);
    EXPECT_EQ(Entries(dca), expected);
}

// Every status value TBX-Basic and TBX 3 write, in each place a status is
// said: a tig's termNote, an ntig's termGrp, a langSet outside any tig.
TEST(TbxLanguages, EveryStatusValue)
{
    struct Case {
        const char* value;
        const char* label;
    };
    for (const Case& c :
         {Case{"preferredTerm-admn-sts", ""}, Case{"admittedTerm-admn-sts", ""},
          Case{"deprecatedTerm-admn-sts", "【非推奨】"},
          Case{"supersededTerm-admn-sts", "【置換済み】"}, Case{"legalTerm-admn-sts", ""},
          Case{"standardizedTerm", ""}, Case{"forbidden", "【使用禁止】"},
          Case{"Forbidden", "【使用禁止】"}, Case{"obsolete", "【廃止】"},
          Case{"deprecated", "【非推奨】"}, Case{"superseded", "【置換済み】"}, Case{"", ""}}) {
        const std::string label = c.label;
        const std::string note =
            std::string("<termNote type=\"administrativeStatus\">") + c.value + "</termNote>";
        const std::string tig = Concepts(
            "ja", "<termEntry><descrip type=\"definition\">d</descrip>" + LangSet("ja", "印刷") +
                      LangSet("en", "print", note) + "</termEntry>");
        EXPECT_EQ(Entries(tig), (std::vector<std::string>{"印刷|print|" + label + "d"})) << c.value;
        for (const char* category : {"termStatus", "usageStatus"}) {
            const std::string v3 =
                Concepts("ja", "<termEntry>" + LangSet("ja", "印刷") +
                                   "<langSet xml:lang=\"en\"><ntig><termGrp><term>print</term>"
                                   "<termNote type=\"" +
                                   category + "\">" + c.value +
                                   "</termNote></termGrp></ntig></langSet></termEntry>");
            EXPECT_EQ(Entries(v3),
                      (std::vector<std::string>{"印刷|print" + (label.empty() ? "" : "|" + label)}))
                << c.value << " as " << category;
        }
        const std::string section =
            Concepts("ja", "<termEntry>" + LangSet("ja", "印刷") +
                               "<langSet xml:lang=\"en\"><termNote type=\"administrativeStatus\">" +
                               c.value + "</termNote><tig><term>print</term></tig></langSet>" +
                               "</termEntry>");
        EXPECT_EQ(Entries(section),
                  (std::vector<std::string>{"印刷|print" + (label.empty() ? "" : "|" + label)}))
            << c.value << " for a language section";
    }
}

// The term to be used says first; the term looked up when it says nothing;
// one term's status is never another's.
TEST(TbxLanguages, AStatusBelongsToItsOwnTerm)
{
    const auto status = [](const char* value) {
        return std::string("<termNote type=\"administrativeStatus\">") + value + "</termNote>";
    };
    const std::string xml = Concepts(
        "ja", "<termEntry><langSet xml:lang=\"ja\"><tig><term>印刷機</term>" + status("obsolete") +
                  "</tig><tig><term>プリンター</term></tig></langSet>"
                  "<langSet xml:lang=\"en\"><tig><term>printer</term></tig><tig><term>print "
                  "device</term>" +
                  status("forbidden") + "</tig></langSet></termEntry>");
    EXPECT_EQ(Entries(xml), (std::vector<std::string>{
                                "印刷機|printer|【廃止】", "印刷機|print device|【使用禁止】",
                                "プリンター|printer", "プリンター|print device|【使用禁止】"}));
}

TEST(TbxLanguages, TheLabelIsReadBackFromAComment)
{
    std::size_t bytes = 99;
    EXPECT_EQ(StatusOfComment("【使用禁止】d", bytes), TermStatus::Forbidden);
    EXPECT_EQ(bytes, StatusLabel(TermStatus::Forbidden).size());
    EXPECT_EQ(StatusOfComment("d【使用禁止】", bytes), TermStatus::None);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(StatusOfComment("【使用", bytes), TermStatus::None);
    for (const TermStatus s : {TermStatus::Forbidden, TermStatus::Deprecated, TermStatus::Obsolete,
                               TermStatus::Superseded})
        EXPECT_EQ(StatusOfComment(StatusLabel(s), bytes), s);
    EXPECT_TRUE(StatusLabel(TermStatus::None).empty());
}

std::filesystem::path WriteTemp(const std::string& name, const std::string& bytes)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("glossik-tbxlang-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(TbxLanguages, TheFilesLanguagesAreGatheredOnceEach)
{
    const auto path = WriteTemp(
        "three.tbx",
        Concepts("en-US", "<termEntry>" + LangSet("en", "printer") + LangSet("de", "Drucker") +
                              "</termEntry><termEntry>" + LangSet("EN", "screen") +
                              LangSet("ja", "画面") + "</termEntry>"));
    TbxLanguageList list;
    std::string error;
    ASSERT_EQ(ReadTbxLanguages(path.string(), {}, list, error), LoadStatus::Loaded) << error;
    EXPECT_EQ(list.document, "en-US");
    EXPECT_EQ(list.sections, (std::vector<std::string>{"en", "de", "ja"}));
    EXPECT_FALSE(list.cut);
    TbxOptions pair;
    EXPECT_TRUE(JapaneseWithEnglish(list, pair));
    EXPECT_EQ(pair.first, "ja");
    EXPECT_EQ(pair.second, "en");
    list.sections = {"en-US", "de"};
    list.japanese = false;
    pair = {};
    EXPECT_FALSE(JapaneseWithEnglish(list, pair));
    EXPECT_TRUE(pair.first.empty() && pair.second.empty());
    std::filesystem::remove(path);
}

// The gathering is a pass of its own: a search given up ends it too.
TEST(TbxLanguages, AGatheringGivenUpEnds)
{
    const auto path =
        WriteTemp("cancelled.tbx", Concepts("en", "<termEntry>" + LangSet("en", "a") +
                                                      LangSet("ja", "b") + "</termEntry>"));
    const std::atomic<bool> cancel{true};
    TbxLanguageList list;
    std::string error;
    errno = 0;
    EXPECT_EQ(ReadTbxLanguages(path.string(), {}, list, error, &cancel), LoadStatus::ReadError);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_TRUE(list.sections.empty());
    std::filesystem::remove(path);
}

// A hostile file of more languages than anyone reads: the list stops at its
// bound and says so, and the search of the file still pairs two of them.
TEST(TbxLanguages, AThousandLanguagesAndMore)
{
    std::string body = "<termEntry>";
    for (int i = 0; i < 1200; ++i)
        body += LangSet("x" + std::to_string(i), "t" + std::to_string(i));
    body += LangSet("y-" + std::string(200, 'a'), "long") + LangSet("ja-JP", "千") +
            LangSet("en", "thousand") + "</termEntry>";
    const std::string xml = Concepts("x0", body);
    const auto path = WriteTemp("many.tbx", xml);
    TbxLanguageList list;
    std::string error;
    ASSERT_EQ(ReadTbxLanguages(path.string(), {}, list, error), LoadStatus::Loaded) << error;
    EXPECT_EQ(list.sections.size(), TbxLanguageList::kMost);
    EXPECT_TRUE(list.cut);
    // Japanese and English beyond the bound still give the window's pair.
    TbxOptions pair;
    EXPECT_TRUE(JapaneseWithEnglish(list, pair));
    EXPECT_EQ(Entries(xml, pair), (std::vector<std::string>{"千|thousand"}));
    EXPECT_EQ(Entries(xml), (std::vector<std::string>{"t0|t1"}));
    EXPECT_EQ(Entries(xml, {"x1199", "x7"}), (std::vector<std::string>{"t1199|t7"}));
    std::filesystem::remove(path);
}

} // namespace
} // namespace glossik
