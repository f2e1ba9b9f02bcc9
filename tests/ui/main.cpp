#include "RunHomes.h"
#include "app/Startup.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    glossik::ui::test::UseRunHomes(home);
    // The described texts, whatever language the developer's desktop speaks.
    qputenv("LANGUAGE", "ja");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    glossik::ui::PrepareApplication();
    return RUN_ALL_TESTS();
}
