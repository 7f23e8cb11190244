/*
 * Checks the players' decision on wave files. ReadLayout finds the fmt and data chunks in RIFF
 * bytes, and CheckFormat accepts or refuses the format. CheckFile runs the checks on a file on
 * disk, and CheckSegment turns a millisecond range into frames. Each verdict carries a Refusal
 * kind and a reason whose start names that kind, and every case compares both. The bytes come from
 * the wave builder helpers.
 */
#include "WavePlayable.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WaveBuilder.h"

using namespace wavetest;

namespace {

using waveplay::Refusal;

// 8000 Hz, 16-bit mono: 800 frames.
const std::string kData = Chunk("data", std::string(1600, '\x01'));

// Builds an extensible fmt body of 40 bytes: the plain 16 fields with tag 0xFFFE, an extension
// size of 22, the valid bits, a channel mask of 4, and a sub-format whose first two bytes are
// subFormat followed by fixed bytes. A bytes value of 18 keeps only up to the extension size, so
// the sub-format is missing.
std::string Extensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t subFormat,
                       std::size_t bytes = 40) {
    std::string f = Fmt(0xFFFE, channels, rate, bits) + Le16(22) + Le16(bits) + Le32(4) + Le16(subFormat) +
                    Hex("0000 0000 1000 8000 00AA 0038 9B71");
    return f.substr(0, bytes);
}

struct FormatCase {
    const char* name;
    std::string fmt;
    Refusal refusal;
    const char* reason;  // the start of the reason
};

TEST(WavePlayable, WhatThePlayersPlay) {
    // The cases sit on both sides of each accepted range: 1000 and 384000 Hz pass while 999 and
    // 384001 fail, and 1 and 8 channels pass while 0 and 9 fail. A 16-bit mono fmt with a block
    // alignment of 4 is refused as layout, but 20-bit PCM in 3 bytes is refused as depth.
    const FormatCase cases[] = {
        {"8-bit PCM", Fmt(1, 1, 8000, 8), Refusal::None, ""},
        {"16-bit stereo PCM", Fmt(1, 2, 44100, 16), Refusal::None, ""},
        {"24-bit PCM", Fmt(1, 2, 48000, 24), Refusal::None, ""},
        {"32-bit PCM", Fmt(1, 1, 96000, 32), Refusal::None, ""},
        {"32-bit float", Fmt(3, 2, 44100, 32), Refusal::None, ""},
        {"8 channels", Fmt(1, 8, 8000, 16), Refusal::None, ""},
        {"fmt of 14 bytes, bits from the alignment", Fmt(1, 1, 8000, 16, 14), Refusal::None, ""},
        {"extensible PCM", Extensible(1, 8000, 16, 1), Refusal::None, ""},
        {"extensible float", Extensible(2, 44100, 32, 3), Refusal::None, ""},
        {"rate 1000 Hz", Fmt(1, 1, 1000, 16), Refusal::None, ""},
        {"rate 384000 Hz", Fmt(1, 1, 384000, 16), Refusal::None, ""},
        {"mu-law", Fmt(7, 1, 8000, 8), Refusal::Format, "format: tag 0x0007 (Mu-law)"},
        {"A-law", Fmt(6, 1, 8000, 8), Refusal::Format, "format: tag 0x0006 (A-law)"},
        {"ADPCM", Fmt(2, 1, 8000, 4, 16, 256), Refusal::Format, "format: tag 0x0002 (Ms Windows ADPCM)"},
        {"tag without a name", Fmt(0x161, 2, 44100, 16), Refusal::Format, "format: tag 0x0161,"},
        {"extensible mu-law", Extensible(1, 8000, 8, 7), Refusal::Format, "format: extensible format of sub-format"},
        {"extensible without its sub-format", Extensible(1, 8000, 16, 1, 18), Refusal::Format, "format:"},
        {"12-bit PCM", Fmt(1, 1, 8000, 12, 16, 2), Refusal::Depth, "depth: 12-bit PCM"},
        {"20-bit PCM in 3 bytes", Fmt(1, 1, 8000, 20, 16, 3), Refusal::Depth, "depth: 20-bit PCM"},
        {"64-bit float", Fmt(3, 1, 8000, 64), Refusal::Depth, "depth: 64-bit float"},
        {"16-bit float", Fmt(3, 1, 8000, 16), Refusal::Depth, "depth: 16-bit float"},
        {"rate 999 Hz", Fmt(1, 1, 999, 16), Refusal::Rate, "rate: 999 Hz"},
        {"rate 384001 Hz", Fmt(1, 1, 384001, 16), Refusal::Rate, "rate: 384001 Hz"},
        {"rate 0", Fmt(1, 1, 0, 16), Refusal::Rate, "rate: 0 Hz"},
        {"no channel", Fmt(1, 0, 8000, 16, 16, 2), Refusal::Layout, "layout: 0 channels"},
        {"9 channels", Fmt(1, 9, 8000, 16), Refusal::Layout, "layout: 9 channels"},
        {"block alignment 0", Fmt(1, 1, 8000, 16, 16, 0), Refusal::Layout, "layout: block alignment 0"},
        {"alignment of another width", Fmt(1, 1, 8000, 16, 16, 4), Refusal::Layout, "layout: block alignment 4"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every fmt goes with the same 1600-byte data chunk, so ReadLayout must succeed and only
        // CheckFormat's verdict differs from case to case.
        const std::string bytes = Riff(Chunk("fmt ", c.fmt) + kData);
        waveplay::Layout layout;
        waveplay::Verdict verdict =
            waveplay::ReadLayout(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &layout);
        ASSERT_TRUE(verdict.Playable()) << verdict.reason;
        verdict = waveplay::CheckFormat(layout.format);
        EXPECT_EQ(verdict.refusal, c.refusal) << verdict.reason;
        // rfind(prefix, 0) == 0 holds only when the reason starts with the expected text; an empty
        // prefix always matches.
        EXPECT_EQ(verdict.reason.rfind(c.reason, 0), 0u) << verdict.reason;
        // Playable and an empty reason must go together on every verdict.
        EXPECT_EQ(verdict.Playable(), verdict.reason.empty());
    }
}

TEST(WavePlayable, LayoutsAndLengths) {
    const std::string fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
    struct Case {
        const char* name;
        std::string bytes;
        Refusal refusal;
        const char* reason;
    };
    // A fmt or data chunk nested in a LIST is refused, while other chunks between fmt and data are
    // skipped. Data must hold one whole frame: with 16-bit mono a frame is 2 bytes, so 0 or 1 byte
    // is refused and 2 bytes pass.
    const Case cases[] = {
        {"plain", Riff(fmt + kData), Refusal::None, ""},
        {"LIST between", Riff(fmt + List("INFO", Chunk("INAM", "abc")) + kData), Refusal::None, ""},
        {"fmt and data inside a LIST", Riff(List("wavl", fmt + kData)), Refusal::Layout,
         "layout: \"fmt \" chunk inside a LIST chunk"},
        {"data inside a LIST", Riff(fmt + List("wavl", kData)), Refusal::Layout,
         "layout: \"data\" chunk inside a LIST chunk"},
        {"data inside a LIST inside a LIST", Riff(fmt + List("abcd", List("wavl", kData))), Refusal::Layout,
         "layout: \"data\" chunk inside a LIST chunk"},
        {"no data", Riff(fmt), Refusal::Layout, "layout: no \"data\" chunk"},
        {"no fmt", Riff(kData), Refusal::Layout, "layout: no \"fmt \" chunk"},
        {"fmt of 12 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 16, 12)) + kData), Refusal::Layout,
         "layout: \"fmt \" chunk shorter"},
        {"not wave", Riff(fmt + kData, -1, "AVI "), Refusal::Layout, "layout: not a RIFF WAVE file"},
        {"empty data", Riff(fmt + Chunk("data", "")), Refusal::Length, "length: not one whole frame"},
        {"one byte of 16-bit data", Riff(fmt + Chunk("data", "x")), Refusal::Length, "length: not one whole frame"},
        {"one frame", Riff(fmt + Chunk("data", "xy")), Refusal::None, ""},
        // 761 s at 1000 Hz takes more than 256 MB once converted for the device.
        {"761 s", Riff(Chunk("fmt ", Fmt(1, 1, 1000, 8)) + Chunk("data", std::string(761000, '\x80'))), Refusal::Length,
         "length: 761 s"},
        {"760 s", Riff(Chunk("fmt ", Fmt(1, 1, 1000, 8)) + Chunk("data", std::string(760000, '\x80'))), Refusal::None,
         ""},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, and each write replaces the file before CheckFile reads it.
        const std::string path = dir.file("case.wav");
        testsupport::WriteAll(path, c.bytes);
        waveplay::Layout layout;
        const waveplay::Verdict verdict = waveplay::CheckFile(path.c_str(), &layout);
        EXPECT_EQ(verdict.refusal, c.refusal) << verdict.reason;
        EXPECT_EQ(verdict.reason.rfind(c.reason, 0), 0u) << verdict.reason;
        if (verdict.Playable()) {
            // A playable layout must point inside the bytes written, with the data offset plus its
            // size never past the file's end.
            EXPECT_LE(layout.dataOffset + layout.dataSize, c.bytes.size());
        }
    }
    // A missing file, a folder and a null path each give a File refusal.
    EXPECT_EQ(waveplay::CheckFile(dir.file("missing.wav").c_str()).refusal, Refusal::File);
    EXPECT_EQ(waveplay::CheckFile(dir.path().c_str()).refusal, Refusal::File);
    EXPECT_EQ(waveplay::CheckFile(nullptr).refusal, Refusal::File);
}

// The segments of PLAY_SOUND, on 2 s of 44,100 Hz: what the verification
// measures and the player plays, or refuses with the reason.
TEST(WavePlayable, Segments) {
    waveplay::Format format;
    format.tag = waveplay::TAG_PCM;
    format.channels = 1;
    format.rate = 44100;
    format.blockAlign = 2;
    format.bits = 16;
    // 88,200 frames at 44,100 Hz is 2 s, so a time in ms maps to ms times 44.1 frames.
    const std::uint64_t frames = 88200;
    struct Case {
        float begin;
        float end;
        Refusal refusal;
        std::uint64_t first;  // the segment's frames, when it is not refused
        std::uint64_t last;
        const char* reason;
    };
    // An end of -1 or 0 means the end of the data, and 500 to 1500 ms maps to frames 22050 to
    // 66150. 1999.99 ms is about 88199.55 frames and begins at frame 88199, so only the last frame
    // plays. 500 to 500.01 ms spans less than one frame and is refused. A begin at 2000 ms is
    // frame 88200, the end of the data.
    const Case cases[] = {
        {0, -1, Refusal::None, 0, 88200, ""},
        {0, 0, Refusal::None, 0, 88200, ""},
        {500, 1500, Refusal::None, 22050, 66150, ""},
        {500, 9000, Refusal::None, 22050, 88200, ""},     // an end past the data is cut there
        {1999.99f, -1, Refusal::None, 88199, 88200, ""},  // its last frame
        // A segment that ends where it begins, or before, holds no sound.
        {500, 500, Refusal::Segment, 0, 0, "segment: 500 ms to 500 ms holds no whole frame of sound"},
        {500, 500.01f, Refusal::Segment, 0, 0, "segment: 500 ms to 500.01 ms holds no whole frame of sound"},
        {800, 500, Refusal::Segment, 0, 0, "segment: 800 ms to 500 ms holds no whole frame of sound"},
        {2000, -1, Refusal::Segment, 0, 0, "segment: begins at 2000 ms, at or after the end of the sound (2000 ms)"},
        {-1, -1, Refusal::Segment, 0, 0, "segment: begins at -1 ms, before the sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + " to " + std::to_string(c.end));
        waveplay::Segment segment;
        const waveplay::Verdict verdict = waveplay::CheckSegment(format, frames, c.begin, c.end, &segment);
        EXPECT_EQ(verdict.refusal, c.refusal) << verdict.reason;
        EXPECT_EQ(verdict.reason, c.reason);
        EXPECT_EQ(segment.beginFrame, c.first);
        EXPECT_EQ(segment.endFrame, c.last);
    }
    // A sound without a whole frame, and a segment longer than a converted
    // sound may be, are refused as the whole file would be.
    waveplay::Segment segment;
    EXPECT_EQ(waveplay::CheckSegment(format, 0, 0, -1, &segment).refusal, Refusal::Length);
    format.rate = 1000;
    // At 1000 Hz, 800,000 frames is 800 s, so playing all of it is refused as too long. The
    // segment from 0 to 760,000 ms (760 s) passes, so the limit is applied to the segment and not
    // to the whole sound.
    EXPECT_EQ(waveplay::CheckSegment(format, 800000, 0, -1, &segment).refusal, Refusal::Length);
    EXPECT_EQ(waveplay::CheckSegment(format, 800000, 0, 760000, &segment).refusal, Refusal::None);
}

}  // namespace
