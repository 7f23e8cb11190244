#pragma once
// Where response lines go. The engine never touches the response file itself:
// it asks a sink, so that a test can put a failing or recording sink in its
// place and drive every failure path of the data file.
#include <string>

class ResponseSink {
public:
    virtual ~ResponseSink();

    // Creates the file empty, or empties an existing one, and closes it again.
    // On failure returns false and puts the reason (the system's text) in error.
    virtual bool Create(const std::string& path, std::string& error) = 0;

    // Appends bytes to an existing file (never creates it) as one write and
    // makes them durable before returning. False when the file cannot be
    // opened, or when the write, the sync or the close fails; the reason is in
    // error.
    virtual bool Append(const std::string& path, const std::string& bytes, std::string& error) = 0;

    // Removes the file; a file already gone counts as removed.
    virtual bool Remove(const std::string& path, std::string& error);
};
