// A library loaded by name: one the system has, a function it has and one
// it has not, and a name no library has.

#include "platform/LibraryLoad.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace glossik::platform {
namespace {

TEST(LibraryLoad, AFunctionOfALoadedLibraryIsCalled)
{
    std::string error;
    void* library = OpenLibrary("libc.so.6", error);
    ASSERT_NE(library, nullptr) << error;
    std::size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(BindFunction(library, "strlen", length, error)) << error;
    EXPECT_EQ(length("glossik"), 7u);
    void (*none)() = nullptr;
    EXPECT_FALSE(BindFunction(library, "glossik_no_such_function", none, error));
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(error.find("glossik_no_such_function"), std::string::npos) << error;
}

TEST(LibraryLoad, ANameNoLibraryHasIsAnErrorNamingIt)
{
    std::string error;
    EXPECT_EQ(OpenLibrary("libglossik-none.so.0", error), nullptr);
    EXPECT_NE(error.find("libglossik-none.so.0"), std::string::npos) << error;
}

} // namespace
} // namespace glossik::platform
