// SDL's ALSA driver opened where alsa-lib finds no sound card: the library's
// own error lines must not reach the standard error, where they came before
// the runner's one line saying that no sound device could be opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DirectSoundCodes.h"
#include "SoundMixer.h"
#include "TestSupport.h"

namespace {

// What the process writes on its standard error while body runs.
template <class Body>
std::string StandardErrorOf(Body body) {
    testsupport::TempDir dir;
    const std::string path = dir.file("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return testsupport::ReadAll(path);
}

TEST(SoundMixerAlsa, TheLibrarysOwnErrorLinesStayOffTheStandardError) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // ALSA alone: the sound servers' drivers would answer first where one runs.
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    // No card of the machine: alsa-lib's configuration names a card that is
    // not there, as on a machine without one.
    ::setenv("ALSA_CARD", "ZandrelNoSuchCard", 1);
    HRESULT result = S_OK;
    const std::string err = StandardErrorOf([&] {
        result = SoundMixer::Instance().Open();
        if (result == S_OK) SoundMixer::Instance().Close();
    });
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    // The runner's own report rests on the result.
    EXPECT_EQ(result, DSERR_NODRIVER);
}

}  // namespace
