#pragma once
// What the signal class tests share: a folder for their files, a reporter that
// writes to the standard error stream (so a test can read what was reported),
// and the samples of a signal as a list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataSignalBase.h"
#include "LibErrorMessage.h"
#include "TestSupport.h"

namespace signaltest {

inline std::vector<int> SamplesOf(const std::int16_t* samples, unsigned count) {
    std::vector<int> out;
    for (unsigned i = 0; samples && i < count; ++i) out.push_back(samples[i]);
    return out;
}

inline std::vector<int> SamplesOf(const DataSignalBase& signal) {
    return SamplesOf(signal.GetSamples(), signal.GetCount());
}

class SignalFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_reporter = std::make_unique<LibErrorMessage>(false); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir.file(name);
        testsupport::WriteAll(path, bytes);
        return path;
    }
    testsupport::TempDir m_dir;
    std::unique_ptr<LibErrorMessage> m_reporter;
};

}  // namespace signaltest
