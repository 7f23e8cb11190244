#pragma once
// A random permutation of 0 .. n-1, drawn from the suite's 15-bit generator.
// The generator is seeded by the caller (the engine seeds it once per run), so
// the same seed always gives the same orders, on every machine.
#include <vector>

class DataRandom {
public:
    DataRandom();
    virtual ~DataRandom();

    // A number in 0 .. n-1; 0 when n is 0 or less.
    static int RandomBelow(int n);
    // A new permutation of 0 .. n-1; n of 0 or less keeps the current table.
    void Init(int n);
    // Entry of the permutation; index in 0 .. GetCount()-1 (anything else gives -1).
    int GetAt(int index) const;
    int GetCount() const { return m_count; }

private:
    std::vector<int> m_table;
    int m_count = 0;
};
