#include "RunHomes.h"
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
    glossik::ui::test::UseRunHomes(home);
    // The described texts, whatever language the developer's desktop speaks.
    qputenv("LANGUAGE", "ja");
    qputenv("QT_SCALE_FACTOR", GLOSSIK_TEST_SCALE);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    glossik::ui::PrepareApplication();
    return RUN_ALL_TESTS();
}
