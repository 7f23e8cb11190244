#pragma once
// SOUND_FEEDBACK, DISPLAY_FEEDBACK and TEXT_FEEDBACK: up to three lists of
// items, for a correct answer, a wrong one and no answer.
//   SOUND_FEEDBACK=<POSITIVE good1.wav good2.wav><NEGATIVE bad.wav><NO_RESPONSE late.wav>
#include <string>
#include <vector>

#include "ScriptKeyBase.h"

// Feedback kinds.
constexpr int FEEDBACK_SOUND = 1;
constexpr int FEEDBACK_DISPLAY = 2;
constexpr int FEEDBACK_TEXT = 4;
// Feedback lists (may be combined where a call takes several).
constexpr int LIST_POSITIVE = 16;
constexpr int LIST_NEGATIVE = 32;
constexpr int LIST_NO_RESPONSE = 64;

class ScriptKeyFeedback : public ScriptKeyBase {
public:
    ScriptKeyFeedback();
    ScriptKeyFeedback(const ScriptKeyFeedback& other);
    ScriptKeyFeedback& operator=(const ScriptKeyFeedback& other);
    ~ScriptKeyFeedback() override;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    std::string GetKeyName() const;

    // 1 read, 0 absent, -1 no parameter or a rejected list name.
    int ReadKey(const char* file, const char* section, int level, int kind);
    // Writes the lists. A key read from the file whose lists name no item
    // (<POSITIVE>, <NEGATIVE) and that nothing changed since is written back
    // as it was read: the lists cannot say it, and the editor drops no line
    // the user did not touch. false and nothing written when the key holds
    // nothing at all.
    bool WriteKey(const char* file, const char* section, int kind);
    // True when WriteKey has nothing to write.
    bool HoldsNothing() const;

    // Appends text to every list whose flag is set; always true. The key
    // is then written from its lists.
    bool AddItem(int listFlags, const char* text, bool compose);
    // Size of the first selected list (16, 32, 64 in that order); -1 for none.
    int GetItemCount(int listFlag) const;
    // Item i of that list; "" for no list or an index outside it.
    std::string GetItem(int listFlag, int i) const;

    void Clear() override;
    bool ParseParams();
    void ComposeParams();

private:
    const std::vector<std::string>* ListOf(int listFlag) const;

    std::vector<std::string> m_positive;
    std::vector<std::string> m_negative;
    std::vector<std::string> m_noResponse;
    int m_kind = 0;
    // The value as read, while the lists name no item and nothing cleared
    // or filled them since.
    std::string m_asRead;
};
