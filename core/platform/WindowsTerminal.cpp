#include "Terminal.h"

#include "WindowsText.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

namespace glossik::platform {

std::vector<std::string> CommandLine(int argc, char** argv)
{
    // The arguments as the system holds them, in UTF-16: argv has them in
    // the ANSI code page, where a character it lacks is lost.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide) {
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

bool ArgumentsInUtf8()
{
    return true;
}

void HoldClosedOutputs()
{
    for (int fd : {1, 2}) {
        if (::_get_osfhandle(fd) != -1)
            continue;
        const int held = ::_open("NUL", _O_RDONLY | _O_BINARY);
        if (held >= 0 && held != fd) {
            ::_dup2(held, fd);
            ::_close(held);
        }
    }
}

bool OutputIsConsole()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool OutputIsTerminal()
{
    return OutputIsConsole();
}

bool WriteConsoleText(std::string_view utf8)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const std::wstring text = Wide(utf8);
    std::size_t at = 0;
    while (at < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - at, 1 << 14));
        if (!::WriteConsoleW(out, text.data() + at, chunk, &written, nullptr) || written == 0) {
            SetErrnoFromSystem();
            return false;
        }
        at += written;
    }
    return true;
}

void BinaryOutput()
{
    // Bytes go out as they are: no CR before each LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
}

} // namespace glossik::platform
