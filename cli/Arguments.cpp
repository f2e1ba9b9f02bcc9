#include "Arguments.h"

#include <optional>
#include <utility>

namespace glossik::cli {
namespace {

const char kUsage[] =
    "Usage: glossik-search [--prefix] [--file PATH]... [--format FORM] [--languages A,B]\n"
    "                      [--count] [--raw] [--encoding ENC] TEXT\n";

const char kHelp[] =
    "Searches a glossary term file (two fields an entry) for TEXT and prints\n"
    "each hit as FIRST<TAB>SECOND, in file order, with a third column\n"
    "<TAB>COMMENT when the entry has a comment.\n"
    "\n"
    "  --prefix      prefix search: a field begins with TEXT (the second field\n"
    "                without regard to letter case); the default is regular\n"
    "                search, in which a field contains TEXT and a text that finds\n"
    "                nothing is retried with its first 6, then 4 bytes\n"
    "  --file PATH   the term file (default: word.txt in the current folder);\n"
    "                - reads standard input; given more than once, each file\n"
    "                is searched in turn and its hits follow the last one's;\n"
    "                a shorter text is tried only when no file found the\n"
    "                longer one (each file on its own with standard input)\n"
    "  --format FORM  read every file as plain (blank-separated pairs), tab\n"
    "                (tab-separated: source, target, comment), csv or tbx;\n"
    "                the default, auto, goes by the name (.tsv .tab .utf8 tab,\n"
    "                .csv csv, .tbx tbx, others plain) and the first bytes (a\n"
    "                .txt opening with a tab-separated glossary's # comment is\n"
    "                tab, XML with a TBX root is tbx)\n"
    "  --languages A,B  for TBX: pair terms in language A with those in B, as\n"
    "                xml:lang names them (en also takes en-US); by default the\n"
    "                document's language and the first other one in the file\n"
    "  --count       print only the number of hits\n"
    "  --raw         take TEXT's bytes and print the fields' bytes as bytes of\n"
    "                the file's encoding, unconverted (otherwise both are in the\n"
    "                locale's character set, UTF-8 for the C locale); a UTF-16\n"
    "                file is read as UTF-8, so there both are UTF-8\n"
    "  --encoding ENC  read the term file as cp932, utf-8 or utf-16, whatever\n"
    "                its content suggests (TBX goes by its XML declaration)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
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
    "Exit status: 0 with hits, 1 without, 2 on an error (also when another\n"
    "file had hits).\n";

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

Request Mistake(std::string message)
{
    Request request;
    request.kind = Request::Kind::Mistake;
    request.mistake = std::move(message);
    return request;
}

Request Only(Request::Kind kind)
{
    Request request;
    request.kind = kind;
    return request;
}

} // namespace

Request ParseArguments(int argc, char** argv)
{
    // As other command-line tools do: a wrong option is an error wherever it
    // stands, --help and --version win over everything else, and the order
    // of the options changes nothing.
    Request request;
    Options& options = request.options;
    std::optional<Request::Kind> only;
    std::string textMistake;
    bool optionsDone = false;
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsDone = true;
            } else if (arg == "--prefix") {
                options.prefix = true;
            } else if (arg == "--count") {
                options.count = true;
            } else if (arg == "--raw") {
                options.raw = true;
            } else if (arg == "--file" || arg.starts_with("--file=")) {
                if (arg == "--file" && ++i == argc)
                    return Mistake("option '--file' needs a PATH");
                const std::string path = arg == "--file" ? argv[i] : std::string(arg.substr(7));
                if (fileGiven)
                    options.moreFiles.push_back(path);
                else
                    options.file = path;
                fileGiven = true;
            } else if (arg == "--format" || arg.starts_with("--format=")) {
                if (arg == "--format" && ++i == argc)
                    return Mistake("option '--format' needs plain, tab, csv, tbx or auto");
                const std::string_view name = arg == "--format" ? argv[i] : arg.substr(9);
                if (!ParseFormatName(name, options.format))
                    return Mistake("unknown format '" + std::string(name) +
                                   "' (plain, tab, csv, tbx or auto)");
            } else if (arg == "--languages" || arg.starts_with("--languages=")) {
                if (arg == "--languages" && ++i == argc)
                    return Mistake("option '--languages' needs two languages, as ja,en");
                const std::string_view pair = arg == "--languages" ? argv[i] : arg.substr(12);
                TbxOptions languages;
                if (!ParseTbxLanguages(std::string(pair), languages))
                    return Mistake("option '--languages' needs two languages, as ja,en");
                options.languages = std::string(pair);
            } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
                std::string_view name;
                if (arg == "--encoding") {
                    if (++i == argc)
                        return Mistake("option '--encoding' needs cp932, utf-8 or utf-16");
                    name = argv[i];
                } else {
                    name = arg.substr(11);
                }
                if (!SetEncoding(name, options.fileEncoding))
                    return Mistake("unknown encoding '" + std::string(name) +
                                   "' (cp932, utf-8 or utf-16)");
            } else if (arg == "--help" || arg == "-h") {
                only = only.value_or(Request::Kind::Help);
            } else if (arg == "--version") {
                only = only.value_or(Request::Kind::Version);
            } else {
                return Mistake("unknown option '" + std::string(arg) + "'");
            }
        } else if (options.text) {
            textMistake = "more than one search text";
        } else {
            options.text = argv[i];
        }
    }
    if (only)
        return Only(*only);
    if (!textMistake.empty())
        return Mistake(textMistake);
    if (!options.text)
        return Mistake("no search text given");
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

} // namespace glossik::cli
