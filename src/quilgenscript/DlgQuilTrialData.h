#pragma once
// The editor's table of trials (template 132): the header row holds the
// column names (FIELDS), the other rows the trials (TRIAL1, TRIAL2, ...),
// typed or pasted into a grid, plus the section's remark. OK drops the empty
// rows and columns, checks the names and writes the table into the script;
// Cancel leaves the script as it was. A button starts the lab's spreadsheet
// program, whose name is a per-user setting of the editor.
#include <QDialog>
#include <string>

class GridCtrl;
class QLabel;
class QLineEdit;
class QPushButton;
class ScriptBase;

class DlgQuilTrialData : public QDialog {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 132,
        IDC_REM_CAPTION = 501,
        IDC_SPREADSHEET = 1020,
        IDC_GRID = 1022,
        IDC_TITLE = 1121,
        IDC_REM = 1138,
    };
    // The grid's least size: a header row and 1000 trials, a label column
    // and 300 columns; a larger table gets a grid large enough.
    static constexpr int kRows = 1001;
    static constexpr int kColumns = 301;
    // The editor's setting naming the spreadsheet program, and its default.
    static constexpr const char* kSpreadsheetEntry = "Spreadsheet";
    static constexpr const char* kSpreadsheetDefault = "EXCEL";

    // scriptIsUtf8: how typed text is written into the script (else
    // Windows-1252, as every new script).
    DlgQuilTrialData(ScriptBase* script, QWidget* parent = nullptr, bool scriptIsUtf8 = false);
    ~DlgQuilTrialData() override;

    // Runs the dialog; QDialog::Accepted when OK wrote the table.
    int DoModal();

    // Reads the grid, refuses a table of fewer than two trials, removes the
    // empty rows and columns and labels the rows again; false when refused.
    bool CompactGrid();
    // Kept rows and columns; meaningful after CompactGrid.
    int GetRowCount() const { return m_rowCount; }
    int GetColumnCount() const { return m_columnCount; }

    // The spreadsheet program's name: the editor's per-user setting.
    static std::string SpreadsheetProgram();

public slots:
    void accept() override;  // OK

private:
    void OnInitDialog();
    void OnButtonSpreadsheet();
    void Message(const std::string& text) const;
    QString Show(const std::string& bytes) const;
    std::string Bytes(const QString& text) const;
    std::string Text(const char* key) const;

    int m_rowCount = 0;
    std::string m_okText;
    std::string m_cancelText;
    std::string m_remCaption;
    std::string m_title;
    std::string m_columnWord;
    std::string m_rowWord;
    std::string m_captureMessage;
    std::string m_blankMessage;
    int m_columnCount = 0;
    ScriptBase* m_script;
    bool m_utf8;

    GridCtrl* m_grid = nullptr;
    QLineEdit* m_remark = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_remCaptionLabel = nullptr;
    QPushButton* m_spreadsheet = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
