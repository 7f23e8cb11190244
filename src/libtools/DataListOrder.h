#pragma once
// Turns a trial-order text into the list of trial numbers (1-based) in the
// order they are run: a range "3-10", a random range "RANDOM 3-10" (or
// "RANDOM" alone for every trial) or an explicit list "4 2 9".
#include <string>
#include <vector>

class DataListOrder {
public:
    // Kinds of order text.
    static constexpr int KIND_NONE = 0;
    static constexpr int KIND_RANDOM = 1;
    static constexpr int KIND_LIST = 2;
    static constexpr int KIND_SEQUENCE = 3;

    DataListOrder();
    DataListOrder(const DataListOrder& other);
    DataListOrder& operator=(const DataListOrder& other);
    ~DataListOrder();

    // Builds the list from an order text checked against the number of trials.
    // False for an empty text, and false with IsOutOfRange() when the text names
    // trials beyond trialCount (the list then stays empty).
    bool Set(const char* spec, int trialCount);
    void Reset();

    int GetCount() const { return static_cast<int>(m_numbers.size()); }
    // Number at index 0 .. GetCount()-1 (anything else gives 0).
    int GetAt(int index) const;
    int GetFirst() const { return m_first; }
    int GetLast() const { return m_last; }
    int GetKind() const { return m_kind; }
    bool IsOutOfRange() const { return m_outOfRange; }
    const std::string& GetSpec() const { return m_spec; }

    // Copies the list, the bounds and the text (not the kind or the flag).
    void CopyFrom(const DataListOrder& other);

    // Builders from numbers; each takes the last number before the first and
    // leaves the kind as it is.
    void SetBounds(int last, int first);
    bool SetSequence(int last, int first);
    bool SetRandom(int last, int first);
    bool SetRandomList(int last, int first);
    bool SetList(const char* list);

    // Helpers of the operations above.
    // Reads the stored text: the kind of text (KIND_RANDOM, KIND_LIST or
    // KIND_SEQUENCE), the bounds (starting from the given defaults) and, for an
    // explicit list, the list text.
    int ParseSpec(int& first, int& last, std::string& listText) const;
    void BuildSpecText(const char* text, bool withKeyword, int first, int last);
    void BuildSequence(int first, int last);
    void BuildRandom(int first, int last);
    // Appends the positive numbers of the text that lie in min .. max (any
    // number when max is negative); returns the largest appended, or -1.
    int BuildList(const char* text, int min, int max);

private:
    std::string m_spec;
    int m_first = 0;
    int m_last = 0;
    std::vector<int> m_numbers;
    int m_kind = KIND_NONE;
    std::string m_keyword;
    bool m_outOfRange = false;
};
