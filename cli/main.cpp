// glossik-search: one search of a term file from the command line, on the
// same core as the window; for scripts and for measuring the core.

#include "TerminalText.h"

#include "glossik/TermSearch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kError = 2;

const char kUsage[] = "Usage: glossik-search [--prefix] [--file PATH] [--count] [--raw] TEXT\n";

const char kHelp[] =
    "Searches a glossary term file (code page 932, two fields an entry) for TEXT\n"
    "and prints each hit as FIRST<TAB>SECOND, in file order.\n"
    "\n"
    "  --prefix      prefix search: a field begins with TEXT (the second field\n"
    "                without regard to letter case); the default is regular\n"
    "                search, in which a field contains TEXT and a text that finds\n"
    "                nothing is retried with its first 6, then 4 bytes\n"
    "  --file PATH   the term file (default: word.txt in the current folder)\n"
    "  --count       print only the number of hits\n"
    "  --raw         take TEXT's bytes and print the fields' bytes as code page\n"
    "                932, unconverted (otherwise both are in the locale's\n"
    "                character set, UTF-8 for the C locale)\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 with hits, 1 without, 2 on an error.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "glossik-search: %s\n", message.c_str());
    return kError;
}

int UsageError(const std::string& message)
{
    return Fail(message + " (try 'glossik-search --help')");
}

} // namespace

int main(int argc, char** argv)
{
    bool prefix = false;
    bool count = false;
    bool raw = false;
    bool optionsDone = false;
    std::string file = "word.txt";
    const char* text = nullptr;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                optionsDone = true;
            } else if (arg == "--prefix") {
                prefix = true;
            } else if (arg == "--count") {
                count = true;
            } else if (arg == "--raw") {
                raw = true;
            } else if (arg == "--file") {
                if (++i == argc)
                    return UsageError("option '--file' needs a PATH");
                file = argv[i];
            } else if (arg.starts_with("--file=")) {
                file = std::string(arg.substr(7));
            } else if (arg == "--help" || arg == "-h") {
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                return 0;
            } else if (arg == "--version") {
                std::printf("glossik-search %s\n", GLOSSIK_VERSION);
                return 0;
            } else {
                return UsageError("unknown option '" + std::string(arg) + "'");
            }
        } else if (text) {
            return UsageError("more than one search text");
        } else {
            text = argv[i];
        }
    }
    if (!text)
        return UsageError("no search text given");
    if (*text == '\0')
        return Fail("the search text is empty");

    // The terminal's character set matters only when converting: --raw
    // leaves the locale alone.
    std::optional<glossik::cli::TerminalText> terminal;
    if (!raw)
        terminal.emplace();
    if (terminal && !terminal->IsValid())
        return Fail("this system cannot convert the terminal's character set '" +
                    terminal->CharsetName() + "'");

    glossik::SearchState state;
    state.PrefixMode = prefix ? 1 : 0;
    if (raw) {
        state.SearchText = text;
    } else if (auto converted = terminal->SearchText(text)) {
        state.SearchText = std::move(*converted);
    } else {
        return Fail("the search text is not valid " + terminal->CharsetName());
    }

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::string line;
    errno = 0;
    const auto status = glossik::SearchTermFile(
        file, state, [&](int32_t, std::string_view left, std::string_view right) {
            if (count)
                return;
            line.clear();
            if (raw) {
                line.append(left).append(1, '\t').append(right);
            } else {
                terminal->Append(left, line);
                line += '\t';
                terminal->Append(right, line);
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        });
    if (status == glossik::LoadStatus::CannotOpen)
        return Fail("cannot open term file '" + file +
                    "': " + (errno ? std::strerror(errno) : "not a readable file"));
    if (count)
        std::printf("%d\n", state.HitCount);
    if (std::fflush(stdout) != 0)
        return Fail("cannot write the results");
    return state.HitCount > 0 ? kFound : kNotFound;
}
