/*
 * Tells the user by the real user id, not the effective one.
 */
#include "platform/User.h"

#include <unistd.h>

namespace glossik::ui {

UserId CurrentUser()
{
    return ::getuid();
}

} // namespace glossik::ui
