/*
 * Wraps FileConcatenate for the joiner, turning a failed join into an error box titled with the
 * program's name.
 */
#include "ZandrelPostProcess.h"

#include "Prompt.h"

// Starts from an emptied list.
ZandrelPostProcess::ZandrelPostProcess() { Reset(); }

ZandrelPostProcess::~ZandrelPostProcess() = default;

int ZandrelPostProcess::Concatenate(const char* outputPath) {
    int code = m_concatenate.Concatenate(outputPath);
    // The code is returned either way, so callers can tell success.
    if (code != FileConcatenate::OK) {
        platform::GetPrompt().Show(APPLICATION_TITLE, m_concatenate.GetErrorText(), platform::PromptButtons::Ok,
                                   platform::PromptIcon::Error);
    }
    return code;
}
