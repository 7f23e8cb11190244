/*
 * Checks that OsVersionText turns a system name and kernel release into "<system> version
 * <major>.<minor>", or empty text when it cannot read them, and that its no-argument form agrees
 * with what uname reports for the running machine.
 */
#include "OsVersion.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace {

TEST(OsVersion, SystemAndTheFirstTwoNumbersOfTheRelease) {
    struct Case {
        const char* system;
        const char* release;
        const char* text;
    };
    // Leading zeros are dropped (06.01.2 gives 6.1); a lone number, a letter before the number, an
    // eleven-digit number or an empty system name all give empty text.
    const Case cases[] = {
        {"Linux", "6.1.0-13-amd64", "Linux version 6.1"},
        {"Linux", "5.15.153.1-microsoft-standard-WSL2", "Linux version 5.15"},
        {"Linux", "4.19", "Linux version 4.19"},
        {"Linux", "06.01.2", "Linux version 6.1"},
        {"Linux", "6", ""},
        {"Linux", "6.", ""},
        {"Linux", "6.x", ""},
        {"Linux", "", ""},
        {"Linux", "v6.1", ""},
        {"Linux", "99999999999.1", ""},
        {"", "6.1.0", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::OsVersionText(c.system, c.release), c.text) << c.system << " / " << c.release;
}

TEST(OsVersion, RunningSystemIsNamed) {
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    const std::string text = platform::OsVersionText();
    EXPECT_EQ(text, platform::OsVersionText(names.sysname, names.release));
    EXPECT_EQ(text.rfind(std::string(names.sysname) + " version ", 0), 0u) << text;
}

}  // namespace
