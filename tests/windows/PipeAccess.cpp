// pipe_access: opens the open window's hand-over pipe, as a look-up does,
// and prints the pipe's access list in SDDL. Exits 0 when every entry that
// allows anything names this user alone, 1 when another (everyone, other
// users, a group) may open it too, 2 when there is no pipe to open.

#include <cstdio>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

std::wstring CurrentSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    char buffer[256];
    DWORD size = 0;
    std::wstring text;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        wchar_t* sid = nullptr;
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
            text = sid;
            ::LocalFree(sid);
        }
    }
    ::CloseHandle(token);
    return text;
}

} // namespace

int wmain()
{
    const std::wstring user = CurrentSid();
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    const std::wstring name =
        L"\\\\.\\pipe\\glossik-" + user + L"-" + std::to_wstring(session) + L"-windows";
    const HANDLE pipe = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        std::fwprintf(stderr, L"cannot open %ls: error %lu\n", name.c_str(), ::GetLastError());
        return 2;
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl, nullptr, &descriptor);
    ::CloseHandle(pipe);
    if (got != ERROR_SUCCESS || !dacl) {
        std::fwprintf(stderr, L"no access list: error %lu\n", got);
        return 1; // no list at all lets everyone in
    }
    wchar_t* sddl = nullptr;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr)) {
        std::wprintf(L"%ls\n", sddl);
        ::LocalFree(sddl);
    }
    int others = 0, users = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        if (!::GetAce(dacl, i, reinterpret_cast<void**>(&ace)) ||
            ace->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        wchar_t* text = nullptr;
        if (!::ConvertSidToStringSidW(sid, &text))
            return 1;
        (user == text ? users : others) += 1;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return users > 0 && others == 0 ? 0 : 1;
}
