#include "Numbers.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <system_error>
#include <vector>

#include "AsciiCase.h"

namespace platform {

namespace {

const char* SkipBlanks(const char* p) {
    while (IsCSpace(*p)) ++p;
    return p;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// Reads digits of a base into a magnitude that stops growing past 2^40 (enough
// to tell every overflow). Returns the count of digits read.
int ReadMagnitude(const char*& p, int base, uint64_t& magnitude) {
    int count = 0;
    magnitude = 0;
    while (DigitValue(*p) < base) {
        if (magnitude < (uint64_t(1) << 40)) magnitude = magnitude * base + DigitValue(*p);
        ++p;
        ++count;
    }
    return count;
}

}  // namespace

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int AtoI(const char* text) {
    if (!text) return 0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint64_t magnitude = 0;
    ReadMagnitude(p, 10, magnitude);
    if (negative)
        return magnitude > uint64_t(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-static_cast<int64_t>(magnitude));
    return magnitude > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

namespace {

// The power of ten of the first non-zero digit of a decimal number written
// from `from` to `to` (digits, a point, an exponent); saturates far beyond
// any double's range.
long long DecimalPower(const char* from, const char* to) {
    long long power = 0;
    bool seenPoint = false, seenDigit = false;
    long long before = 0;      // digits before the point, from the first non-zero
    long long zerosAfter = 0;  // zeros after the point before the first non-zero
    const char* q = from;
    for (; q < to && *q != 'e' && *q != 'E'; ++q) {
        if (*q == '.') {
            seenPoint = true;
        } else if (!seenPoint) {
            if (seenDigit || *q != '0') {
                seenDigit = true;
                if (before < 100000) ++before;
            }
        } else if (!seenDigit) {
            if (*q == '0') {
                if (zerosAfter < 1000000000) ++zerosAfter;
            } else {
                seenDigit = true;
            }
        }
    }
    power = before > 0 ? before - 1 : -(zerosAfter + 1);
    if (q < to) {
        ++q;
        bool negative = false;
        if (q < to && (*q == '+' || *q == '-')) negative = *q++ == '-';
        long long exponent = 0;
        for (; q < to && *q >= '0' && *q <= '9'; ++q)
            if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
        power += negative ? -exponent : exponent;
    }
    return power;
}

}  // namespace

bool ScanDouble(const char* text, double* out) {
    if (!text) return false;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // from_chars takes no sign of its own; a second sign is no number.
    if (*p == '+' || *p == '-') return false;
    double value = 0.0;
    const char* end = p + std::strlen(p);
    auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Keep the C behaviour: huge gives infinity, tiny gives zero, by
        // the power of ten of the first significant digit (0.000...1 is
        // tiny without any exponent, 1000...0e-5 huge with a negative one).
        value = DecimalPower(p, result.ptr) < 0 ? 0.0 : HUGE_VAL;
    }
    if (out) *out = negative ? -value : value;
    return true;
}

double AtoF(const char* text) {
    double value = 0.0;
    return ScanDouble(text, &value) ? value : 0.0;
}

bool ScanInt(const char* text, int* out) {
    if (!text) return false;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int base = 10;
    uint64_t magnitude = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* digits = p + 2;
        if (ReadMagnitude(digits, 16, magnitude) == 0) {
            // "0x" without hex digits: the 0 alone was read.
            magnitude = 0;
        }
        base = 16;
    } else if (p[0] == '0') {
        base = 8;
        ReadMagnitude(p, 8, magnitude);
    } else if (ReadMagnitude(p, 10, magnitude) == 0) {
        return false;
    }
    (void)base;
    int64_t value;
    if (magnitude > 0xFFFFFFFFull) {
        value = negative ? INT_MIN : INT_MAX;
    } else {
        // A 32-bit long keeps the low 32 bits, as the original programs did
        // with colours written "0x%06x".
        uint32_t low = static_cast<uint32_t>(magnitude);
        if (negative) low = 0u - low;
        value = static_cast<int32_t>(low);
    }
    if (out) *out = static_cast<int>(value);
    return true;
}

std::string FormatFloat(double value) {
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return "0.000000";
    std::string text(buffer, result.ptr);
    // printf writes "-0.000000" for a negative zero; keep that.
    return text;
}

std::string FormatInt(int value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatUInt(unsigned value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatV(std::size_t limit, const char* format, va_list args) {
    if (!format) return std::string();
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(cLocale);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int needed = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (needed >= 0 && static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else if (needed >= 0) {
        std::vector<char> big(static_cast<size_t>(needed) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        text.assign(big.data(), static_cast<size_t>(needed));
    }
    va_end(copy);
    uselocale(previous);
    if (text.size() > limit) text.resize(limit);
    return text;
}

std::string FormatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(std::string::npos, format, args);
    va_end(args);
    return text;
}

}  // namespace platform
