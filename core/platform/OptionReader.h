#pragma once
// A command line read as GNU tools read theirs, by the C library's
// getopt_long (glibc; mingw-w64's CRT on Windows): short options and bundles
// of them, long options and any beginning that names one alone, a value
// after = or in the next argument, and -- before texts that begin with a dash.

#include <memory>
#include <span>

namespace glossik::platform {

struct KnownOption {
    const char* name; // the long form, without its dashes
    char letter;      // the short form; neither ':' nor '?'
    bool takesValue;
};

struct OptionStep {
    enum class Kind { Option, Text, Mistake, End };
    Kind kind = Kind::End;
    // Option: which one. Mistake: the letter of a short option that is
    // unknown or lacks its value; for a long option, nothing to go by.
    char letter = 0;
    const char* value = nullptr;    // Option: its value, if it takes one; Text: the text
    const char* argument = nullptr; // Mistake: the whole argument it lies in
};

// Reads the arguments after argv[0] in their order, handing on each text
// where it stands (never reordered, whatever POSIXLY_CORRECT says) and
// every argument after -- as a text. The C library keeps the reading's state
// in globals: one reader at a time.
class OptionReader {
public:
    OptionReader(int argc, char** argv, std::span<const KnownOption> options);
    ~OptionReader();
    OptionReader(const OptionReader&) = delete;
    OptionReader& operator=(const OptionReader&) = delete;

    OptionStep Next();

private:
    struct Table;
    std::unique_ptr<Table> table_;
    int argc_;
    char** argv_;
    int rest_ = -1; // past --: the next text's index
};

} // namespace glossik::platform
