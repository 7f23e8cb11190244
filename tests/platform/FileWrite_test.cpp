/*
 * Checks platform::WriteAll, which calls a single-write function again and again until the whole
 * text is in or a write fails. The first test drives it with a fake write that answers from each
 * case's script and copies what it takes into a 200-byte string. Each case can then compare the
 * list of calls, the reported count, errno and where the bytes landed. The second test runs the
 * descriptor form against a real file opened for appending and against a descriptor opened only
 * for reading.
 */
#include "FileWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// What one write of the fake does: takes up to `take` bytes, or fails with
// `error` when it is not 0.
struct Answer {
    // Bytes this call accepts. The fake clamps it with std::min, so a value above the size asked
    // for simply takes everything offered.
    std::size_t take = 0;
    int error = 0;
};

// One recorded write, as the byte count asked for and the offset passed. The whole list is
// compared against the case's expected calls, so extra or missing retries show up.
struct Call {
    std::size_t size;
    off_t offset;
    bool operator==(const Call&) const = default;
};

TEST(FileWrite, EveryByteGoesInOrTheWriteSaysWhy) {
    constexpr std::size_t all = 1000;
    const std::string text(10, 'x');
    // Worked example, "short writes go on where they stopped": 10 bytes at offset 100. The first
    // call takes 3, so the next asks for 7 at 103. That one takes 4, so the last asks for 3 at 107
    // and, with the script used up, takes all of them.
    struct Case {
        const char* name;
        // A negative offset means the file's current position. The expected calls show WriteAll
        // passing -1 unchanged on every retry instead of adding what was written.
        off_t offset;
        std::vector<Answer> answers;  // then every write takes all it is given
        bool ok;
        int error;
        // Bytes WriteAll reports through its out-parameter, on failure too: 4 after a full disk
        // part-way, 0 after a refusal before any byte.
        std::size_t written;
        std::vector<Call> calls;
    } cases[] = {
        {"one write takes all", 0, {}, true, 0, 10, {{10, 0}}},
        {"short writes go on where they stopped", 100, {{3}, {4}}, true, 0, 10, {{10, 100}, {7, 103}, {3, 107}}},
        {"at the file's position", -1, {{6}}, true, 0, 10, {{10, -1}, {4, -1}}},
        {"an interrupted write is tried again", 0, {{0, EINTR}, {0, EINTR}}, true, 0, 10, {{10, 0}, {10, 0}, {10, 0}}},
        {"a full disk part-way", 0, {{4}, {0, ENOSPC}}, false, ENOSPC, 4, {{10, 0}, {6, 4}}},
        {"a refusal before any byte", 0, {{0, EDQUOT}}, false, EDQUOT, 0, {{10, 0}}},
        // Tried again, it would loop for ever.
        {"a write that takes nothing", 0, {{5}, {0}}, false, EIO, 5, {{10, 0}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Call> calls;
        std::string file(200, '.');
        std::size_t next = 0;
        // Where a write at the file's position goes.
        std::size_t position = 150;
        // The fake write records every call before answering, so failed and interrupted calls are
        // counted as well.
        const platform::WriteOnce once = [&](const char* data, std::size_t size, off_t offset) -> ssize_t {
            calls.push_back({size, offset});
            // Once the scripted answers run out, each call gets Answer{all}; at 1000 bytes that
            // takes whatever is left of the 10-byte text.
            const Answer answer = next < c.answers.size() ? c.answers[next++] : Answer{all};
            if (answer.error != 0) {
                // Sets errno as a failing write would, so WriteAll can retry on EINTR and pass
                // other codes through to the caller.
                errno = answer.error;
                return -1;
            }
            const std::size_t taken = std::min(size, answer.take);
            // Writes at the file's position land at the simulated position, 150 at the start,
            // which then moves on by what was taken, as a real descriptor would.
            const std::size_t at = offset < 0 ? position : static_cast<std::size_t>(offset);
            file.replace(at, taken, data, taken);
            if (offset < 0) position += taken;
            return static_cast<ssize_t>(taken);
        };
        // Preset to a value no case expects, so every case proves WriteAll stores the count even
        // when it fails.
        std::size_t written = 12345;
        // Cleared so a leftover errno cannot satisfy the failure check by chance.
        errno = 0;
        EXPECT_EQ(platform::WriteAll(once, text, c.offset, &written), c.ok);
        if (!c.ok) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(calls, c.calls);
        if (c.ok) {
            // Only successful cases check the bytes: the 10 characters must sit at the given
            // offset, or at 150 for writes at the position.
            EXPECT_EQ(file.substr(c.offset < 0 ? 150 : static_cast<std::size_t>(c.offset), 10), text);
        }
    }
}

TEST(FileWrite, AFileDescriptorGetsTheWholeTextAtItsPosition) {
    testsupport::TempDir dir;
    const std::string path = dir.file("f.txt");
    testsupport::WriteAll(path, "head:");
    // O_APPEND sends the write after the "head:" already in the file, which is what the final
    // ReadAll compares.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t written = 0;
    EXPECT_TRUE(platform::WriteAll(fd, "a line\r\n", &written));
    EXPECT_EQ(written, 8u);
    // An empty text succeeds, and the count argument may be left out.
    EXPECT_TRUE(platform::WriteAll(fd, ""));
    ::close(fd);
    EXPECT_EQ(testsupport::ReadAll(path), "head:a line\r\n");
    // A descriptor that takes no writes says why.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    errno = 0;
    // A descriptor opened only for reading makes the first write fail with EBADF, and the count
    // stays 0.
    EXPECT_FALSE(platform::WriteAll(reader, "x", &written));
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(written, 0u);
    ::close(reader);
}

}  // namespace
