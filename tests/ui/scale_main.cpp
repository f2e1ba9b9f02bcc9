#include "app/Startup.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef GLOSSIK_TEST_SCALE
#define GLOSSIK_TEST_SCALE "2"
#endif

// The window tests' set-up on a screen of GLOSSIK_TEST_SCALE times the
// density (2 unless the build says otherwise).
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", GLOSSIK_TEST_SCALE);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    glossik::ui::PrepareApplication();
    return RUN_ALL_TESTS();
}
