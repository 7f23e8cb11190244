#pragma once
// A text of the language file, ready to show: the value of the key in the
// program's sections, decoded for display (the file is Windows-1252 or
// UTF-8). A key the file lacks shows as the key between two "@".
#include <QString>
#include <string>

QString LanguageText(const char* key);
// The same as UTF-8 bytes, for the prompt and the log.
std::string LanguageTextUtf8(const char* key);
