#pragma once
// RESPONSE_ITEMn: one expected answer of a trial, its label, allowed values
// and correct value.
//   RESPONSE_ITEM1=<ITEM Colour><VALUES red green blue><CORRECT red>
#include <string>
#include <vector>

#include "ScriptKeyBase.h"

class ScriptKeyResponseItem : public ScriptKeyBase {
public:
    ScriptKeyResponseItem();
    explicit ScriptKeyResponseItem(int number);
    ScriptKeyResponseItem(const ScriptKeyResponseItem& other);
    ScriptKeyResponseItem& operator=(const ScriptKeyResponseItem& other);
    ~ScriptKeyResponseItem() override;

    void SetNumber(int n) { m_number = n; }
    int GetNumber() const { return m_number; }
    std::string GetKeyName() const;  // RESPONSE_ITEM<n>

    // true when read and every parameter name is known.
    bool ReadKey(const char* file, const char* section, int number);
    // false and nothing written without a value.
    bool WriteKey(const char* file, const char* section);

    void SetItem(const char* text, bool compose);
    void SetCorrect(const char* text, bool compose);
    void AddValue(const char* text, bool compose);
    std::string GetItem() const { return m_item; }
    std::string GetCorrect() const { return m_correct; }
    int GetValueCount() const { return static_cast<int>(m_values.size()); }
    void GetValueAt(std::string& out, int i) const;  // "" outside the list
    std::string GetValueAt(int i) const;

    void Clear() override;  // the number stays
    bool ParseParams();
    void ComposeParams();

private:
    int m_number = 0;
    std::string m_item;
    std::vector<std::string> m_values;
    std::string m_correct;
};
