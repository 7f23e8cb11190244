// SDL's ALSA driver opened where alsa-lib finds no sound card: the library's
// own error lines must not reach the standard error, where they came before
// the runner's one line saying that no sound device could be opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DirectSoundCodes.h"
#include "SoundMixer.h"
#include "StandardError.h"
#include "TestSupport.h"

namespace {

TEST(SoundMixerAlsa, TheLibrarysOwnErrorLinesStayOffTheStandardError) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // ALSA alone: the sound servers' drivers would answer first where one runs.
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    // No card of the machine: alsa-lib's configuration names a card that is
    // not there, as on a machine without one.
    ::setenv("ALSA_CARD", "ZandrelNoSuchCard", 1);
    HRESULT result = S_OK;
    const std::string err = testsupport::StandardErrorOf([&] {
        result = SoundMixer::Instance().Open();
        if (result == S_OK) SoundMixer::Instance().Close();
    });
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    // The runner's own report rests on the result.
    EXPECT_EQ(result, DSERR_NODRIVER);
}

}  // namespace
