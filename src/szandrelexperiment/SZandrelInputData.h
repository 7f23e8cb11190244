#pragma once
// What the input thread and the experiment thread share: the key names taken
// during the current acquisition with their reaction times, the expected key
// names, the filters, the thread's state and its last device error. One
// instance for the process; every access holds its lock.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// States of the input thread.
constexpr int INPUT_STATE_NOT_READY = 0;  // initial, and after a failed device start
constexpr int INPUT_STATE_IDLE = 1;
constexpr int INPUT_STATE_ACQUIRING = 2;
constexpr int INPUT_STATE_ENDED = 3;

class SZandrelInputData {
public:
    static SZandrelInputData& Instance();

    SZandrelInputData() = default;
    SZandrelInputData(const SZandrelInputData&) = delete;
    SZandrelInputData& operator=(const SZandrelInputData&) = delete;

    // Empties the taken keys and the error text (not the expected keys).
    void Reset();
    void SetFilters(bool onlyExpected, bool noRepeat);
    // Takes a key unless a filter refuses it; true when taken. Names are
    // compared exactly.
    bool AddInput(const char* name, int time);
    // False when the name is already expected (or null).
    bool AddExpectedKey(const char* name);
    // Forgets every expected key (a new run in the same process).
    void ClearExpectedKeys();
    bool IsExpected(const char* name);
    bool IsCollected(const char* name);

    int GetCount();
    // "" and 0 outside the collection.
    std::string GetName(int i);
    int GetTime(int i);

    void SetState(int state);
    int GetState();
    // Number of acquisitions started since the process began (each entry into
    // the acquiring state counts one), for traces and tests.
    int GetAcquisitionCount();
    // The origin of the reaction times of the current (or last) acquisition,
    // set before it shows as acquiring: the instant its response window opened.
    void SetOrigin(std::chrono::steady_clock::time_point origin);
    std::chrono::steady_clock::time_point GetOrigin();
    void SetErrorText(const char* text);
    std::string GetErrorText();

private:
    std::recursive_mutex m_lock;
    std::vector<std::string> m_names;
    std::vector<std::int32_t> m_times;
    std::vector<std::string> m_expected;
    std::string m_errorText;
    int m_state = INPUT_STATE_NOT_READY;
    int m_acquisitions = 0;
    std::chrono::steady_clock::time_point m_origin;
    bool m_onlyExpected = false;
    bool m_noRepeat = true;
};
