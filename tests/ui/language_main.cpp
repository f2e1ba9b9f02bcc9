#include "RunHomes.h"
#include "app/Startup.h"
#include "app/UiLanguage.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace glossik::ui::test {
UiLanguage gExpected = UiLanguage::Japanese;
}

// The window tests' set-up in the language the environment chooses; the
// one argument after gtest's own says which that should be ("English" or
// "Japanese").
int main(int argc, char** argv)
{
    QTemporaryDir home;
    glossik::ui::test::UseRunHomes(home);
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::strcmp(argv[argc - 1], "English") == 0)
        glossik::ui::test::gExpected = glossik::ui::UiLanguage::English;
    QApplication app(argc, argv);
    glossik::ui::PrepareApplication();
    return RUN_ALL_TESTS();
}
