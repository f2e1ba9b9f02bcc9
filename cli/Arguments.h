#pragma once
// glossik-search's command line: its options, read the GNU way (short and
// long forms, abbreviations, --) into a small struct, and the help and
// version texts.

#include "glossik/Glossary.h"
#include "glossik/TermSearch.h"
#include "glossik/TextFolds.h"

#include <string>
#include <string_view>
#include <vector>

namespace glossik::cli {

struct Options {
    bool prefix = false;
    bool count = false;
    bool raw = false;
    bool inText = false;  // --in-text: the entries whose source occurs in the text
    bool all = false;     // --all: also those inside a longer found term
    bool offsets = false; // --offsets: where each one's first listed occurrence stands
    FileEncoding fileEncoding = FileEncoding::Detect;
    std::string file = "word.txt";
    // Further glossaries, each a --file after the first, searched in order.
    std::vector<std::string> moreFiles;
    GlossaryFormat format = GlossaryFormat::Detect; // --format: every file read so
    std::string languages;                          // --languages for TBX: "ja,en"
    TextFolds folds;                                // --fold
    bool baseForms = false;                         // --base-forms
    // Never null in a Search request; with --in-text, "-" is standard input.
    const char* text = nullptr;
};

// What the command line asks for. Arguments are read in order, and the first
// mistake ends the reading; --help and --version win over a search.
struct Request {
    enum class Kind { Search, Help, Version, Mistake };
    Kind kind = Kind::Search;
    Options options;
    std::string mistake; // for Mistake: what is wrong, for a usage error
};

Request ParseArguments(int argc, char** argv);

std::string_view UsageText();
std::string_view HelpText();
std::string VersionText();

} // namespace glossik::cli
