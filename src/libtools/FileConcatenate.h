#pragma once
// Joins text files, one after the other and line by line, into one new file:
// the lab's response files of several subjects become one file. Nothing is
// interpreted: no header, separator or blank line is added, nothing dropped.
//
// Lines as the suite's files have always been read: a line feed ends a line and
// a carriage return just before it goes with it; a lone carriage return is an
// ordinary byte; a Ctrl+Z (0x1A) ends the reading of its file. Every line is
// written with CR LF, the last line of each file included.
#include <string>
#include <vector>

class FileConcatenate {
public:
    // Result codes of Concatenate().
    static constexpr int OK = 0;
    static constexpr int OUTPUT_FAILED = 1;  // output refused or not creatable (nothing touched)
    static constexpr int INPUT_FAILED = 2;   // an input could not be opened
    static constexpr int WRITE_FAILED = 3;   // the join could not be saved (an earlier output kept)
    static constexpr int READ_FAILED = 4;    // an input could not be read

    FileConcatenate();

    // Empties the list and the error text.
    void Reset();
    // Appends a path; a path added twice is joined twice.
    void AddFile(const char* path);
    int GetCount() const { return static_cast<int>(m_files.size()); }
    // The path at index (0 .. count - 1); "" outside.
    std::string GetFile(int index) const;

    // Joins every listed file into the output. The output is replaced only
    // by the whole join (written beside it, synced, renamed over it; it
    // keeps its mode): after a failure an earlier output is as it was, and
    // where there was none, the output holds the whole lines read before
    // the failure (a write that fails leaves none). The error text says why.
    // An output that is one of the inputs (same file, also through a link),
    // that is no regular file, or that the user may not write is refused
    // before anything is read. The list is never changed.
    int Concatenate(const char* outputPath);
    // "" after Reset and after a successful Concatenate; else the reason of the
    // last failure, with the path concerned.
    std::string GetErrorText() const { return m_errorText; }

private:
    std::vector<std::string> m_files;
    std::string m_errorText;
};
