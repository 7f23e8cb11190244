/*
 * Keeps the state shared between an input thread and its controller behind one recursive mutex.
 * That state is the taken key names and their times in two parallel vectors, the expected names,
 * two filters, a state, an acquisition counter, an origin and an error text. AddInput consults
 * IsExpected and IsCollected while already holding the lock, which works only because the mutex is
 * recursive. Reset empties the taken keys and error text but keeps the expected names, filters,
 * state, counter and origin.
 */
#include "SZandrelInputData.h"

#include <algorithm>

SZandrelInputData& SZandrelInputData::Instance() {
    // A function-local static is built on the first call, and C++11 makes that initialisation
    // thread-safe.
    static SZandrelInputData data;
    return data;
}

void SZandrelInputData::Reset() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_names.clear();
    m_times.clear();
    m_errorText.clear();
}

void SZandrelInputData::SetFilters(bool onlyExpected, bool noRepeat) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_onlyExpected = onlyExpected;
    m_noRepeat = noRepeat;
}

bool SZandrelInputData::AddInput(const char* name, int time) {
    if (!name) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool accepted = true;
    // A key must pass every filter that is on. With noRepeat at its default true, a second "A" is
    // refused and false is returned.
    if (m_onlyExpected && !IsExpected(name)) accepted = false;
    if (m_noRepeat && IsCollected(name)) accepted = false;
    if (accepted) {
        // Name and time are appended together so index i of both vectors describes the same key,
        // as GetName and GetTime assume.
        m_names.emplace_back(name);
        m_times.push_back(time);
    }
    return accepted;
}

bool SZandrelInputData::AddExpectedKey(const char* name) {
    if (!name) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (IsExpected(name)) return false;
    m_expected.emplace_back(name);
    return true;
}

void SZandrelInputData::ClearExpectedKeys() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_expected.clear();
}

bool SZandrelInputData::IsExpected(const char* name) {
    if (!name) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::find(m_expected.begin(), m_expected.end(), name) != m_expected.end();
}

bool SZandrelInputData::IsCollected(const char* name) {
    if (!name) return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

int SZandrelInputData::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_names.size());
}

std::string SZandrelInputData::GetName(int i) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Any index outside the collection, negative included, yields an empty string instead of
    // throwing.
    if (i < 0 || i >= static_cast<int>(m_names.size())) return std::string();
    return m_names[static_cast<size_t>(i)];
}

int SZandrelInputData::GetTime(int i) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (i < 0 || i >= static_cast<int>(m_times.size())) return 0;
    return m_times[static_cast<size_t>(i)];
}

void SZandrelInputData::SetState(int state) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Only an entry into the acquiring state counts, so setting it twice in a row adds one.
    if (state == INPUT_STATE_ACQUIRING && m_state != INPUT_STATE_ACQUIRING) ++m_acquisitions;
    m_state = state;
}

int SZandrelInputData::GetAcquisitionCount() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_acquisitions;
}

void SZandrelInputData::SetOrigin(std::chrono::steady_clock::time_point origin) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_origin = origin;
}

std::chrono::steady_clock::time_point SZandrelInputData::GetOrigin() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_origin;
}

int SZandrelInputData::GetState() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

void SZandrelInputData::SetErrorText(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Null is stored as empty, since building a std::string from a null pointer is undefined.
    m_errorText = text ? text : "";
}

std::string SZandrelInputData::GetErrorText() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_errorText;
}
