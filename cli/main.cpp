// glossik-search: one search of a term file from the command line, on the
// same core as the window; for scripts and for measuring the core.

#include "Arguments.h"
#include "ExitStatus.h"
#include "InTextCommand.h"
#include "Output.h"
#include "SearchCommand.h"

#include "platform/Terminal.h"

#include <new>
#include <string>
#include <vector>

using namespace glossik::cli;

namespace {

int Run(int argc, char** argv)
{
    // Taken again from the system where it gives them in another form
    // (UTF-16 on Windows); the texts live as long as the search.
    const std::vector<std::string> arguments = glossik::platform::CommandLine(argc, argv);
    std::vector<char*> pointers{argv[0]};
    for (const std::string& argument : arguments)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    Request request = ParseArguments(static_cast<int>(arguments.size()) + 1, pointers.data());
    // --raw takes the text's bytes as the system gives them to programs
    // (on Windows, in its ANSI code page), not as UTF-8.
    if (request.kind == Request::Kind::Search && request.options.raw &&
        glossik::platform::ArgumentsInUtf8() && static_cast<int>(arguments.size()) + 1 == argc)
        for (std::size_t i = 0; i < arguments.size(); ++i)
            if (arguments[i].c_str() == request.options.text)
                request.options.text = argv[i + 1];
    switch (request.kind) {
    case Request::Kind::Mistake:
        return UsageError(request.mistake);
    case Request::Kind::Help:
        WriteText(UsageText());
        WriteText(HelpText());
        CloseOutput();
        return 0;
    case Request::Kind::Version:
        WriteText(VersionText());
        CloseOutput();
        return 0;
    case Request::Kind::Search:
        break;
    }
    return request.options.inText ? RunInText(request.options) : RunSearch(request.options);
}

} // namespace

int main(int argc, char** argv)
{
    HoldClosedOutputs();
    UseConsoleText();
    try {
        return Run(argc, argv);
    } catch (const OutputLost& lost) {
        return OutputFailed(lost);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
}
