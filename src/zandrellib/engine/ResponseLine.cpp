#include "ResponseLine.h"

#include "TextCodec.h"

std::string ResponseLine::Flatten(const std::string& field) {
    std::string out = field;
    for (char& c : out) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

std::string ResponseLine::ToWindows1252(const std::string& text) {
    bool high = false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    }
    // Plain ASCII is the same in both; bytes that are not UTF-8 are taken as
    // Windows-1252 already (a script written on Windows).
    if (!high || !platform::IsValidUtf8(text)) return text;
    return platform::Utf8ToCp1252(text);
}

void ResponseLine::AddField(const std::string& field) {
    m_fields += Flatten(ToWindows1252(field));
    m_fields += '\t';
}
