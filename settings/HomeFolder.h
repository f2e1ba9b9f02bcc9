#pragma once
// The home folder when HOME is unset or empty (a service, `env -i`, a
// cron job): Qt then takes "/" for home and would keep the settings in
// /.config. The password database still knows the user's home.

#include <QString>

namespace glossik {

// The effective user's home as the password database has it; empty when it
// has none.
QString HomeFromPasswords();

// path, a file under the configuration folder that Qt derived from home,
// moved under the password database's home when HOME is unset or empty and
// XDG_CONFIG_HOME names no folder of its own; any other path as it is.
QString WithHomeFromPasswords(const QString& path);

// The folder the XDG variable names, or underHome ("/.local/state") below
// the home folder when it is unset or not absolute; empty without a home.
QString XdgFolder(const char* variable, const QString& underHome);

} // namespace glossik
