/*
 * Looks a key up in the resource strings and decodes it for display, as UTF-8 or QString.
 */
#include "LanguageText.h"

#include "LibResourceString.h"
#include "TextCodec.h"

std::string LanguageTextUtf8(const char* key) {
    return platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key));
}

QString LanguageText(const char* key) { return QString::fromStdString(LanguageTextUtf8(key)); }
