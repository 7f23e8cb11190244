/*
 * Builds "<system> version <major>.<minor>" from a kernel name and release. The form without
 * arguments asks uname and passes its sysname and release to the string form, which reads two
 * dot-separated numbers with ReadNumber and ignores whatever follows the minor.
 */
#include "OsVersion.h"

#include <sys/utsname.h>

#include <algorithm>

namespace platform {

namespace {

// Reads the decimal number at pos and moves pos past it; false without a digit.
bool ReadNumber(const std::string& text, size_t& pos, std::string& number) {
    size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    // A run of more than nine digits counts as no number, so the whole text becomes "".
    if (pos == start || pos - start > 9) return false;
    number = text.substr(start, pos - start);
    // "06" is the number 6.
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    return true;
}

}  // namespace

std::string OsVersionText(const std::string& system, const std::string& release) {
    if (system.empty()) return std::string();
    size_t pos = 0;
    std::string major, minor;
    if (!ReadNumber(release, pos, major)) return std::string();
    if (pos >= release.size() || release[pos] != '.') return std::string();
    ++pos;
    // For "6.1.0-13-amd64" the minor stops at the second '.', giving "6" and "1"; "6" or "6."
    // alone gives "".
    if (!ReadNumber(release, pos, minor)) return std::string();
    return system + " version " + major + "." + minor;
}

std::string OsVersionText() {
    struct utsname names {};
    if (::uname(&names) != 0) return std::string();
    return OsVersionText(names.sysname, names.release);
}

}  // namespace platform
