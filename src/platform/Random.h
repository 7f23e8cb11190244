#pragma once
// The 15-bit pseudo-random generator the suite's random orders have always used
// (the classic C runtime constants), with one state per thread. Seeded with the
// same number, it gives the same sequence as the original programs.
namespace platform {

constexpr int RAND_MAX15 = 32767;

// Seeds the calling thread's generator (a thread starts as if seeded with 1).
void SRand(unsigned seed);
// Next number of the calling thread's generator, in 0..32767:
// state = state * 214013 + 2531011; result = (state >> 16) & 0x7FFF.
int Rand();

// A seed that has nothing to do with the one before, in this process or any
// other: from the kernel's random source, else from the clock's nanoseconds,
// the process and a count, mixed. A run seeded with the second of its start
// draws the same first number for many seconds (the generator's first
// output moves by about 3 in 32768 per second of seed), so subjects run back
// to back would get the same orders.
unsigned FreshSeed();

}  // namespace platform
