#pragma once
// The response file on disk. Each line is one write of the whole line followed
// by a data sync, so a runner killed at any moment leaves every line it reported
// as written whole in the file, and never half of one. An earlier file is
// replaced by the run's first line (a new file synced beside it and renamed
// over it), never emptied before: a run that writes no line leaves it whole.
#include "ResponseSink.h"

class ResponseFileSink : public ResponseSink {
public:
    bool Create(const std::string& path, ResponseSinkError& error) override;
    bool Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) override;
    bool Replace(const std::string& path, const std::string& bytes, ResponseSinkError& error) override;

    // The sink the engines use unless they are given another one.
    static ResponseFileSink& Default();
};
