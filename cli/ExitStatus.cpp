/*
 * Turns a failure into one prefixed line on standard error and the status to exit with.
 */
#include "ExitStatus.h"

#include <cstdio>

namespace glossik::cli {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "glossik-search: %s\n", message.c_str());
    return kError;
}

int UsageError(const std::string& message)
{
    return Fail(message + " (try 'glossik-search --help')");
}

} // namespace glossik::cli
