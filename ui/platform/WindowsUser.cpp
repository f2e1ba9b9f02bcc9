/*
 * Tells a user by the identifier in a process's token: the process is opened, then its token, and
 * the identifier is written as text. A step that fails leaves the text empty. The current user is
 * found the same way, so the two texts can be compared.
 */
#include "platform/WindowsUser.h"
#include "platform/User.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace glossik::ui {
namespace {

QString UserOfToken(HANDLE token)
{
    // Identifiers vary in length: the first call, without a buffer, only asks for the size.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    // The Sid points into buffer, which must outlive the conversion.
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(user->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    ::LocalFree(text);
    return sid;
}

} // namespace

QString UserOfProcess(unsigned long pid)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    HANDLE token = nullptr;
    QString sid;
    if (::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        sid = UserOfToken(token);
        ::CloseHandle(token);
    }
    ::CloseHandle(process);
    return sid;
}

unsigned long CurrentSession()
{
    DWORD session = 0;
    return ::ProcessIdToSessionId(::GetCurrentProcessId(), &session) ? session : 0;
}

UserId CurrentUser()
{
    return UserOfProcess(::GetCurrentProcessId());
}

} // namespace glossik::ui
