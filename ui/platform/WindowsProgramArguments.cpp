/*
 * Splits the process's own UTF-16 command line, and falls back on argv, read in the local code
 * page, only when that fails.
 */
#include "platform/ProgramArguments.h"

#include <QDir>

#include <windows.h>

#include <shellapi.h>

namespace glossik::ui {

QStringList ProgramArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }
    QStringList arguments;
    // Item 0 is the program's name, skipped as in argv.
    for (int i = 1; i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
    return arguments;
}

QString CurrentFolder()
{
    return QDir::currentPath();
}

} // namespace glossik::ui
