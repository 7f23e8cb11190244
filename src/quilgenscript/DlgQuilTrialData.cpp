/*
 * Edits a script's trial table in a grid: the header row holds the field names, column 0 the row
 * labels, and the other cells the trial values, with the section remark beside the buttons.
 * OnInitDialog copies the script into the grid, sizing it to fit. OK runs CompactGrid to require
 * two filled trials and drop empty rows and columns, refuses names containing a blank, then
 * rewrites the script's trial data. Text crosses between the grid and the script through Show and
 * Bytes, the latter in UTF-8 or not as the constructor says.
 */
#include "DlgQuilTrialData.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "GridCtrl.h"
#include "LibRegistry.h"
#include "LibResourceString.h"
#include "Process.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "TextCodec.h"
#include "WaitCursor.h"

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// For example, the row word, " " and 3 give the row word followed by " 3".
std::string Numbered(const std::string& word, const char* separator, int number) {
    return word + separator + std::to_string(number);
}

}  // namespace

// Resource texts are read before the controls are built, which use them for their captions.
DlgQuilTrialData::DlgQuilTrialData(ScriptBase* script, QWidget* parent, bool scriptIsUtf8)
    : QDialog(parent), m_script(script), m_utf8(scriptIsUtf8) {
    m_okText = Text("IDS_BUTTONOK");
    m_cancelText = Text("IDS_BUTTONCANCEL");
    m_remCaption = Text("IDS_TRIALREM");
    m_title = Text("IDS_BUTTONTRIALDATA");
    m_columnWord = Text("IDS_GRIDNAMECOLUMN");
    m_rowWord = Text("IDS_GRIDNAMEROW");
    m_captureMessage = Text("IDS_MSG_CAPTURE_DATA");
    m_blankMessage = Text("IDS_MSG_SPACE_NOT_AUTORISED");

    setObjectName(QStringLiteral("d%1").arg(IDD));
    setWindowTitle(Show(m_title));
    resize(750, 580);

    m_titleLabel = new QLabel(Show(m_title), this);
    m_titleLabel->setObjectName(Name(IDC_TITLE));
    m_spreadsheet = new QPushButton(this);
    m_spreadsheet->setObjectName(Name(IDC_SPREADSHEET));
    m_spreadsheet->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_spreadsheet->setIconSize(QSize(25, 25));
    m_spreadsheet->setToolTip(QString::fromStdString(platform::DecodeForDisplay(SpreadsheetProgram())));
    m_spreadsheet->setAutoDefault(false);
    m_grid = new GridCtrl(this);
    m_grid->setObjectName(Name(IDC_GRID));
    m_remCaptionLabel = new QLabel(Show(m_remCaption), this);
    m_remCaptionLabel->setObjectName(Name(IDC_REM_CAPTION));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(Name(IDC_REM));
    m_ok = new QPushButton(Show(m_okText), this);
    // Numbered 1 and 2 like OK and Cancel; neither is auto-default, so Enter stays inside the
    // grid.
    m_ok->setObjectName(Name(1));
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(Show(m_cancelText), this);
    m_cancel->setObjectName(Name(2));
    m_cancel->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_titleLabel, 1);
    top->addWidget(m_spreadsheet);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_remCaptionLabel);
    bottom->addWidget(m_remark, 1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    connect(m_spreadsheet, &QPushButton::clicked, this, &DlgQuilTrialData::OnButtonSpreadsheet);
    connect(m_ok, &QPushButton::clicked, this, &DlgQuilTrialData::accept);
    connect(m_cancel, &QPushButton::clicked, this, &DlgQuilTrialData::reject);

    // Runs last, once the grid and remark field exist.
    OnInitDialog();
}

DlgQuilTrialData::~DlgQuilTrialData() = default;

int DlgQuilTrialData::DoModal() { return exec(); }

std::string DlgQuilTrialData::Text(const char* key) const { return LibResourceString::GetInstance()->GetString(key); }

QString DlgQuilTrialData::Show(const std::string& bytes) const {
    return QString::fromStdString(platform::DecodeForDisplay(bytes));
}

std::string DlgQuilTrialData::Bytes(const QString& text) const {
    return platform::EncodeForFile(text.toStdString(), m_utf8);
}

void DlgQuilTrialData::Message(const std::string& text) const {
    platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(), platform::DecodeForDisplay(text),
                               platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

// A missing registry or an empty setting both fall back to the default name.
std::string DlgQuilTrialData::SpreadsheetProgram() {
    LibRegistry* registry = LibRegistry::GetInstance();
    std::string name = registry ? registry->ReadSettingString(kSpreadsheetEntry, kSpreadsheetDefault) : "";
    return name.empty() ? kSpreadsheetDefault : name;
}

void DlgQuilTrialData::OnInitDialog() {
    WaitCursor wait;
    const int rows = m_script->GetTrialDataRowCount();
    const int columns = m_script->GetTrialDataColumnCount();
    const int names = m_script->GetTrialDataFieldCount();
    // A larger table than the usual grid gets a grid large enough for it, so
    // that OK never drops a trial or a column.
    const int gridRows = std::max(kRows, rows + 1);
    const int gridColumns = std::max({kColumns, columns + 1, names + 1});

    m_grid->SetRedraw(false);
    m_grid->SetEditable(true);
    m_grid->SetBackgroundColor(Qt::white);
    m_grid->SetRowCount(gridRows);
    m_grid->SetColumnCount(gridColumns);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetFixedRowCount(0);

    m_remark->setText(Show(m_script->GetTrialDataRem()));

    // The names held in memory: those of the file as read, or those typed in
    // an earlier run of this dialog that are not saved yet.
    if (names > 0) {
        // Names can outnumber data columns or the reverse; the loop covers the larger, which
        // gridColumns always fits.
        for (int i = 0; i < std::max(columns, names); ++i)
            m_grid->SetItemText(0, i + 1, Show(m_script->GetTrialDataFieldName(i)));
    } else {
        // Without names, each column is headed with the column word and its number.
        for (int j = 0; j + 1 < gridColumns; ++j)
            m_grid->SetItemText(0, j + 1, Show(m_columnWord + std::to_string(j + 1)));
    }
    if (rows > 0) {
        for (int r = 0; r < rows; ++r) {
            m_grid->SetItemText(r + 1, 0, Show(Numbered(m_rowWord, " ", r + 1)));
            for (int i = 0; i < columns; ++i) m_grid->SetItemText(r + 1, i + 1, Show(m_script->GetTrialDataCell(i, r)));
        }
    } else {
        // An empty table still labels every row of the grid.
        for (int r = 1; r < gridRows; ++r) m_grid->SetItemText(r, 0, Show(Numbered(m_rowWord, " ", r)));
    }
    m_grid->SetRedraw(true);
}

// CommitEdit first, so a cell still being typed in counts as filled.
bool DlgQuilTrialData::CompactGrid() {
    m_grid->CommitEdit();
    GridModel* model = m_grid->GetModel();
    // Entries from index 1 on are the trial rows and data columns; index 0, the labels, is
    // skipped.
    const std::vector<bool> filledRows = model->FilledRows(1);
    const std::vector<bool> filledColumns = model->FilledColumns(1);
    int trials = 0;
    for (std::size_t r = 1; r < filledRows.size(); ++r)
        if (filledRows[r]) ++trials;
    // For example, one filled trial among 1000 rows is refused, and nothing is deleted.
    if (trials < 2) {
        Message(m_captureMessage);
        return false;
    }
    std::vector<int> emptyColumns;
    for (std::size_t c = 1; c < filledColumns.size(); ++c)
        if (!filledColumns[c]) emptyColumns.push_back(static_cast<int>(c));
    m_grid->DeleteColumns(emptyColumns);
    m_columnCount = m_grid->GetColumnCount() - 1;

    std::vector<int> emptyRows;
    for (std::size_t r = 1; r < filledRows.size(); ++r)
        if (!filledRows[r]) emptyRows.push_back(static_cast<int>(r));
    // The row flags were read before the columns were removed, which is fine because removing
    // columns shifts no row index.
    m_grid->DeleteRows(emptyRows);
    m_rowCount = m_grid->GetRowCount() - 1;

    // The corner cell is cleared, and the kept rows are numbered again from 1 with no gaps.
    m_grid->SetItemText(0, 0, QString());
    for (int k = 1; k <= m_rowCount; ++k) m_grid->SetItemText(k, 0, Show(Numbered(m_rowWord, " ", k)));
    m_grid->viewport()->repaint();
    return true;
}

void DlgQuilTrialData::accept() {
    WaitCursor wait;
    // A refusal keeps the dialog open with the grid already compacted.
    if (!CompactGrid()) return;
    for (int i = 1; i <= m_columnCount; ++i) {
        if (m_grid->GetItemText(0, i).contains(QLatin1Char(' '))) {
            Message(m_blankMessage);
            return;
        }
    }
    // The script's trial data is cleared before it is rewritten, so nothing here is written until
    // every check has passed.
    m_script->ResetTrialData();
    m_script->SetTrialDataRem(Bytes(m_remark->text()).c_str());
    // Names up to the last one given; an empty name between two others stays
    // an empty name of its column, so the later names keep their columns.
    int lastName = 0;
    // With names "a", "", "c", "" in four columns, lastName is 3: names go to columns 0 to 2,
    // column 1's name is empty, and no name is written for column 3.
    for (int i = 1; i <= m_columnCount; ++i)
        if (!m_grid->GetItemText(0, i).isEmpty()) lastName = i;
    for (int i = 1; i <= lastName; ++i)
        m_script->SetTrialDataFieldName(i - 1, Bytes(m_grid->GetItemText(0, i)).c_str());
    // Every kept row keeps every kept column, an empty cell included, so all
    // rows have the same length and each cell stays under its name.
    for (int j = 1; j <= m_rowCount; ++j)
        for (int c = 1; c <= m_columnCount; ++c)
            m_script->SetTrialDataCell(c - 1, j - 1, Bytes(m_grid->GetItemText(j, c)).c_str());
    // Closes with Accepted only after the whole table is written.
    QDialog::accept();
}

void DlgQuilTrialData::OnButtonSpreadsheet() {
    const std::string program = SpreadsheetProgram();
    // errno is cleared so the error number shown belongs to this start attempt.
    errno = 0;
    if (platform::StartProgram({program})) return;
    const int error = errno;
    // Fixed text, as it has always read in every language.
    char text[512];
    // snprintf cuts the text to the buffer if the program name is long.
    std::snprintf(text, sizeof text,
                  "Erreur de lancement de l\xE2\x80\x99"
                  "application:\n%s Erreur n\xC2\xB0:%d",
                  platform::DecodeForDisplay(program).c_str(), error);
    Message(text);
}
