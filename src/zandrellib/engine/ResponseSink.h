#pragma once
// Where response lines go. The engine never touches the response file itself:
// it asks a sink, so that a test can put a failing or recording sink in its
// place and drive every failure path of the data file.
#include <string>

// Why a call of a sink failed.
struct ResponseSinkError {
    // The step and the system's text, for the log ("write: No space left on
    // device").
    std::string text;
    // The system's error number (errno), 0 when none: what the subject's box
    // says in the language of the texts.
    int number = 0;
    // The file holds what it held before the call: an append refused before
    // any byte stayed, so a file that had no line still has none.
    bool fileUnchanged = false;
    // What lies at the path instead of a regular file ("a named pipe
    // (FIFO)"), when that is why the call was refused; empty otherwise.
    std::string notRegularFile;
};

class ResponseSink {
public:
    virtual ~ResponseSink();

    // Makes the file ready for the run's lines: a missing file is created
    // empty, and its name made lasting in the folder; an existing file is
    // only opened for writing, to see that it can be, and stays as it is (the
    // run's first line takes its place: Replace). On failure returns false
    // and says why in error; a file it made is gone again.
    virtual bool Create(const std::string& path, ResponseSinkError& error) = 0;

    // Puts bytes in place of the whole content of an existing file (never
    // creates it), so that a crash leaves the old file or the new one, whole:
    // the first line of a run over an earlier file. False when the file is
    // gone or the new content cannot be made lasting; error.fileUnchanged
    // says whether the old content is still whole.
    virtual bool Replace(const std::string& path, const std::string& bytes, ResponseSinkError& error) = 0;

    // Appends bytes to an existing file (never creates it) as one write and
    // makes them durable before returning. False when the file cannot be
    // opened, or when the write, the sync or the close fails; why is in
    // error.
    virtual bool Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) = 0;

    // Removes the file; a file already gone counts as removed.
    virtual bool Remove(const std::string& path, ResponseSinkError& error);
};
