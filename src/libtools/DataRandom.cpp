/*
 * Builds a shuffled table of 0 .. n-1 with a Fisher-Yates pass over draws from RandomBelow, which
 * scales platform::Rand's 15-bit value to 0 .. n-1. GetAt gives -1 until Init gets a positive n.
 */
#include "DataRandom.h"

#include <cstddef>
#include <utility>

#include "Random.h"

DataRandom::DataRandom() = default;
DataRandom::~DataRandom() = default;

int DataRandom::RandomBelow(int n) {
    if (n <= 0) return 0;
    for (;;) {
        int r = platform::Rand();
        // r = 32767 would give n itself: draw again.
        int result = static_cast<int>(static_cast<double>(r) * n / 32767.0);
        if (result != n) return result;
    }
}

void DataRandom::Init(int n) {
    if (n <= 0) return;
    m_count = n;
    m_table.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) m_table[static_cast<size_t>(i)] = i;
    // For example, with n = 3, slot 2 swaps with one of slots 0..2, then slot 1 swaps with slot 0
    // or 1.
    for (int i = n - 1; i >= 1; --i)
        std::swap(m_table[static_cast<size_t>(i)], m_table[static_cast<size_t>(RandomBelow(i + 1))]);
}

int DataRandom::GetAt(int index) const {
    if (index < 0 || index >= m_count) return -1;
    return m_table[static_cast<size_t>(index)];
}
