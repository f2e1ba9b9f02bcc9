// With HOME unset or empty, the settings go under the home the password
// database names, not under "/".

#include "HomeFolder.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace glossik::test {
namespace {

// Sets or unsets a variable for one scope.
class ScopedVariable {
public:
    // Nullopt unsets the variable, while an empty array sets it to an empty value.
    ScopedVariable(const char* name, std::optional<QByteArray> value) : name_(name)
    {
        // A variable that was set but empty is remembered as such, so the destructor does not
        // unset it.
        if (qEnvironmentVariableIsSet(name))
            previous_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (previous_)
            qputenv(name_, *previous_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as the literals used here do.
    const char* name_;
    std::optional<QByteArray> previous_;
};

QString passwordHome()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

TEST(HomeFolderTest, HomeUnsetOrEmptyTakesThePasswordDatabasesHome)
{
    const QString home = passwordHome();
    // An empty home would leave the expected path equal to the input, so the test could prove
    // nothing.
    if (home.isEmpty() || home == "/")
        GTEST_SKIP() << "this user has no home of its own in the password database";
    EXPECT_EQ(HomeFromPasswords(), home);
    // Cleared because a given configuration folder keeps the path as it is, even with HOME unset.
    const ScopedVariable xdg("XDG_CONFIG_HOME", std::nullopt);
    for (const std::optional<QByteArray>& value :
         {std::optional<QByteArray>(), std::optional<QByteArray>("")}) {
        SCOPED_TRACE(value ? "HOME empty" : "HOME unset");
        const ScopedVariable unset("HOME", value);
        // The case rests on Qt falling back to "/" here: with a home of /home/u,
        // /.config/mivo/glossik.ini has to become /home/u/.config/mivo/glossik.ini.
        ASSERT_EQ(QDir::homePath(), "/");
        EXPECT_EQ(WithHomeFromPasswords("/.config/mivo/glossik.ini"),
                  home + "/.config/mivo/glossik.ini");
        // A folder set on purpose is left alone.
        EXPECT_EQ(WithHomeFromPasswords("/srv/settings/mivo/glossik.ini"),
                  "/srv/settings/mivo/glossik.ini");
    }
}

TEST(HomeFolderTest, AnyHomeOrConfigurationFolderGivenIsKept)
{
    {
        const ScopedVariable home("HOME", "/home/someone");
        const ScopedVariable xdg("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(WithHomeFromPasswords("/home/someone/.config/mivo/glossik.ini"),
                  "/home/someone/.config/mivo/glossik.ini");
    }
    {
        // The test above expects this same path to be rewritten; here XDG_CONFIG_HOME asks for it,
        // so the path alone cannot decide.
        const ScopedVariable home("HOME", std::nullopt);
        const ScopedVariable xdg("XDG_CONFIG_HOME", "/.config");
        EXPECT_EQ(WithHomeFromPasswords("/.config/mivo/glossik.ini"), "/.config/mivo/glossik.ini");
    }
}

} // namespace
} // namespace glossik::test
