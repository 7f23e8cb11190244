#pragma once
// The editor's form (template 101): the six keys of the script's
// INFORMATION (DATE and VERSION shown, not edited; AUTHOR, TITLE, PURPOSE and
// REM edited) and the three buttons that open the editors of the trial data,
// the trial events and the settings groups. The form never writes the file:
// the document takes its fields at each save. Typing in a field marks the
// document modified, and so does a dialog that changed the script.
#include <QWidget>
#include <functional>
#include <string>

class CQuilGenScriptDoc;
class GenScriptDocument;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ScriptBase;

class CQuilGenScriptView : public QWidget {
    Q_OBJECT
public:
    // Control numbers of the form.
    enum Control : int {
        IDC_DATE = 1001,
        IDC_VERSION = 1002,
        IDC_AUTHOR = 1003,
        IDC_TITLE = 1004,
        IDC_PURPOSE = 1005,
        IDC_REM = 1006,
        IDC_BUTTON_TRIALDATA = 1007,
        IDC_BUTTON_TRIALEVENTS = 1008,
        IDC_BUTTON_SETTINGS = 1009,
        IDC_LABEL_FIRST = 501,  // 501 to 506: DATE, VERSION, AUTHOR, TITLE, PURPOSE, REM
        IDD_FORM = 101,
    };

    // What one of the three modal editors tells the form: its result (IDOK
    // when confirmed) and whether it changed the script, whatever closed it.
    struct DialogOutcome {
        int result = 0;
        bool changed = false;
    };
    using ScriptDialog = std::function<DialogOutcome(ScriptBase* script, QWidget* parent)>;

    explicit CQuilGenScriptView(GenScriptDocument* document, QWidget* parent = nullptr);
    ~CQuilGenScriptView() override;

    // The document the form edits (the frame's document holds it).
    CQuilGenScriptDoc* GetDocument() const;

    // After every New and Open: fits the frame to the form and refills the
    // fields from the script.
    void OnInitialUpdate();
    // The six fields from the script's INFORMATION.
    void FillInformation();
    // The six fields into the script's INFORMATION (a field nobody touched
    // goes back byte for byte).
    void UpdateScriptInformation();
    void SetVersionDate(const std::string& version, const std::string& date);
    void SetDocumentModified();

    // The modal editors of the three buttons (none yet: the button does its
    // checks and opens nothing).
    void SetTrialDataDialog(ScriptDialog dialog) { m_trialDataDialog = std::move(dialog); }
    void SetTrialEventsDialog(ScriptDialog dialog) { m_trialEventsDialog = std::move(dialog); }
    void SetSettingsDialog(ScriptDialog dialog) { m_settingsDialog = std::move(dialog); }

    void OnButtonTrialData();
    void OnButtonTrialEvents();
    void OnButtonSettings();

private:
    // A field: what the script held (bytes) and what the control showed.
    struct Field {
        std::string bytes;
        QString shown;
    };
    void SetField(Field& field, QWidget* control, const std::string& bytes);
    std::string FieldBytes(const Field& field, QWidget* control) const;
    void OnChangeInformation();
    void RunDialog(const ScriptDialog& dialog);
    void ShowMessage(const std::string& text);
    std::string Text(const char* key) const;
    CQuilGenScriptDoc& Doc() const;

    GenScriptDocument* m_document;
    ScriptBase* m_script = nullptr;
    Field m_author, m_date, m_purpose, m_title, m_version, m_remark;
    std::string m_missingDataMessage;
    std::string m_missingEventsMessage;
    QLineEdit* m_dateEdit = nullptr;
    QLineEdit* m_versionEdit = nullptr;
    QLineEdit* m_authorEdit = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    QLineEdit* m_purposeEdit = nullptr;
    QPlainTextEdit* m_remEdit = nullptr;
    bool m_filling = false;
    ScriptDialog m_trialDataDialog;
    ScriptDialog m_trialEventsDialog;
    ScriptDialog m_settingsDialog;
};
