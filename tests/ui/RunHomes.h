#pragma once
// Settings never reach the real user's file: a window test run has a config,
// state and data home of its own (each test points QSettings at its own
// folder too), and the offscreen platform.

#include <QFile>
#include <QTemporaryDir>

namespace glossik::ui::test {

inline void UseRunHomes(const QTemporaryDir& home)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace glossik::ui::test
