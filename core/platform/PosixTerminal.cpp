/*
 * Answers the terminal questions for POSIX, where arguments and output are plain bytes and the
 * console calls have nothing to do.
 */
#include "Terminal.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace glossik::platform {

std::vector<std::string> CommandLine(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

bool ArgumentsInUtf8()
{
    return false;
}

void HoldClosedOutputs()
{
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free descriptor. With 0 open and 1 closed it returns 1, already in
        // place; with 0 closed too it returns 0, which is copied to 1 and closed again. Being
        // read-only, it makes later writes fail instead of vanishing unnoticed.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool OutputIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool OutputIsConsole()
{
    return false; // a terminal here takes bytes
}

bool WriteConsoleText(std::string_view)
{
    errno = ENOTTY;
    return false;
}

void BinaryOutput() {}

} // namespace glossik::platform
