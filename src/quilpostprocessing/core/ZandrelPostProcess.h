#pragma once
// The joiner's list of response files and the join itself; a failed join is
// told in an error box whose text is the reason, with the path concerned.
#include <string>

#include "FileConcatenate.h"

class ZandrelPostProcess {
public:
    static constexpr const char* APPLICATION_TITLE = "QuilPostProcessing";

    ZandrelPostProcess();
    virtual ~ZandrelPostProcess();

    void AddFile(const char* path) { m_concatenate.AddFile(path); }
    int GetCount() const { return m_concatenate.GetCount(); }
    std::string GetFile(int index) const { return m_concatenate.GetFile(index); }
    void Reset() { m_concatenate.Reset(); }

    // Joins the list into the output; a failure shows the error box. The
    // result is FileConcatenate's code.
    int Concatenate(const char* outputPath);

private:
    FileConcatenate m_concatenate;
};
