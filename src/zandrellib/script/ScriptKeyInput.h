#pragma once
// INPUT: the response categories and the keys that give each of them.
//   INPUT=<LEFT VK_LSHIFT BK_01><RIGHT VK_RSHIFT BK_02>
// Key names start with CK_ (keyboard character), VK_ (named key) or BK_
// (joystick button); the prefix is compared with case.
#include <string>
#include <vector>

#include "ChoiceKey.h"
#include "ScriptKeyBase.h"

class ScriptKeyInput : public ScriptKeyBase {
public:
    ScriptKeyInput();
    ScriptKeyInput(const ScriptKeyInput& other);
    ScriptKeyInput& operator=(const ScriptKeyInput& other);
    ~ScriptKeyInput() override;

    // 1 read, 0 absent, -1 no parameter, a category without keys or a refused key.
    int ReadKey(const char* file, const char* section, int level);
    // false and nothing written without records.
    bool WriteKey(const char* file, const char* section);

    // Blanks are removed from both texts; a key without a known prefix is
    // logged and refused (false).
    bool AddChoiceKey(const char* category, const char* key, bool compose);
    int GetChoiceKeyCount() const { return static_cast<int>(m_keys.size()); }
    // "" outside the list.
    std::string GetChoiceCategory(int i) const;
    std::string GetChoiceKeyName(int i) const;
    const CHOICEKEY* GetChoiceKey(int i) const;
    // Category of the first record whose key name equals key (with case); "".
    std::string GetCategoryOfKey(const char* key) const;

    void Clear() override;
    bool ParseParams();
    void ComposeParams();

private:
    std::vector<CHOICEKEY> m_keys;
};
