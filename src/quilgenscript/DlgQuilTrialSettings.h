#pragma once
// The editor's window on the settings groups of a script (template 143):
// SETTINGS_COMMON and SETTINGS_GROUPn listed in a combo, added, deleted, the
// keys a group defines shown as ticks, and the settings wizard opened for the
// keys ticked. It works on the script in place: a deletion takes effect at
// once, the wizard's pages store the group when it finishes; OK and Escape
// only close the dialog.
//
// Each combo entry is a record naming its element of the script's group list
// (or a new group not stored yet), so a group is shown under the number it
// is saved with, even after a gap in the numbers, and Parameters works on
// the entry chosen.
#include <QDialog>
#include <string>
#include <vector>

#include "SettingDisplay.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ScriptBase;

class DlgQuilTrialSettings : public QDialog {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 143,
        IDC_PARAMETERS = 1010,
        IDC_FIRST_BOX = 1035,  // 1035 to 1047, one per key of the setting-key table
        IDC_COMBO = 1048,
        IDC_TITLE = 1123,
        IDC_ADD = 1136,
        IDC_DELETE = 1137,
    };
    static constexpr int kKeys = 13;

    // scriptIsUtf8: how typed text is written into the script.
    DlgQuilTrialSettings(ScriptBase* script, QWidget* parent = nullptr, bool scriptIsUtf8 = false);
    ~DlgQuilTrialSettings() override;

    // Set by the caller before DoModal: the title text and the group number
    // (0: SETTINGS_COMMON).
    std::string m_title;
    int m_groupNumber = 0;

    // IDOK after OK, IDCANCEL after Escape.
    int DoModal();
    // Whether the dialog changed the script (a deletion, a finished wizard).
    bool HasChanged() const { return m_changed; }

    void OnSelectGroup();
    void OnAdd();
    void OnDelete();
    void OnParameters();

private:
    // One combo entry.
    struct Entry {
        int element = -1;  // element of the group list; -1 for a group not stored yet
        bool common = false;
        int number = 0;  // 0 for SETTINGS_COMMON, else the group's number
        std::string text;
    };

    void OnInitDialog();
    void FillList();
    int AddEntry(const Entry& entry);  // combo index
    void ChooseEntry(int comboIndex);
    void ShowBoxes();
    void ClearBoxes();
    // The element that holds group number g; -1 when none.
    int ElementOfNumber(int g) const;
    int NextGroupNumber() const;
    std::string Text(const char* key) const;
    QString Show(const std::string& bytes) const;
    int Ask(const std::string& text) const;
    void Message(const std::string& text) const;

    ScriptBase* m_script;
    bool m_utf8;
    bool m_changed = false;
    int m_entryIndex = -1;  // the chosen entry, as an index into m_entries
    std::string m_entryText;
    bool m_commonPresent = false;
    int m_boxes[kKeys] = {};
    int m_pageSelectCommon[kKeys] = {};
    int m_pageSelectGroup[kKeys] = {};
    int m_pageCountCommon = 0;
    int m_pageCountGroup = 0;
    std::string m_labels[kKeys];
    int m_levels[kKeys] = {};
    SettingDisplay m_table;
    std::string m_commonLabel, m_groupLabel;
    std::string m_msg26, m_msg27, m_msg27bis, m_msg28, m_msg29;
    std::vector<Entry> m_entries;

    QLabel* m_titleLabel = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_parameters = nullptr;
    QPushButton* m_ok = nullptr;
    QCheckBox* m_boxControls[kKeys] = {};
};
