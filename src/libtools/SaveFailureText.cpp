/*
 * Words a failed save. A reason that the platform finds at the path maps to a language key and
 * wins over errno; otherwise the text is "System error" plus strerror, or "" when error is 0.
 */
#include "SaveFailureText.h"

#include <cstring>

#include "FileReplace.h"
#include "LibResourceString.h"

std::string SaveFailureText(const std::string& path, int error, const std::function<std::string(const char*)>& text) {
    if (const char* key = platform::SaveFailureKey(platform::WhySaveFailed(path, error))) return text(key);
    if (error == 0) return std::string();
    return text("IDS_SYSTEM_ERROR") + " : " + std::strerror(error);
}

std::string SaveFailureText(const std::string& path, int error) {
    return SaveFailureText(path, error,
                           [](const char* key) { return LibResourceString::GetInstance()->GetString(key); });
}
