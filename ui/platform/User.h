#pragma once
// Who runs this process, as the hand-over names and checks it: the user id
// on POSIX systems; on Windows the user's security identifier ("S-1-5-21-…"),
// since user names can be renamed and numbers are not unique there.

#include <QString>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace glossik::ui {

#ifdef _WIN32
using UserId = QString;
#else
using UserId = uid_t;
#endif

UserId CurrentUser();

} // namespace glossik::ui
