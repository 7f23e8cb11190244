// ScriptBase: the editor's settings groups. The editor edits one group at a
// time through the current settings (a working copy) and stores it back;
// each group keeps the number it was read under, so that a subject's group
// number names the same settings after a save.
#include "ScriptBase.h"

int ScriptBase::GetGroupNumber(int index) const {
    if (index < 0 || index >= GetGroupCount()) return -1;
    if (index == 0 && m_commonPresent) return 0;
    // Groups read from the file keep their number; a group made in the editor
    // takes the number after the highest one before it.
    int number = 0;
    for (int i = 0; i <= index; ++i) {
        const int stored = m_groupNumbers[static_cast<std::size_t>(i)];
        if (i == 0 && m_commonPresent) {
            number = 0;
            continue;
        }
        number = stored > number ? stored : number + 1;
    }
    return number;
}

bool ScriptBase::RetrieveGroup(int index) {
    if (index < 0 || index >= GetGroupCount()) return false;
    m_settings = m_groups[static_cast<std::size_t>(index)];
    return true;
}

void ScriptBase::StoreGroup(int index) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (m_groups.size() <= i) {
        m_groups.resize(i + 1);
        m_groupNumbers.resize(i + 1, -1);
    }
    m_groups[i] = m_settings;
    m_settings.Reset();
    m_currentGroup = index;
}

void ScriptBase::AppendGroup(int group) {
    m_groups.push_back(m_settings);
    m_groupNumbers.push_back(-1);
    m_settings.Reset();
    m_currentGroup = group;
}

bool ScriptBase::InsertGroup(int index) {
    if (index < 0 || index > GetGroupCount()) return false;
    m_groups.insert(m_groups.begin() + index, m_settings);
    m_groupNumbers.insert(m_groupNumbers.begin() + index, -1);
    m_currentGroup = index;
    return true;
}

void ScriptBase::RemoveGroup(int index) {
    if (index < 0 || index >= GetGroupCount()) return;
    const int removed = GetGroupNumber(index);
    m_groups.erase(m_groups.begin() + index);
    m_groupNumbers.erase(m_groupNumbers.begin() + index);
    // The groups after a removed group move up one number, as the editor
    // shows them.
    if (removed >= 1)
        for (int& number : m_groupNumbers)
            if (number > removed) --number;
}
