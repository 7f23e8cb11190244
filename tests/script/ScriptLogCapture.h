#pragma once
// Test environment of the script model: a language table without file (every
// text comes out as "@IDS_KEY@") and an experiment log in a temp folder, both
// registered as the process-wide instances before any key or section is built.
#include <gtest/gtest.h>

#include <string>

#include "IniFile.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "TestSupport.h"

class ScriptLogCapture : public ::testing::Test {
protected:
    ScriptLogCapture() {
        LogExperiment::SetFolderOverride(m_dir.path().string());
        m_log.Create("ZandrelExperiment.log", true);
    }
    ~ScriptLogCapture() override { LogExperiment::SetFolderOverride(""); }

    // Writes a script file of the given lines (CR LF) and returns its path.
    std::string Script(const std::string& name, const std::string& content) {
        std::string path = m_dir.file(name);
        std::string crlf;
        for (char c : content) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        testsupport::WriteAll(path, crlf);
        platform::IniFile::ClearCache();
        return path;
    }

    // The log's bytes since the last call.
    std::string TakeLog() {
        std::string all = testsupport::ReadAll(m_log.GetPath());
        std::string fresh = all.substr(m_taken);
        m_taken = all.size();
        return fresh;
    }

    testsupport::TempDir m_dir;
    LibResourceString m_strings;
    LogExperiment m_log;
    std::size_t m_taken = 0;
};

// One error line of the log, one verbose line of the log.
// Line breaks inside a message are written CR LF, like the line's end.
inline std::string Crlf(std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        if (at > 0 && text[at - 1] == '\r') {
            --at;
            continue;
        }
        text.insert(at, 1, '\r');
    }
    return text;
}
inline std::string Err(const std::string& text) { return Crlf(text) + "\r\n"; }
inline std::string Line(const std::string& text) { return "\t" + Crlf(text) + "\r\n"; }
