#pragma once
// One line of the response file being built: each field followed by a tab, the
// last one too, and the line ended by CR LF. The file is Windows-1252 text.
#include <string>

class ResponseLine {
public:
    // Appends a field and its tab. A tab, CR or LF inside the field becomes a
    // blank: it would shift the columns or split the trial over two lines. A
    // field that is valid UTF-8 (a script or a trial-data file written in a
    // Linux editor) is converted to Windows-1252.
    void AddField(const std::string& field);

    // The fields added so far, without the line end.
    const std::string& GetFields() const { return m_fields; }
    // The whole line with its CR LF.
    std::string GetLine() const { return m_fields + "\r\n"; }

    // Tabs, CR and LF replaced by blanks.
    static std::string Flatten(const std::string& field);
    // Text that is valid UTF-8 and holds a byte above 127 is turned into
    // Windows-1252 (a character the code page lacks becomes "?"); any other
    // text is taken as Windows-1252 already and returned unchanged.
    static std::string ToWindows1252(const std::string& text);

private:
    std::string m_fields;
};
