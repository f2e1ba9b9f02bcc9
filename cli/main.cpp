// glossik-search: one search of a term file from the command line, on the
// same core as the window; for scripts and for measuring the core.

#include "Arguments.h"
#include "ExitStatus.h"
#include "Output.h"
#include "SearchCommand.h"

#include <new>

using namespace glossik::cli;

namespace {

int Run(int argc, char** argv)
{
    const Request request = ParseArguments(argc, argv);
    switch (request.kind) {
    case Request::Kind::Mistake:
        return UsageError(request.mistake);
    case Request::Kind::Help:
        Write(UsageText());
        Write(HelpText());
        CloseOutput();
        return 0;
    case Request::Kind::Version:
        Write("glossik-search " GLOSSIK_VERSION "\n");
        CloseOutput();
        return 0;
    case Request::Kind::Search:
        break;
    }
    return RunSearch(request.options);
}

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
