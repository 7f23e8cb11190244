/*
 * Cuts text to a byte width without splitting a UTF-8 character, and fills each of the subject
 * record's five fields through that cut, each to its own width.
 */
#include "ConfigRecords.h"

#include "TextCodec.h"

namespace configrecords {

std::string Cut(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    std::string cut = text.substr(0, width);
    // Text that is not valid UTF-8 is cut at the plain byte width. For "aé" (bytes 61 C3 A9) at
    // width 2, text[2] is a continuation byte, so the result is "a".
    if (platform::IsValidUtf8(text)) {
        // Back off over the continuation bytes of a character cut in two.
        size_t end = width;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        cut.resize(end);
    }
    return cut;
}

}  // namespace configrecords

void STRUCTSUBJECT::Set(const std::string& newCode, const std::string& newGroup, const std::string& newFirstName,
                        const std::string& newLastName, const std::string& newInfo) {
    code = configrecords::Cut(newCode, CODE_WIDTH);
    group = configrecords::Cut(newGroup, GROUP_WIDTH);
    firstName = configrecords::Cut(newFirstName, FIRST_NAME_WIDTH);
    lastName = configrecords::Cut(newLastName, LAST_NAME_WIDTH);
    info = configrecords::Cut(newInfo, INFO_WIDTH);
}
