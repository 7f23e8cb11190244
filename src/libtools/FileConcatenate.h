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
    static constexpr int OUTPUT_FAILED = 1;  // output not created (nothing touched)
    static constexpr int INPUT_FAILED = 2;   // an input could not be opened
    static constexpr int WRITE_FAILED = 3;   // a write, the final flush or the close failed
    static constexpr int READ_FAILED = 4;    // an input could not be read

    FileConcatenate();

    // Empties the list and the error text.
    void Reset();
    // Appends a path; a path added twice is joined twice.
    void AddFile(const char* path);
    int GetCount() const { return static_cast<int>(m_files.size()); }
    // The path at index (0 .. count - 1); "" outside.
    std::string GetFile(int index) const;

    // Creates the output (emptying an existing file) and copies every listed
    // file into it. After a failure the output holds the whole lines written
    // before and the error text says why. An output that is one of the inputs
    // (same file, also through a link) or that is no regular file is refused
    // before anything is opened or emptied. The list is never changed.
    int Concatenate(const char* outputPath);
    // "" after Reset and after a successful Concatenate; else the reason of the
    // last failure, with the path concerned.
    std::string GetErrorText() const { return m_errorText; }

private:
    std::vector<std::string> m_files;
    std::string m_errorText;
};
