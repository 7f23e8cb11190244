#pragma once
// The editor's list of the commands every trial runs (template 169): the
// commands offered (list 1030) are added or inserted into the trial's events
// (list 1034), deleted, and each event's parameters are typed into up to six
// fields, with a colour button or a file chooser where the parameter is a
// colour or a file. Selecting a cell of the trial-data grid writes a "#"
// reference to its column into the field that last had the focus. OK checks
// the references and stores the list into the script; Cancel and Escape leave
// the script untouched, since the dialog edits a copy.
//
// Commands the list does not offer (START_CHRONO, lines edited by hand) stay
// where they are; each listed event is followed by its identity, not its list
// position, so Insert and Delete never send the fields' texts to another one.
#include <QDialog>
#include <string>
#include <vector>

#include "EventDisplay.h"
#include "ScriptSectionCommands.h"

class CColorBtn;
class GridCtrl;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ScriptBase;

class DlgQuilTrialEvents : public QDialog {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 169,
        IDC_COMMANDS = 1030,
        IDC_ADD = 1031,
        IDC_INSERT = 1032,
        IDC_DELETE = 1033,
        IDC_EVENTS = 1034,
        IDC_GRID = 1051,
        IDC_TITLE = 1122,
    };
    static constexpr int kSlots = 6;
    static constexpr int kCaptions[kSlots] = {501, 502, 503, 504, 505, 506};
    static constexpr int kFields[kSlots] = {1040, 1041, 1042, 1043, 1044, 1046};
    static constexpr int kBrowse[kSlots] = {1052, 1054, 1055, 1056, 1057, 1058};
    static constexpr int kColours[kSlots] = {1045, 1047, 1048, 1049, 1050, 1053};

    // scriptIsUtf8: how typed text is written into the script.
    DlgQuilTrialEvents(ScriptBase* script, QWidget* parent = nullptr, bool scriptIsUtf8 = false);
    ~DlgQuilTrialEvents() override;

    // IDOK when OK stored the events, else IDCANCEL.
    int DoModal();

    // The event at a list position shown in the slots.
    void ShowEvent(int position);
    // Stores the fields into the event shown: 1 when stored, -1 when a "#"
    // reference names no column (nothing is written then), 0 when no event
    // is shown.
    int SaveEvent();

public slots:
    void accept() override;  // OK

private:
    void OnInitDialog();
    void OnSelectEvent();
    void OnAdd();
    void OnInsert();
    void OnDelete();
    void OnBrowse(int slot);
    void OnColour(int slot);
    void OnGridCellSelected(int row, int column);
    void OnFieldEdited() { m_unchanged = false; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    void HideSlots();
    // Index in the working section of the event at a list position; -1.
    int CommandOfPosition(int position) const;
    int PositionOfSerial(int serial) const;
    int CommandOfSerial(int serial) const;
    bool IsListed(int command);
    // A text after "#" names a column: a FIELDS name or a number 1 to c.
    bool IsColumnReference(const std::string& reference) const;
    void SelectPositionQuietly(int position);

    std::string Text(const char* key) const;
    QString Show(const std::string& bytes) const;
    std::string Bytes(const QString& text) const;
    int Box(const std::string& text, int buttons, int icon) const;

    ScriptBase* m_script;
    bool m_utf8;
    ScriptSectionCommands m_working;
    std::vector<int> m_serials;  // identity of each command of m_working
    int m_nextSerial = 1;
    int m_shown = 0;  // serial of the event whose parameters the fields show; 0: none
    bool m_unchanged = true;
    int m_focus = -1;  // the slot whose field last had the focus
    int m_columnCount = 0;
    std::vector<std::string> m_fieldNames;
    EventDisplay m_commands;
    std::vector<int> m_offered;  // command id of each item of list 1030
    std::string m_msg18, m_msg19, m_msg20, m_msg22, m_msg23, m_msg23bis, m_msg25;

    QLabel* m_title = nullptr;
    QListWidget* m_commandList = nullptr;
    QListWidget* m_eventList = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    GridCtrl* m_grid = nullptr;
    QLabel* m_captionLabels[kSlots] = {};
    QLineEdit* m_fieldEdits[kSlots] = {};
    QPushButton* m_browseButtons[kSlots] = {};
    CColorBtn* m_colourButtons[kSlots] = {};
};
