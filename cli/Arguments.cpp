/*
 * Turns the command line into a Request: options to search with, a wish for the help or version
 * text, or a mistake with the message to show for it. One table of options sets up the platform's
 * option reader, resolves shortened long names and supplies the wording of the messages.
 * ParseArguments takes the reader's steps one at a time, leaves at the first wrong option or
 * value, and judges the search text and the combinations of options only after the last step.
 * Nothing is printed here: messages and texts go back to the caller as strings or views.
 */
#include "Arguments.h"

#include "glossik/BaseForms.h"

#include "platform/OptionReader.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glossik::cli {
namespace {

// Static storage, as with kHelp: UsageText and HelpText hand out views of these arrays, which must
// outlive every caller.
const char kUsage[] =
    "Usage: glossik-search [--prefix] [--file PATH]... [--format FORM] [--languages A,B]\n"
    "                      [--fold LIST] [--base-forms] [--count] [--raw] [--encoding ENC]\n"
    "                      TEXT\n"
    "       glossik-search --in-text [--all] [--offsets] [--file PATH]... [--count] TEXT\n";

// Kept in step with kOptions by hand: a new option, a changed letter or another accepted value has
// to be written in both. GLOSSIK_CONTACT is joined to its neighbours by the compiler, so it must
// be defined as a string literal.
const char kHelp[] =
    "Searches a glossary term file (two fields an entry) for TEXT and prints\n"
    "each hit as FIRST<TAB>SECOND, in file order, with a third column\n"
    "<TAB>COMMENT when the entry has a comment.\n"
    "\n"
    "  -p, --prefix        prefix search: a field begins with TEXT (the second\n"
    "                      field without regard to letter case); the default is\n"
    "                      regular search, in which a field contains TEXT and a\n"
    "                      text that finds nothing is retried with its first 6,\n"
    "                      then 4 bytes\n"
    "  -f, --file=PATH     the term file (default: word.txt in the current\n"
    "                      folder); - reads standard input; given more than once,\n"
    "                      each file is searched in turn and its hits follow the\n"
    "                      last one's; a shorter text is tried only when no file\n"
    "                      found the longer one (each file on its own with\n"
    "                      standard input or a FIFO among them)\n"
    "  -F, --format=FORM   read every file as plain (blank-separated pairs), tab\n"
    "                      (tab-separated: source, target, comment), csv or tbx;\n"
    "                      the default, auto, goes by the name (.tsv .tab .utf8\n"
    "                      tab, .csv csv, .tbx tbx, others plain) and the first\n"
    "                      bytes (a .txt opening with a tab-separated glossary's\n"
    "                      # comment is tab, XML with a TBX root is tbx)\n"
    "  -l, --languages=A,B  for TBX: pair terms in language A with those in B, as\n"
    "                      xml:lang names them (en also takes en-US); by default\n"
    "                      the document's language and the first other one\n"
    "  -k, --fold=LIST     take ways of writing as one, in TEXT and the file\n"
    "                      alike, in both fields and both modes; LIST is a\n"
    "                      comma-separated choice of: kana (hiragana and\n"
    "                      katakana, their voiced u and small kana too), width\n"
    "                      (half-width and full-width forms: full-width Latin as\n"
    "                      ASCII, half-width katakana with a separate sound mark\n"
    "                      as the full-width character), case (Latin, Greek and\n"
    "                      Cyrillic, full-width too), long (a long-vowel mark\n"
    "                      ending a katakana word may be left out), small (small\n"
    "                      kana as full-size, the sokuon aside), or all; none by\n"
    "                      default\n"
    "  -b, --base-forms    inflected forms: a text that finds nothing is tried\n"
    "                      in its base form (each word in its dictionary form\n"
    "                      by MeCab, a Latin word as its Snowball stem, the\n"
    "                      auxiliaries after the last content word left out)\n"
    "                      before the shorter texts (not with standard input\n"
    "                      or a FIFO among the files); with --in-text a term\n"
    "                      is also found where its words' base forms stand in\n"
    "                      order among the text's; MeCab's dictionary is its\n"
    "                      own unless GLOSSIK_MECAB_DIC names the folder, and\n"
    "                      without one the plain search runs, after a line\n"
    "                      that says so\n"
    "  -t, --in-text       list instead each entry whose first field (a tab-\n"
    "                      separated or CSV file's source, a TBX file's first\n"
    "                      language) occurs in TEXT, - reading TEXT from\n"
    "                      standard input: letter case ignored for Latin\n"
    "                      letters only, and a term that begins or ends with a\n"
    "                      Latin letter or digit standing at a word boundary\n"
    "                      there; an entry all of whose occurrences lie inside\n"
    "                      a longer found term is left out; in the order of the\n"
    "                      first occurrence listed, longer terms first, then\n"
    "                      file order, once for each file\n"
    "  -a, --all           with --in-text: list every entry that occurs, the\n"
    "                      ones inside a longer term too\n"
    "  -o, --offsets       with --in-text: start each line with the character\n"
    "                      offset in TEXT (from 0) and the length, in\n"
    "                      characters, of the entry's first listed occurrence,\n"
    "                      as OFFSET<TAB>LENGTH<TAB>\n"
    "  -c, --count         print only the number of hits (with --in-text, of\n"
    "                      entries listed)\n"
    "  -r, --raw           take TEXT's bytes and print the fields' bytes as bytes\n"
    "                      of the file's encoding, unconverted (otherwise both are\n"
    "                      in the locale's character set, UTF-8 for the C locale);\n"
    "                      a UTF-16 file is read as UTF-8, so there both are UTF-8\n"
    "  -e, --encoding=ENC  read the term file as cp932, utf-8 or utf-16, whatever\n"
    "                      its content suggests (TBX goes by its XML declaration)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "A long option may be shortened to any beginning that names it alone (--form\n"
    "for --format); its value follows an = or comes as the next argument. Short\n"
    "options may be run together (-cp). Options may stand before or after\n"
    "TEXT; -- ends them, so that a TEXT beginning with - can follow.\n"
    "\n"
    "The term file's encoding is found from its content: a UTF-8 or UTF-16\n"
    "byte-order mark says which; without one, a file whose text is valid UTF-8\n"
    "and holds a character beyond ASCII is UTF-8, any other is code page 932.\n"
    "A regular file is searched as it is read; its hits are printed once its\n"
    "text has shown its encoding (for a UTF-8 file, at its end).\n"
    "Standard input and other pipes are held (in memory, then in a scratch\n"
    "file, or in memory where none can be written) until the encoding shows,\n"
    "at most their first 64 MiB, before the first hit is printed; --encoding\n"
    "streams them at once. Scratch files go to TMPDIR (default /tmp).\n"
    "\n"
    "In a UTF-8 or UTF-16 file, text is compared in one form: NFC, and the\n"
    "characters Linux and Windows write differently for one code page 932\n"
    "character (U+301C/U+FF5E, U+2212/U+FF0D, U+2016/U+2225, U+2014/U+2015,\n"
    "U+00A2/U+FFE0, U+00A3/U+FFE1, U+00AC/U+FFE2, U+00A5/\\, U+203E/~) as one,\n"
    "so each form finds the others. In the fallback's count a character the\n"
    "code page cannot hold counts 2 bytes, whatever the file's encoding.\n"
    "\n"
    "On a terminal, a field's control characters (C0 but tab, DEL, C1) are\n"
    "shown as marks in caret notation (ESC as ^[, DEL as ^?, U+009B as M-^[),\n"
    "so a term file cannot drive the terminal; to a pipe or a file, and with\n"
    "--raw, fields are written as they are.\n"
    "\n"
    "Tab-separated and CSV files have the same encodings and end at a Ctrl-Z\n"
    "too; a tab-separated field's text ends at a zero byte. A regular\n"
    "tab-separated file is read a piece at a time (its hits printed once its\n"
    "encoding shows); CSV files and standard input are read whole. TBX is\n"
    "read concept by concept, in memory bounded by a concept, and again for\n"
    "each of the fallback's shorter texts; from standard input it is read\n"
    "as it comes, with a copy in a scratch file for those texts. A TBX file\n"
    "that declares entities is refused, and one beyond the reader's bounds\n"
    "is reported with the reason after the entries before it: elements\n"
    "nested more than 256 deep; a term, note or piece of markup over 1 MiB;\n"
    "a concept holding over 16 MiB of text, or pairing its terms into over\n"
    "10,000 entries or 64 MiB of them. A TBX file is read only when it is a\n"
    "regular file. A file that cannot be read is reported and the others\n"
    "are still searched.\n"
    "\n"
    "With --in-text the glossaries are read whole and their first fields\n"
    "compared in the same forms as a search: code page 932's twin codes and,\n"
    "in UTF-8 (a code page 932 file is read as its characters), NFC and the\n"
    "Linux and Windows pairs; TEXT is taken in the locale's character set\n"
    "(with --raw, as bytes of each file's encoding, offsets counted in its\n"
    "characters). A term of blanks alone is no term.\n"
    "\n"
    "Exit status: 0 with hits (entries listed), 1 without, 2 on an error\n"
    "(also when another file had hits).\n"
    "\n"
    "Report bugs to: " GLOSSIK_CONTACT "\n";

// GLOSSIK_VERSION must be a string literal too, for the same joining. VersionText adds one more
// line at run time, so the text here has to end with a line break.
const char kVersion[] = "glossik-search " GLOSSIK_VERSION "\n"
                        "Copyright (C) 2026 glossik maintainers\n"
                        "Licence not yet chosen.\n";

// Every option, in the order --help lists them.
struct OptionName {
    // Without the leading dashes, since Meant cuts them off the argument before it compares.
    const char* name;
    // Also the key by which ParseArguments tells options apart, whether the long or the short form
    // was typed.
    char letter;
    // Null means the option takes no value. Otherwise it is worded to end a sentence: "option
    // '--file' needs a PATH".
    const char* needs; // what the value is, for an option that takes one
};

// Letters must be unique, as WithLetter stops at the first match, and each needs its case in
// ParseArguments, where a letter without one would be passed over silently. The order shows in
// messages as well: "--f" is reported as "--file, --format or --fold".
constexpr OptionName kOptions[] = {
    {"prefix", 'p', nullptr},
    {"file", 'f', "a PATH"},
    {"format", 'F', "plain, tab, csv, tbx or auto"},
    {"languages", 'l', "two languages, as ja,en"},
    {"fold", 'k', "a list of kana, width, case, long, small or all"},
    {"base-forms", 'b', nullptr},
    {"in-text", 't', nullptr},
    {"all", 'a', nullptr},
    {"offsets", 'o', nullptr},
    {"count", 'c', nullptr},
    {"raw", 'r', nullptr},
    {"encoding", 'e', "cp932, utf-8 or utf-16"},
    {"help", 'h', nullptr},
    {"version", 'V', nullptr},
};

// Gives null for a letter that is no option. The pointer leads into the constant table, so it
// stays good for the whole run.
const OptionName* WithLetter(char letter)
{
    for (const OptionName& option : kOptions)
        if (option.letter == letter)
            return &option;
    return nullptr;
}

// The options a long option's name (before any =) stands for, as
// getopt_long reads it: the one it names in full, else every one it begins.
std::vector<const OptionName*> Meant(std::string_view argument)
{
    // The argument must begin with "--": on one shorter than two characters substr would throw.
    // OptionMistake checks this before it calls.
    std::string_view name = argument.substr(2);
    // Without an = find gives npos and the whole name is kept; "--form=tab" leaves "form".
    name = name.substr(0, name.find('='));
    std::vector<const OptionName*> meant;
    // An empty name, as in "--=x", begins every option and would otherwise be called ambiguous
    // among the whole table. With nothing meant it is reported as unknown.
    if (name.empty())
        return meant;
    for (const OptionName& option : kOptions) {
        // A full name throws away whatever shortened matches were gathered before it, so an option
        // stays reachable even if its name begins another's.
        if (name == option.name)
            return {&option};
        // "--fo" gathers format and fold, while "--form" gathers format alone.
        if (std::string_view(option.name).starts_with(name))
            meant.push_back(&option);
    }
    return meant;
}

// Names are matched exactly, in lower case. On an unknown name the result is false and the
// encoding keeps the value it had. Detection has no name here; it is what leaving the option out
// means.
bool SetEncoding(std::string_view name, FileEncoding& encoding)
{
    if (name == "cp932")
        encoding = FileEncoding::Cp932;
    else if (name == "utf-8" || name == "utf8")
        encoding = FileEncoding::Utf8;
    else if (name == "utf-16" || name == "utf16")
        encoding = FileEncoding::Utf16;
    else
        return false;
    return true;
}

// The message is a bare sentence with no program name and no line break; those are left to the
// caller.
Request Mistake(std::string message)
{
    Request request;
    request.kind = Request::Kind::Mistake;
    request.mistake = std::move(message);
    return request;
}

// Starts from a fresh Request, so none of the options typed beside --help or --version reach the
// caller.
Request Only(Request::Kind kind)
{
    Request request;
    request.kind = kind;
    return request;
}

// What the reader found wrong in argument, told in our own words. A long
// option is judged again here, since the reader says only that it failed; a
// short one by the letter it stopped at.
Request OptionMistake(std::string_view argument, char letter)
{
    if (argument.starts_with("--")) {
        const std::vector<const OptionName*> meant = Meant(argument);
        // Three outcomes by the number of options meant: none is unknown, several are ambiguous,
        // and exactly one means that the name was fine and the fault lies in its value.
        if (meant.empty())
            return Mistake("unknown option '" + std::string(argument) + "'");
        if (meant.size() > 1) {
            std::string names;
            for (std::size_t i = 0; i < meant.size(); ++i) {
                // The last name is joined with "or" and the others with commas, so two names read
                // "--format or --fold".
                if (i > 0)
                    names += i + 1 == meant.size() ? " or " : ", ";
                names += std::string("--") + meant[i]->name;
            }
            // Shows the option as it was typed, without its value, because no single full name can
            // be given for it.
            return Mistake("option '" + std::string(argument.substr(0, argument.find('='))) +
                           "' is ambiguous: " + names);
        }
        // The full name is shown even when a shortened one was typed: "--form" without a value is
        // told as '--format'.
        const std::string name = std::string("--") + meant.front()->name;
        // Found by elimination: an option that takes a value can only have lacked it, and one that
        // takes none can only have been given one, as in "--count=3".
        if (meant.front()->needs)
            return Mistake("option '" + name + "' needs " + meant.front()->needs);
        return Mistake("option '" + name + "' takes no value");
    }
    // In a run of short options the letter tells which one failed: "-cf" with nothing after it
    // stops at f, giving "option '-f' needs a PATH".
    const OptionName* option = WithLetter(letter);
    if (option && option->needs)
        return Mistake("option '-" + std::string(1, option->letter) + "' needs " + option->needs);
    // A letter that is no option is named alone where it can be shown alone:
    // not a byte of a multibyte character, nor a dash ("-c--" is no "--").
    if (letter > ' ' && letter < 0x7F && letter != '-')
        return Mistake("unknown option '-" + std::string(1, letter) + "'");
    // Shows the whole argument, so that a multibyte character appears complete and not as one
    // stray byte.
    return Mistake("unknown option '" + std::string(argument) + "'");
}

} // namespace

// Mistakes come in two ranks. A wrong option or value returns from inside the loop, so "--help
// --bogus" is a mistake whichever comes first. A missing or second text and a bad combination wait
// until after the loop, so "--help a b" still shows the help.
Request ParseArguments(int argc, char** argv)
{
    // As other command-line tools do: a wrong option is an error wherever it
    // stands, --help and --version win over everything else, and the order
    // of the options changes nothing.
    std::vector<platform::KnownOption> known;
    // The third field tells the reader whether to expect a value, drawn from the same member that
    // words the message when it is missing.
    for (const OptionName& name : kOptions)
        known.push_back({name.name, name.letter, name.needs != nullptr});
    platform::OptionReader reader(argc, argv, known);

    Request request;
    // An alias into request, so that returning request at the end carries everything set through
    // it.
    Options& options = request.options;
    std::optional<Request::Kind> only;
    // Held back instead of returned at once, so that a wrong option further along, or --help,
    // comes before it.
    std::string textMistake;
    // A flag of its own, not a test of options.file, so that an empty PATH counts as given too and
    // the next --file goes to moreFiles.
    bool fileGiven = false;
    for (;;) {
        const platform::OptionStep step = reader.Next();
        using Kind = platform::OptionStep::Kind;
        if (step.kind == Kind::End)
            break;
        if (step.kind == Kind::Mistake)
            return OptionMistake(step.argument, step.letter);
        if (step.kind == Kind::Text) {
            // Asks whether a text is there, not whether it has any length, so an empty TEXT counts
            // as the one text.
            if (options.text)
                textMistake = "more than one search text";
            else
                options.text = step.value;
            continue;
        }
        // A string_view must not be made from a null pointer, which is what value may be for an
        // option without one.
        const std::string_view value = step.value ? step.value : "";
        switch (step.letter) {
        case 'p':
            options.prefix = true;
            break;
        case 'b':
            options.baseForms = true;
            break;
        case 't':
            options.inText = true;
            break;
        case 'a':
            options.all = true;
            break;
        case 'o':
            options.offsets = true;
            break;
        case 'c':
            options.count = true;
            break;
        case 'r':
            options.raw = true;
            break;
        case 'f':
            // "-f a -f b -f c" puts a in file and b, c in moreFiles, keeping the order typed. The
            // other options that take a value do not add up: the last one given replaces those
            // before it.
            if (fileGiven)
                options.moreFiles.emplace_back(value);
            else
                options.file = value;
            fileGiven = true;
            break;
        case 'F':
            if (!ParseFormatName(value, options.format))
                return Mistake("unknown format '" + std::string(value) +
                               "' (plain, tab, csv, tbx or auto)");
            break;
        case 'l':
            // Parsed only to refuse a malformed value while the command line is being judged. The
            // pair is dropped, and options keep the text as typed.
            if (TbxOptions pair; !ParseTbxLanguages(std::string(value), pair))
                return Mistake("option '--languages' needs two languages, as ja,en");
            options.languages = value;
            break;
        case 'k':
            // A second --fold replaces the first: "--fold=kana --fold=width" leaves width alone.
            // Several folds belong in one list.
            if (const std::optional<TextFolds> folds = ParseFolds(value))
                options.folds = *folds;
            else
                return Mistake("unknown fold in '" + std::string(value) +
                               "' (kana, width, case, long, small or all)");
            break;
        case 'e':
            if (!SetEncoding(value, options.fileEncoding))
                return Mistake("unknown encoding '" + std::string(value) +
                               "' (cp932, utf-8 or utf-16)");
            break;
        case 'h':
            // The first of --help and --version wins, since value_or keeps a kind already set:
            // "-hV" shows the help, "-Vh" the version.
            only = only.value_or(Request::Kind::Help);
            break;
        case 'V':
            only = only.value_or(Request::Kind::Version);
            break;
        }
    }
    // Must come before the checks below, or "--help" alone would be answered with "no search text
    // given".
    if (only)
        return Only(*only);
    if (!textMistake.empty())
        return Mistake(textMistake);
    if (!options.text)
        return Mistake(options.inText ? "no text given" : "no search text given");
    // With both given, only --all is named. This waits for the end of the loop because --in-text
    // may stand after them.
    if (!options.inText && (options.all || options.offsets))
        return Mistake(std::string("option '") + (options.all ? "--all" : "--offsets") +
                       "' needs --in-text");
    if (options.inText && options.prefix)
        return Mistake("options '--prefix' and '--in-text' cannot be given together");
    // The kind was not touched on this path, so the one a new Request starts with has to mean a
    // search to run.
    return request;
}

std::string_view UsageText()
{
    return kUsage;
}

std::string_view HelpText()
{
    return kHelp;
}

// Returns a string of its own, not a view like the two above, because the last line is joined on
// at each call.
std::string VersionText()
{
    return std::string(kVersion) + BaseForms::BuiltWith() + "\n";
}

} // namespace glossik::cli
