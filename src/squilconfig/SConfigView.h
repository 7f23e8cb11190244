#pragma once
// The configuration program's form (template 101): above, the script to run
// with its stimuli and response folders and the list of stored scripts;
// below, the subject of the next run and the list of stored subjects; at the
// right, the input flags, the overwriting permission and the start button.
// It edits the document's run values and its two lists, starts a run,
// searches and replaces in the script list, opens folders, the script and the
// runner's last log in outside programs, and shows the splash window once.
//
// Every control is named "c" + its number (c1021 is the start button). The
// rows own their records; their texts are read from the records whenever the
// list paints, so a record changed in place shows at once.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "ConfigRecords.h"
#include "FindReplaceDlg.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ConfigDocument;
class SConfigDoc;
class SplashORVIKabout;

class SConfigView : public QWidget {
    Q_OBJECT
public:
    // The text that names the program in the splash window.
    static constexpr const char* DOCUMENT_STRING =
        "SQuilConfig\n\nSQuilConfig\n\n\nSQuilConfig.Document\nSQuilConfig.Document";

    explicit SConfigView(ConfigDocument* document, QWidget* parent = nullptr);
    ~SConfigView() override;

    // The document the form edits (the frame's document holds it).
    SConfigDoc* GetDocument() const;

    // After every New and Open: the splash window the first time, then the
    // values and rows from the document, the first script shown.
    void OnInitialUpdate();
    void UpdateViewFromDocument();
    // The edits and the rows, in their display order, into the document.
    void UpdateDocumentFromView();

    // Commands of the form.
    void OnBrowseResponse();
    void OnBrowseStimuli();
    void OnPickScript();
    void OnAddScript();
    void OnDeleteScript();
    void OnStart();
    void OnAddSubject();
    void OnDeleteSubject();
    void OnSubjectClick();
    void OnScriptItemChanged();
    void OnShowLastLog();
    void OnEditScript();
    void OnOpenStimuliFolder();
    void OnOpenResponseFolder();
    void OnHelp();
    void OnEditFind();
    void OnEditReplace();

    // The script of that row into the script and folder edits.
    void ShowScript(int index);
    // Searches the script rows after the find index; see the source.
    bool FindReplaceInScripts(const std::string& find, const std::string& replacement, bool stopAtFirst);
    // With a replacement: every occurrence replaced, true when there was one;
    // without: true when the field holds the text. Case-sensitive.
    static bool ReplaceInField(std::string& field, const std::string& find, const std::string& replacement);
    int GetFindIndex() const { return m_findIndex; }
    FindReplaceDlg* GetFindReplaceDialog() const { return m_findDialog; }
    SplashORVIKabout* GetSplash() const { return m_splash.get(); }

    // Rows as they stand, top to bottom.
    int GetSubjectRowCount() const;
    STRUCTSUBJECT GetSubjectRow(int row) const;
    int GetScriptRowCount() const;
    STRUCTSCRIPT GetScriptRow(int row) const;

signals:
    // A run started: the main window gets out of the way.
    void experimentStarted();

private:
    enum class Kind { Find, Replace };
    // The form, part by part (see the source).
    void BuildForm();
    QGroupBox* BuildScriptGroup();
    QGroupBox* BuildSubjectGroup();
    QBoxLayout* BuildStartColumn();
    QBoxLayout* BuildFoot();
    void SetUpListColumns();
    // Values between the members and the controls (the exchange of a form).
    void UpdateData(bool fromControls);
    void InsertSubjectItem(const STRUCTSUBJECT& record);
    void InsertScriptItem(const STRUCTSCRIPT& record);
    void SortRows(QTreeWidget* list, int column);
    int FirstSelectedRow(QTreeWidget* list) const;
    void SelectOnly(QTreeWidget* list, int row);
    void OpenFolder(const std::string& folder, const char* messageKey);
    void OpenFindReplace(Kind kind);
    void OnFindReplace(int command);
    std::string Text(const char* key) const;
    // Bytes typed in an edit: the bytes it was given when the text is still
    // the one shown for them; else the text encoded for a path (the file
    // system's UTF-8) or for the configuration file.
    std::string EditBytes(const QLineEdit* edit, bool isPath) const;
    void SetEditBytes(QLineEdit* edit, const std::string& bytes);

    ConfigDocument* m_document = nullptr;
    QTreeWidget* m_subjectList = nullptr;
    QTreeWidget* m_scriptList = nullptr;
    QComboBox* m_groupCombo = nullptr;
    QLineEdit* m_scriptEdit = nullptr;
    QLineEdit* m_stimuliEdit = nullptr;
    QLineEdit* m_responseEdit = nullptr;
    QLineEdit* m_codeEdit = nullptr;
    QLineEdit* m_firstNameEdit = nullptr;
    QLineEdit* m_lastNameEdit = nullptr;
    QLineEdit* m_infoEdit = nullptr;
    QCheckBox* m_joystickCheck = nullptr;
    QCheckBox* m_keyboardCheck = nullptr;
    QCheckBox* m_overwriteCheck = nullptr;
    QLabel* m_osLabel = nullptr;

    std::string m_scriptPath;
    std::string m_dirResponse;
    std::string m_dirStimuli;
    std::string m_subjectCode;
    std::string m_subjectInfo;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_group;
    int m_joystick = 0;
    int m_keyboard = 0;
    int m_authoriseResponseOverwriting = 0;

    bool m_firstInitialUpdate = true;
    std::unique_ptr<SplashORVIKabout> m_splash;
    std::string m_findText;
    std::string m_replaceText;
    QPointer<FindReplaceDlg> m_findDialog;
    int m_findIndex = -1;
};
