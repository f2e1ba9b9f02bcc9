/*
 * Reads argv and the working folder through the same NameFromBytes, so both keep odd bytes alike.
 */
#include "platform/ProgramArguments.h"

#include "FileNameText.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace glossik::ui {

QStringList ProgramArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << formats::NameFromBytes(argv[i]);
    return arguments;
}

QString CurrentFolder()
{
    // Given a null buffer and size 0, getcwd allocates the buffer itself, hence the free.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return {};
    const QString name = formats::NameFromBytes(folder);
    std::free(folder);
    return name;
}

} // namespace glossik::ui
