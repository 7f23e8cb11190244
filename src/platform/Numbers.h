#pragma once
// Number conversions that never depend on the process locale (Qt sets it from
// the environment, and French writes a decimal comma). Every conversion between
// text and numbers in the suite goes through these.
#include <cstdarg>
#include <cstddef>
#include <string>

namespace platform {

// C atoi: leading blanks, optional sign, decimal digits up to the first
// non-digit; 0 when there is none. Saturates at INT_MIN/INT_MAX.
int AtoI(const char* text);
// C atof with '.' as the only decimal point: leading blanks, sign, digits,
// fraction, exponent, "inf"/"nan"; stops at the first character that does not
// fit; 0.0 when nothing is read.
double AtoF(const char* text);
// sscanf "%i": leading blanks, sign, then "0x"/"0X" hexadecimal, a leading 0
// octal, else decimal. True when a number was read (out receives it; a value
// above INT_MAX up to 0xFFFFFFFF wraps as on a 32-bit long, beyond saturates).
bool ScanInt(const char* text, int* out);
// sscanf "%f"-like: true when a number was read.
bool ScanDouble(const char* text, double* out);

// The value of one hexadecimal digit in either case (0 to 15); -1 for any
// other character, a byte above ASCII or EOF included.
int HexValue(int c);

// printf "%f": six decimals, '.' as the decimal point.
std::string FormatFloat(double value);
// printf "%d".
std::string FormatInt(int value);
// printf "%u".
std::string FormatUInt(unsigned value);

// printf into a string in the C locale whatever the process locale is, so
// "%f" and "%g" always write a point. Text from files, subjects or the
// language file must be a "%s" argument, never the format.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
// FormatC of a va_list, cut to at most limit characters (a message box or a
// log line of fixed room). A null format gives "".
std::string FormatV(std::size_t limit, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

}  // namespace platform
