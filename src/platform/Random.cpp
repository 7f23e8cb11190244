#include "Random.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

namespace {
thread_local uint32_t t_state = 1;

// Spreads every bit of x over the result (SplitMix64's finaliser): seeds
// made of close numbers give unrelated results.
uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

void SRand(unsigned seed) { t_state = seed; }

int Rand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

unsigned FreshSeed() {
    unsigned seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
    // No random source yet (very early after boot): what differs between two
    // starts, even within one nanosecond of the clock.
    static std::atomic<uint64_t> count{0};
    const uint64_t wall = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const uint64_t steady = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t x = Mix(wall ^ Mix(steady ^ (static_cast<uint64_t>(::getpid()) << 32) ^ ++count));
    return static_cast<unsigned>(x ^ (x >> 32));
}

}  // namespace platform
