#pragma once
// The settings page of the three keys edited by typing or by picking from
// lists (template 153):
// - PAUSE, milliseconds typed into edit 1205;
// - CORRECT, accepted only as a "#" reference to a trial-data column, typed
//   or picked in combo 1183, or taken by clicking a column of grid 1022;
// - RESPONSE_FORMAT, the fields of the response line as an ordered list
//   (1204) built from a choice (1200) of a free text, the trial-data columns
//   and the response variables.
// Which controls show follows the key's show flags; which key the page loads
// and writes follows its title. Each response-list entry is kept as a typed
// record (kind, variable row, column reference, free text), so the texts the
// lists show are never read back.
#include <string>
#include <vector>

#include "SettingDisplay.h"
#include "SettingPage.h"

class GridCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class PageScriptKeyBase : public SettingPage {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 153,
        IDC_LABEL = 501,
        IDC_GRID = 1022,
        IDC_TITLE = 1127,
        IDC_STATIC_ADD = 1129,
        IDC_STATIC_INSERT = 1130,
        IDC_STATIC_DELETE = 1131,
        IDC_COMBO = 1183,
        IDC_CHOICE_LIST = 1200,
        IDC_ADD = 1201,
        IDC_INSERT = 1202,
        IDC_DELETE = 1203,
        IDC_RESPONSE_LIST = 1204,
        IDC_EDIT = 1205,
    };

    // The key the page edits, found from its title.
    enum class Key { None, Pause, Correct, ResponseFormat };

    // A response-list or choice-list entry.
    struct Entry {
        enum class Kind { Text, Variable, Column };
        Kind kind = Kind::Text;
        int row = -1;           // variable: row of the key's variable table
        std::string reference;  // column: FIELDS name, column label or number
        std::string freeText;   // text: what it stands for, without brackets
        int serial = 0;         // identity in the response list
    };

    PageScriptKeyBase(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber);
    ~PageScriptKeyBase() override;

    Key GetKey() const;
    // The response list as it stands (the free text being typed included).
    std::vector<Entry> GetResponseEntries();

    void OnButtonAdd();
    void OnButtonInsert();
    void OnButtonDelete();
    void OnDblclkResponseList();
    void OnKillfocusResponseText();

protected:
    void OnInitDialog() override;
    bool WriteKey(ScriptSectionSettings& settings) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadResponseList();
    void FillChoiceList();
    void FillGrid();
    void OnGridCellSelected(int row, int column);
    void OnResponseSelectionChanged();
    void SetComboText(const std::string& bytes);
    std::string DisplayText(const Entry& entry) const;
    void AppendEntry(QListWidget* list, const Entry& entry, int position = -1);
    // Stores the edit's text into the entry it was opened for.
    void StoreFreeText();
    int FindEntry(int serial) const;
    bool WriteCorrect(ScriptSectionSettings& settings);
    bool WriteResponseFormat(ScriptSectionSettings& settings);
    std::string ColumnLabel(int n) const;

    SettingDisplay m_table;
    std::string m_insertCaption, m_deleteCaption, m_addCaption;
    std::string m_textEntryCaption, m_columnEntryCaption, m_columnCaption;
    std::string m_msg18, m_msg19, m_msg20, m_msg16, m_msg24, m_msg25, m_msg9;
    int m_columnCount = 0;
    std::vector<std::string> m_fieldNames;
    std::vector<Entry> m_entries;  // the response list, by position
    std::vector<Entry> m_choices;  // the choice list, by position
    int m_nextSerial = 1;
    int m_editEntry = 0;  // serial of the entry whose free text the edit shows; 0: none

    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QComboBox* m_combo = nullptr;
    GridCtrl* m_grid = nullptr;
    QListWidget* m_responseList = nullptr;
    QListWidget* m_choiceList = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_staticAdd = nullptr;
    QLabel* m_staticInsert = nullptr;
    QLabel* m_staticDelete = nullptr;
};
