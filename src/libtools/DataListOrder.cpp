/*
 * Parses a trial-order text into a vector of trial numbers, keeping the text, the kind and the
 * bounds beside it. Set drives the parse: ParseSpec picks the kind (keyword first, then a dash,
 * otherwise a list) and narrows the default range 1..trialCount, Set checks that range against the
 * trial count, and BuildRandom, BuildList or BuildSequence fills the numbers. The number-based
 * builders fill the numbers directly, rewrite the stored text to match and leave the kind
 * unchanged.
 */
#include "DataListOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "DataRandom.h"
#include "Numbers.h"

namespace {

constexpr const char* kRandomKeyword = "RANDOM";

int ToInt(const std::string& text) { return platform::AtoI(text.c_str()); }

// Cuts a text at every blank; empty pieces between two blanks are kept (they
// read as 0).
std::vector<std::string> SplitAtBlanks(const std::string& text) {
    // Example: "4  9" gives "4", "" and "9"; a text with no blank gives itself as the only piece.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

// The two numbers around the first "-" replace the defaults when above 0.
void ReadRange(const std::string& text, int& first, int& last) {
    // Example: "3-10" sets 3 and 10; in "0-5" the 0 is not above 0, so first keeps its default and
    // only last becomes 5.
    size_t dash = text.find('-');
    if (dash == std::string::npos) return;
    int before = ToInt(text.substr(0, dash));
    int after = ToInt(text.substr(dash + 1));
    if (before > 0) first = before;
    if (after > 0) last = after;
}

// Smallest and largest number of a list text; every piece counts.
void ListBounds(const std::string& text, int& first, int& last) {
    // The first piece sets both bounds, so "4 2 9" gives 2 and 9; an empty piece counts as 0 and
    // can pull the lower bound down to 0.
    bool any = false;
    for (const std::string& piece : SplitAtBlanks(text)) {
        int value = ToInt(piece);
        if (!any || value < first) first = value;
        if (!any || value > last) last = value;
        any = true;
    }
}

}  // namespace

DataListOrder::DataListOrder() : m_keyword(kRandomKeyword) { Reset(); }

// Starts from a reset state because CopyFrom leaves the kind and the out-of-range flag untouched.
DataListOrder::DataListOrder(const DataListOrder& other) : m_keyword(kRandomKeyword) {
    Reset();
    CopyFrom(other);
}

DataListOrder& DataListOrder::operator=(const DataListOrder& other) {
    if (this != &other) {
        // Reset first, so the kind and flag from this object do not linger; after the copy the
        // kind is KIND_NONE whatever other had.
        Reset();
        CopyFrom(other);
    }
    return *this;
}

DataListOrder::~DataListOrder() { Reset(); }

void DataListOrder::Reset() {
    m_numbers.clear();
    m_spec.clear();
    m_first = 0;
    m_last = 0;
    m_kind = KIND_NONE;
    m_outOfRange = false;
}

int DataListOrder::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return 0;
    return m_numbers[static_cast<size_t>(index)];
}

bool DataListOrder::Set(const char* spec, int trialCount) {
    Reset();
    // The text is stored before parsing because ParseSpec reads m_spec, not its argument.
    if (spec == nullptr || *spec == '\0') return false;
    m_spec = spec;

    int first = 1;
    int last = trialCount;
    std::string listText;
    int kind = ParseSpec(first, last, listText);

    // Both bounds are tested before any swap. Example with 20 trials: "5-25" is refused on the 25,
    // while "4 2 9" keeps 4, 2 and 9 in that order with bounds 2 and 9.
    if (trialCount < first || trialCount < last) {
        m_outOfRange = true;
        return false;
    }
    // A reversed range such as "10-3" runs from 3 to 10.
    if (last < first) std::swap(first, last);

    if (kind == KIND_RANDOM) {
        BuildRandom(first, last);
    } else if (kind == KIND_LIST) {
        // For a list, the last bound becomes the largest number kept, or -1 when none was kept.
        last = BuildList(listText.c_str(), first, last);
    } else {
        BuildSequence(first, last);
    }
    m_kind = kind;
    m_first = first;
    m_last = last;
    return true;
}

int DataListOrder::ParseSpec(int& first, int& last, std::string& listText) const {
    // The keyword is looked for anywhere in the text, so it wins over a dash or a list; the range
    // is read from after the first blank, as "3-10" in "RANDOM 3-10".
    if (m_spec.find(m_keyword) != std::string::npos) {
        size_t blank = m_spec.find(' ');
        if (blank != std::string::npos) ReadRange(m_spec.substr(blank + 1), first, last);
        return KIND_RANDOM;
    }
    if (m_spec.find('-') != std::string::npos) {
        ReadRange(m_spec, first, last);
        return KIND_SEQUENCE;
    }
    listText = m_spec;
    ListBounds(listText, first, last);
    return KIND_LIST;
}

// Example: with the keyword and bounds 3 and 10 the text becomes "RANDOM 3-10"; a bound of 0
// leaves the range off.
void DataListOrder::BuildSpecText(const char* text, bool withKeyword, int first, int last) {
    m_spec = withKeyword ? m_keyword : std::string(text ? text : "");
    if (first > 0 && last > 0) m_spec += platform::FormatC(" %d-%d", first, last);
}

void DataListOrder::BuildSequence(int first, int last) {
    m_numbers.clear();
    for (int n = first; n <= last; ++n) m_numbers.push_back(n);
}

// Draws last - first + 1 values from DataRandom and shifts each by first; DataRandom decides their
// order.
void DataListOrder::BuildRandom(int first, int last) {
    m_numbers.clear();
    if (last < first) return;
    DataRandom random;
    random.Init(last - first + 1);
    for (int i = 0; i < random.GetCount(); ++i) m_numbers.push_back(first + random.GetAt(i));
}

// Keeps the text's order and any repeats; pieces that give 0 or less are dropped, and -1 comes
// back when nothing was kept.
int DataListOrder::BuildList(const char* text, int min, int max) {
    m_numbers.clear();
    int largest = -1;
    for (const std::string& piece : SplitAtBlanks(text ? text : "")) {
        int value = ToInt(piece);
        if (value <= 0) continue;
        if (max >= 0 && (value < min || value > max)) continue;
        m_numbers.push_back(value);
        largest = std::max(largest, value);
    }
    return largest;
}

void DataListOrder::CopyFrom(const DataListOrder& other) {
    m_numbers = other.m_numbers;
    m_first = other.m_first;
    m_last = other.m_last;
    m_spec = other.m_spec;
}

// Parameters are last then first, the reverse of the member order, as in every builder below.
void DataListOrder::SetBounds(int last, int first) {
    m_first = first;
    m_last = last;
}

// The text is written before first is raised to 1, so SetSequence(10, 0) stores " 0-10" while the
// numbers run 1 to 10. Last equal to first is refused.
bool DataListOrder::SetSequence(int last, int first) {
    if (last <= first) return false;
    m_spec = platform::FormatC(" %d-%d", first, last);
    first = std::max(first, 1);
    SetBounds(last, first);
    BuildSequence(first, last);
    return true;
}

// Unlike SetSequence, last equal to first is accepted; SetRandom(10, 3) stores "RANDOM 3-10".
bool DataListOrder::SetRandom(int last, int first) {
    if (last < first) return false;
    m_spec = m_keyword + " " + std::to_string(first) + "-" + std::to_string(last);
    first = std::max(first, 1);
    SetBounds(last, first);
    BuildRandom(first, last);
    return true;
}

// The drawn order is saved as an explicit list text, each number followed by one blank, a trailing
// one included.
bool DataListOrder::SetRandomList(int last, int first) {
    if (last <= first) return false;
    first = std::max(first, 1);
    BuildRandom(first, last);
    m_spec.clear();
    for (int n : m_numbers) m_spec += std::to_string(n) + " ";
    SetBounds(last, first);
    return true;
}

// Bounds come from every piece, but BuildList gets max -1, so every positive number is kept
// whatever the bounds.
bool DataListOrder::SetList(const char* list) {
    if (list == nullptr || *list == '\0') return false;
    m_spec = list;
    int first = 0;
    int last = 0;
    ListBounds(m_spec, first, last);
    SetBounds(last, first);
    BuildList(list, first, -1);
    return true;
}
