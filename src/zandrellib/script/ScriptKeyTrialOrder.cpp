/*
 * Builds a script's trial order, a sequence of trial numbers drawn from one or more blocks. Each
 * block is a range such as "1-10", an explicit list such as "3 1 2", or RANDOM with an optional
 * range. Read parses each block with DataListOrder and appends its trials to m_order. The setters
 * replace both the single parameter and m_order, and record the definition and bounds that
 * GetDefinition returns. GetBlock recovers a block's shape and bounds from its text, and the
 * definition is "RANDOM", the list text, or a single blank for a range.
 */
#include "ScriptKeyTrialOrder.h"

#include <algorithm>
#include <climits>

#include "DataListOrder.h"
#include "DataRandom.h"
#include "Numbers.h"

namespace {

// Numbers of a text cut at single blanks, as the order texts read them.
std::vector<int> NumbersOf(const std::string& text) {
    // Empty words from repeated or edge blanks are skipped, so " 3  1 " gives 3 and 1. The loop
    // stops after the last word, even an empty one at the end.
    std::vector<int> numbers;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t blank = text.find(' ', from);
        std::string word = text.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
        if (!word.empty()) numbers.push_back(platform::AtoI(word.c_str()));
        if (blank == std::string::npos) break;
        from = blank + 1;
    }
    return numbers;
}

// The numbers before and after the first "-" of a text (0 when there is none).
void RangeOf(const std::string& text, int& first, int& last) {
    // For example, "2-5" gives 2 and 5.
    std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        first = 0;
        last = 0;
        return;
    }
    first = platform::AtoI(text.substr(0, dash).c_str());
    last = platform::AtoI(text.substr(dash + 1).c_str());
}

}  // namespace

ScriptKeyTrialOrder::ScriptKeyTrialOrder() = default;

// The base part is copied first; the assignment then copies the fields and derives the definition
// again.
ScriptKeyTrialOrder::ScriptKeyTrialOrder(const ScriptKeyTrialOrder& other) : ScriptKeyBase(other) { *this = other; }

ScriptKeyTrialOrder& ScriptKeyTrialOrder::operator=(const ScriptKeyTrialOrder& other) {
    if (this == &other) return *this;
    ScriptKeyBase::operator=(other);
    m_order = other.m_order;
    m_first = other.m_first;
    m_last = other.m_last;
    m_definition = other.m_definition;
    // When other has parameters, the bounds and definition just copied are replaced by those of
    // its first block.
    if (other.GetParamCount() > 0) DeriveDefinition();
    return *this;
}

ScriptKeyTrialOrder::~ScriptKeyTrialOrder() = default;

void ScriptKeyTrialOrder::DeriveDefinition() {
    const std::string block = GetParam(0);
    // The first block takes one of three shapes. Named RANDOM, its range comes from the value, so
    // "RANDOM 2-5" gives 2 and 5 and "RANDOM" alone gives 0 and 0. Without a dash it is a list:
    // the bounds are its minimum and maximum ("4 2 7" gives 2 and 7) and the definition is the
    // list text. Otherwise it is a range, with a single blank as the definition.
    if (GetParamName(0) == "RANDOM") {
        RangeOf(GetParamValue(0), m_first, m_last);
        m_definition = "RANDOM";
        return;
    }
    if (block.find('-') == std::string::npos) {
        std::vector<int> numbers = NumbersOf(block);
        m_first = numbers.empty() ? 0 : *std::min_element(numbers.begin(), numbers.end());
        m_last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
        m_definition = block;
    } else {
        RangeOf(block, m_first, m_last);
        m_definition = ' ';
    }
}

int ScriptKeyTrialOrder::Read(const char* file, const char* section, const char* key, int levelOverride,
                              int trialCount) {
    // 0 when the key is absent.
    if (ScriptKeyBase::Read(file, section, key, levelOverride, trialCount) == 0) return 0;
    if (GetParamCount() == 0) {
        Log("!! %s : %s (%d) !!", key, Text("IDS_INCORRECT_NUM_PARAM").c_str(), 0);
        return -1;
    }
    Log("\t%s : %s", Text("IDS_TRIAL_ORDER").c_str(), m_rawValue.c_str());
    int result = 1;
    // Each parameter is a block, and its trials are appended to m_order in block order. A bad
    // block sets the result to -1 but does not stop later blocks.
    for (int i = 0; i < GetParamCount(); ++i) {
        const std::string block = GetParam(i);
        Log("\t\t%s n\xB0%d : <%s>", Text("IDS_BLOCK").c_str(), i + 1, block.c_str());
        DataListOrder order;
        // DataListOrder interprets the block against trialCount; a refused block makes the whole
        // read -1.
        if (!order.Set(block.c_str(), trialCount)) result = -1;
        if (order.IsOutOfRange())
            Log("!! %s>%d  %s!!", Text("IDS_TRIAL").c_str(), trialCount, Text("IDS_IGNORED").c_str());
        // A block that names no trial (words, zeros) is a mistake, not an
        // empty phase: a run without its trials would pass for a success.
        else if (order.GetCount() == 0) {
            Log("!! %s <%s> : %s = 0 !!", key, block.c_str(), Text("IDS_TRIAL_COUNT").c_str());
            result = -1;
        }
        for (int k = 0; k < order.GetCount(); ++k) m_order.push_back(order.GetAt(k));
        std::string kind;
        switch (order.GetKind()) {
            case DataListOrder::KIND_RANDOM:
                kind = Text("IDS_TRIAL_ORDER_RANDOM");
                break;
            case DataListOrder::KIND_LIST:
                kind = Text("IDS_TRIAL_ORDER_DEFINED");
                break;
            case DataListOrder::KIND_SEQUENCE:
                kind = Text("IDS_TRIAL_ORDER_SEQUENTIAL");
                break;
            default:
                break;
        }
        Log("\t\t\t%s : %d | %s (min=%d, max=%d)", Text("IDS_TRIAL_COUNT").c_str(), order.GetCount(), kind.c_str(),
            order.GetFirst(), order.GetLast());
    }
    std::string numbers;
    for (int n : m_order) {
        numbers += platform::FormatInt(n);
        numbers += ' ';
        // The log cuts its lines long before this; stop building what it drops.
        if (numbers.size() > 4096) break;
    }
    Log("\t%s : %d => %s", Text("IDS_TRIAL_COUNT").c_str(), GetOrderCount(), numbers.c_str());
    return result;
}

bool ScriptKeyTrialOrder::WriteKey(const char* file, const char* section, const char* key) {
    if (m_order.empty()) return false;
    return Write(file, section, key, 0);
}

void ScriptKeyTrialOrder::Clear() {
    ScriptKeyBase::Clear();
    m_order.clear();
    // -1 marks bounds that were never set, unlike the 0 that a block without numbers gives.
    m_first = -1;
    m_last = -1;
    m_definition = "RANDOM";
}

int ScriptKeyTrialOrder::GetOrderAt(int position) const {
    if (position < 0 || position >= GetOrderCount()) return 0;
    return m_order[static_cast<std::size_t>(position)];
}

void ScriptKeyTrialOrder::GetDefinition(std::string& text, int* first, int* last) const {
    text = m_definition;
    if (first) *first = m_first;
    if (last) *last = m_last;
}

// The arguments come last first. The block "first-last" is written only when both are positive;
// otherwise the parameter is empty. first is raised to 1 only after that. So SetSequence(5, 0)
// writes an empty block and orders 1 2 3 4 5, while SetSequence(5, 2) writes "2-5" and orders 2 3
// 4 5. A last below first gives no trial.
void ScriptKeyTrialOrder::SetSequence(int last, int first) {
    ScriptKeyBase::Clear();
    std::string block;
    if (first > 0 && last > 0) block = Trim(platform::FormatC(" %d-%d", first, last));
    AddParam(block.c_str());
    if (first < 1) first = 1;
    m_first = first;
    m_last = last;
    m_definition = ' ';
    m_order.clear();
    for (int n = first; n <= last; ++n) m_order.push_back(n);
}

void ScriptKeyTrialOrder::SetRandom(int last, int first) {
    ScriptKeyBase::Clear();
    std::string block = "RANDOM";
    if (first > 0 && last > 0) block += platform::FormatC(" %d-%d", first, last);
    AddParam(block.c_str());
    if (first < 1) first = 1;
    m_first = first;
    m_last = last;
    m_definition = "RANDOM";
    m_order.clear();
    if (last >= first) {
        DataRandom random;
        // DataRandom is set up for the size of the range, 4 for 2 to 5, and each of its values is
        // offset by first.
        random.Init(last - first + 1);
        for (int k = 0; k < random.GetCount(); ++k) m_order.push_back(first + random.GetAt(k));
    }
}

// Draws a random order as SetRandom does, but stores it as an explicit list, so the written key
// fixes that order. The definition is the list text, and the bounds are first, raised to 1 if
// lower, and last.
void ScriptKeyTrialOrder::SetRandomList(int last, int first) {
    ScriptKeyBase::Clear();
    if (first < 1) first = 1;
    m_order.clear();
    std::string text;
    if (last >= first) {
        DataRandom random;
        random.Init(last - first + 1);
        for (int k = 0; k < random.GetCount(); ++k) {
            m_order.push_back(first + random.GetAt(k));
            text += platform::FormatInt(first + random.GetAt(k)) + " ";
        }
    }
    text = Trim(text);
    AddParam(text.c_str());
    m_definition = text;
    m_first = first;
    m_last = last;
}

void ScriptKeyTrialOrder::SetList(const char* text) {
    if (!text) return;
    const std::string list = Trim(text);
    ScriptKeyBase::Clear();
    AddParam(list.c_str());
    m_definition = list;
    std::vector<int> numbers = NumbersOf(list);
    // The bounds cover every number, but only positive ones enter the order. For example, "3 0 5"
    // gives bounds 0 and 5 and the order 3 5.
    m_first = numbers.empty() ? 0 : *std::min_element(numbers.begin(), numbers.end());
    m_last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    m_order.clear();
    for (int n : numbers)
        if (n > 0) m_order.push_back(n);
}

// Only the bounds and definition change; the parameters and m_order stay as they were.
void ScriptKeyTrialOrder::SetBounds(int last, int first) {
    m_first = first;
    m_last = last;
    m_definition = ' ';
}

bool ScriptKeyTrialOrder::GetBlock(int i, std::string& listText, bool& random, int& last, int& first) const {
    if (i < 0 || i >= GetParamCount()) return false;
    const std::string block = GetParam(i);
    listText.clear();
    // "RANDOM" anywhere in the block marks it random. Its range is read from the text after the
    // first blank, and is 0 and 0 when there is none.
    random = block.find("RANDOM") != std::string::npos;
    if (random) {
        std::size_t blank = block.find(' ');
        RangeOf(blank == std::string::npos ? std::string() : block.substr(blank + 1), first, last);
    } else if (block.find('-') != std::string::npos) {
        RangeOf(block, first, last);
    } else {
        // Only a list sets listText; ranges leave it empty.
        listText = block;
        std::vector<int> numbers = NumbersOf(block);
        first = numbers.empty() ? 0 : *std::min_element(numbers.begin(), numbers.end());
        last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    }
    return true;
}
