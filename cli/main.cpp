// glossik-search: one search of a term file from the command line, on the
// same core as the window; for scripts and for measuring the core.

#include "TerminalText.h"

#include "glossik/TermSearch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFound = 0;
constexpr int kNotFound = 1;
constexpr int kError = 2;

const char kUsage[] =
    "Usage: glossik-search [--prefix] [--file PATH] [--count] [--raw] [--encoding ENC] TEXT\n";

const char kHelp[] =
    "Searches a glossary term file (two fields an entry) for TEXT and prints\n"
    "each hit as FIRST<TAB>SECOND, in file order.\n"
    "\n"
    "  --prefix      prefix search: a field begins with TEXT (the second field\n"
    "                without regard to letter case); the default is regular\n"
    "                search, in which a field contains TEXT and a text that finds\n"
    "                nothing is retried with its first 6, then 4 bytes\n"
    "  --file PATH   the term file (default: word.txt in the current folder);\n"
    "                - reads standard input\n"
    "  --count       print only the number of hits\n"
    "  --raw         take TEXT's bytes and print the fields' bytes as bytes of\n"
    "                the file's encoding, unconverted (otherwise both are in the\n"
    "                locale's character set, UTF-8 for the C locale)\n"
    "  --encoding ENC  read the term file as cp932, utf-8 or utf-16, whatever\n"
    "                its content suggests\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "The term file's encoding is found from its content: a UTF-8 or UTF-16\n"
    "byte-order mark says which; without one, a file whose text is valid UTF-8\n"
    "and holds a character beyond ASCII is UTF-8, any other is code page 932.\n"
    "A regular file is searched as it is read; its hits are printed once its\n"
    "text has shown its encoding (for a UTF-8 file, at its end).\n"
    "Standard input and other pipes are held (in memory, then in a scratch\n"
    "file) until the encoding shows, at most their first 64 MiB, before the\n"
    "first hit is printed; --encoding streams them at once.\n"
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

// Thrown when standard output refuses bytes: the results are lost, which must
// not end as a search that found nothing, or as success.
struct OutputLost {
    int error;
};

void Write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        throw OutputLost{errno};
}

// Flushes and closes standard output, so that an error the last, buffered
// bytes meet (a full disk, a closed descriptor) is seen.
void CloseOutput()
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        throw OutputLost{errno};
    if (std::fclose(stdout) != 0)
        throw OutputLost{errno};
}

int OutputFailed(const OutputLost& lost)
{
    return Fail(std::string("cannot write the results: ") +
                (lost.error ? std::strerror(lost.error) : "output error"));
}

// A closed standard output or error would be taken by the next file opened
// (the term file, the fallback's scratch file), and results written there. A
// descriptor open for reading only keeps the place, and writes to it fail as
// writes to the closed one would.
void HoldClosedOutputs()
{
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

int Run(int argc, char** argv);

} // namespace

int main(int argc, char** argv)
{
    HoldClosedOutputs();
    try {
        return Run(argc, argv);
    } catch (const OutputLost& lost) {
        return OutputFailed(lost);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
}

namespace {

int Run(int argc, char** argv)
{
    bool prefix = false;
    bool count = false;
    bool raw = false;
    bool optionsDone = false;
    auto fileEncoding = glossik::FileEncoding::Detect;
    auto setEncoding = [&](std::string_view name) {
        if (name == "cp932")
            fileEncoding = glossik::FileEncoding::Cp932;
        else if (name == "utf-8" || name == "utf8")
            fileEncoding = glossik::FileEncoding::Utf8;
        else if (name == "utf-16" || name == "utf16")
            fileEncoding = glossik::FileEncoding::Utf16;
        else
            return false;
        return true;
    };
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
            } else if (arg == "--encoding" || arg.starts_with("--encoding=")) {
                std::string_view name;
                if (arg == "--encoding") {
                    if (++i == argc)
                        return UsageError("option '--encoding' needs cp932, utf-8 or utf-16");
                    name = argv[i];
                } else {
                    name = arg.substr(11);
                }
                if (!setEncoding(name))
                    return UsageError("unknown encoding '" + std::string(name) +
                                      "' (cp932, utf-8 or utf-16)");
            } else if (arg.starts_with("--file=")) {
                file = std::string(arg.substr(7));
            } else if (arg == "--help" || arg == "-h") {
                Write(kUsage);
                Write(kHelp);
                CloseOutput();
                return 0;
            } else if (arg == "--version") {
                Write("glossik-search " GLOSSIK_VERSION "\n");
                CloseOutput();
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
        // Checked here, so that a text the terminal cannot hold is an error
        // before anything is read; a UTF-8 file's form is made once the
        // file's encoding is known.
        state.SearchText = std::move(*converted);
    } else {
        return Fail("the search text is not valid " + terminal->CharsetName());
    }

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::string line;
    errno = 0;
    auto receive = [&](int64_t, std::string_view left, std::string_view right) {
        if (count)
            return;
        line.clear();
        if (raw) {
            line.append(left).append(1, '\t').append(right);
        } else {
            terminal->Append(left, line, state.Encoding);
            line += '\t';
            terminal->Append(right, line, state.Encoding);
        }
        line += '\n';
        Write(line);
    };
    // Hits appended to the file being read would be read again, and found
    // again, for as long as the disk lasts.
    struct stat in = {};
    struct stat out = {};
    const bool inputKnown =
        file == "-" ? ::fstat(STDIN_FILENO, &in) == 0 : ::stat(file.c_str(), &in) == 0;
    const std::string shown = file == "-" ? std::string("standard input") : "'" + file + "'";
    if (!count && inputKnown && S_ISREG(in.st_mode) && ::fstat(STDOUT_FILENO, &out) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return Fail("the term file " + shown + " is also the output");
    // "-" is standard input, as for other tools; a file of that name can be
    // given as "./-".
    const auto detail = count ? glossik::HitDetail::RowOnly : glossik::HitDetail::Fields;
    struct Typed {
        glossik::cli::TerminalText* terminal;
        const char* text;
    } typed{terminal ? &*terminal : nullptr, text};
    glossik::SearchTextHook textFor;
    if (!raw) {
        textFor.context = &typed;
        textFor.call = [](void* context, glossik::TextEncoding encoding, glossik::SearchState& s) {
            const auto* t = static_cast<const Typed*>(context);
            if (encoding == glossik::TextEncoding::Utf8)
                s.SearchText = t->terminal->SearchText(t->text, encoding).value_or(std::string());
        };
    }
    const auto status =
        file == "-" ? glossik::SearchTermFile(stdin, state, receive, detail, fileEncoding, textFor)
                    : glossik::SearchTermFile(file, state, receive, detail, fileEncoding, textFor);
    const int error = errno;
    switch (status) {
    case glossik::LoadStatus::Loaded:
        break;
    case glossik::LoadStatus::CannotOpen:
        return Fail("cannot open term file " + shown + ": " +
                    (error ? std::strerror(error) : "not a readable file"));
    case glossik::LoadStatus::ReadError:
        // The hits before the error have been written: they stand, but the
        // search is not complete.
        CloseOutput();
        return Fail("cannot read term file " + shown + ": " + std::strerror(error));
    case glossik::LoadStatus::ScratchError:
        CloseOutput();
        return Fail("cannot write the search's scratch file in " +
                    std::string(std::getenv("TMPDIR") && *std::getenv("TMPDIR")
                                    ? std::getenv("TMPDIR")
                                    : "/tmp") +
                    ": " + std::strerror(error));
    }
    if (count)
        Write(std::to_string(state.HitCount) + "\n");
    CloseOutput();
    return state.HitCount > 0 ? kFound : kNotFound;
}

} // namespace
