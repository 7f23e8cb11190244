// Runs the signal fuzz target over every fixture of a folder and over seeded
// mutations of them (bytes flipped or set to edge values, sizes overwritten,
// cuts, repeats, splices), so the test build checks the readers under the
// sanitizers on every run without a fuzzing engine. The same seed always gives
// the same inputs. Also checks that no single allocation made for an input is
// larger than twice the input plus a fixed margin.
//
//   signal_fuzz_driver <fixtures folder> [mutations per fixture]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::atomic<std::size_t> g_largest{0};

void Note(std::size_t size) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

constexpr std::size_t kMargin = 256 * 1024;

std::string g_current;

void Run(const std::string& input, const std::string& origin) {
    g_current = origin;
    g_largest = 0;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    if (g_largest > 2 * input.size() + kMargin) {
        ::dprintf(2, "signal fuzz: %zu bytes allocated at once for an input of %zu bytes (%s)\n", g_largest.load(),
                  input.size(), origin.c_str());
        std::abort();
    }
}

std::uint32_t Edge32(std::mt19937& rng, std::size_t size) {
    const std::uint32_t values[] = {0,
                                    1,
                                    2,
                                    3,
                                    4,
                                    7,
                                    8,
                                    15,
                                    16,
                                    17,
                                    0x7F,
                                    0x80,
                                    0xFF,
                                    0xFFFF,
                                    0x7FFFFFFF,
                                    0x80000000u,
                                    0xFFFFFFFFu,
                                    static_cast<std::uint32_t>(size),
                                    static_cast<std::uint32_t>(size + 1)};
    return values[rng() % std::size(values)];
}

std::string Mutate(const std::string& base, const std::vector<std::string>& all, std::mt19937& rng) {
    std::string s = base;
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int step = 0; step < steps; ++step) {
        const std::size_t n = s.size();
        switch (rng() % 7) {
            case 0:  // flip bits of a byte
                if (n) s[rng() % n] = static_cast<char>(s[rng() % n] ^ (1u << (rng() % 8)));
                break;
            case 1: {  // an edge value in a byte
                const unsigned char edges[] = {0, 1, 0x7F, 0x80, 0xFF, '\n', '\t', ',', '-', '['};
                if (n) s[rng() % n] = static_cast<char>(edges[rng() % std::size(edges)]);
                break;
            }
            case 2:  // an edge value over four bytes (sizes, rates, counts)
                if (n >= 4) {
                    const std::size_t at = rng() % (n - 3);
                    const std::uint32_t v = Edge32(rng, n);
                    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
                }
                break;
            case 3:  // cut
                s.resize(n ? rng() % n : 0);
                break;
            case 4:  // repeat a slice
                if (n) {
                    const std::size_t at = rng() % n;
                    const std::size_t len = std::min<std::size_t>(1 + rng() % 64, n - at);
                    s.insert(rng() % (n + 1), s.substr(at, len));
                }
                break;
            case 5: {  // splice another fixture
                const std::string& other = all[rng() % all.size()];
                if (!other.empty()) s = s.substr(0, n ? rng() % n : 0) + other.substr(rng() % other.size());
                break;
            }
            default:  // random bytes
                for (int i = 0, k = 1 + static_cast<int>(rng() % 8); i < k; ++i)
                    s.insert(s.begin() + static_cast<long>(s.empty() ? 0 : rng() % s.size()), static_cast<char>(rng()));
                break;
        }
    }
    return s;
}

}  // namespace

void* operator new(std::size_t size) {
    Note(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Note(size);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fixtures folder> [mutations per fixture]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> inputs;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "signal fuzz: no fixture in %s\n", argv[1]);
        return 2;
    }
    // The readers' reports would flood the test log; the sanitizers write to
    // the error descriptor directly and are still heard.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    std::FILE* loud = stderr;
    if (quiet) stderr = quiet;
    std::size_t runs = 0;
    std::mt19937 rng(20231213u);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        const std::string name = files[f].filename().string();
        Run(inputs[f], name);
        ++runs;
        // Every cut of a small fixture.
        for (std::size_t cut = 0; cut < inputs[f].size() && inputs[f].size() <= 512; ++cut, ++runs)
            Run(inputs[f].substr(0, cut), name + " cut");
        for (int r = 0; r < rounds; ++r, ++runs)
            Run(Mutate(inputs[f], inputs, rng), name + " mutation " + std::to_string(r));
    }
    stderr = loud;
    if (quiet) std::fclose(quiet);
    std::printf("signal fuzz: %zu inputs from %zu fixtures, no finding\n", runs, inputs.size());
    return 0;
}
