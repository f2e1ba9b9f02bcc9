/*
 * Sends results to standard output and turns a refused write, flush or close into OutputLost.
 * WriteText goes by consoleText, which UseConsoleText sets, while Write goes through the stdio
 * buffer either way. BufferOutput has to come before the first output and CloseOutput after the
 * last.
 */
#include "Output.h"

#include "ExitStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Terminal.h"

namespace glossik::cli {

namespace {

// A Windows console takes the text as characters; anything else the bytes.
bool consoleText = false;

} // namespace

void WriteText(std::string_view text)
{
    if (!consoleText) {
        Write(text);
        return;
    }
    errno = 0;
    // Flushed first, so that bytes from an earlier Write keep their place before this text.
    if (std::fflush(stdout) != 0 || !platform::WriteConsoleText(text))
        throw OutputLost{errno};
}

void UseConsoleText()
{
    consoleText = platform::OutputIsConsole();
}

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
    platform::HoldClosedOutputs();
    platform::BinaryOutput();
}

void BufferOutput()
{
    // Static, because stdout uses it long after this function has returned.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
}

} // namespace glossik::cli
