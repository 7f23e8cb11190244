#pragma once
// TRIAL_ORDER and TRAINING_ORDER: one or more blocks, each an order text
// (<1-4><RANDOM 5-10><4 2 9>), expanded into one list of trial numbers
// (1-based rows of TRIAL_DATA) in running order. Duplicates are allowed.
#include <string>
#include <vector>

#include "ScriptKeyBase.h"

class ScriptKeyTrialOrder : public ScriptKeyBase {
public:
    ScriptKeyTrialOrder();
    ScriptKeyTrialOrder(const ScriptKeyTrialOrder& other);
    // Copies value, order and definition, then derives the definition again
    // from the source's first block (what the editor's order page shows).
    ScriptKeyTrialOrder& operator=(const ScriptKeyTrialOrder& other);
    ~ScriptKeyTrialOrder() override;

    // Reads and expands every block against trialCount rows: 1 read, 0 absent,
    // -1 no block or a rejected block (the accepted blocks stay in the order).
    int Read(const char* file, const char* section, const char* key, int levelOverride = 0,
             int trialCount = 0) override;
    // false and nothing written when the order is empty.
    bool WriteKey(const char* file, const char* section, const char* key);
    // Value emptied, order emptied, bounds -1, definition "RANDOM".
    void Clear() override;

    int GetOrderCount() const { return static_cast<int>(m_order.size()); }
    // Trial number at a position; 0 outside the order.
    int GetOrderAt(int position) const;
    const std::vector<int>& GetOrder() const { return m_order; }
    void GetDefinition(std::string& text, int* first, int* last) const;

    // Builders; each takes the last number before the first and replaces the
    // whole value by one block.
    void SetSequence(int last, int first);
    void SetRandom(int last, int first);
    void SetRandomList(int last, int first);
    void SetList(const char* text);
    void SetBounds(int last, int first);
    // Decodes block i: a random block gives random true and its bounds (0 when
    // it has none); a range gives its bounds; a list gives its text. false
    // when there is no block i.
    bool GetBlock(int i, std::string& listText, bool& random, int& last, int& first) const;

private:
    void DeriveDefinition();

    int m_first = -1;
    int m_last = -1;
    std::string m_definition = "RANDOM";
    std::vector<int> m_order;
};
