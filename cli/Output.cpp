#include "Output.h"

#include "ExitStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace glossik::cli {

void Write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        throw OutputLost{errno};
}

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

void BufferOutput()
{
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
}

} // namespace glossik::cli
