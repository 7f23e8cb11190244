/*
 * Parses a text once; every '#' anywhere in it is removed, so #WORD and WORD# both give the
 * upper-case name WORD.
 */
#include "TrialText.h"

#include "AsciiCase.h"
#include "Numbers.h"

TrialText TrialText::Of(const std::string& text) {
    TrialText out;
    out.text = text;
    if (text.find('#') == std::string::npos) return out;
    out.reference = true;
    for (char c : text)
        if (c != '#') out.name += c;
    out.name = platform::ToUpperAscii(out.name);
    out.column = static_cast<long long>(platform::AtoI(out.name.c_str())) - 1;
    return out;
}
