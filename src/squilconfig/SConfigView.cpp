/*
 * Builds and runs the configuration form: a script group (script path, stimuli and response
 * folders, script list), a subject group (five subject fields and the subject list), a column with
 * the response devices and the start button, and a foot with the system name and the log button.
 * Values move in two steps: UpdateViewFromDocument and UpdateDocumentFromView pass them between
 * the document and the view's members, and UpdateData passes them between the members and the
 * controls. Each filled edit keeps the bytes it was filled from, so text left alone goes back
 * unchanged. The list rows own their records, which find and replace change directly.
 */
#include "SConfigView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ConfigDocument.h"
#include "DirBrowseDlg.h"
#include "FileChooser.h"
#include "FindReplaceDlg.h"
#include "LibPath.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "OsVersion.h"
#include "PackageConfig.h"
#include "Process.h"
#include "Prompt.h"
#include "SplashORVIKabout.h"
#include "TextCodec.h"

namespace {

// The property under which an edit keeps the bytes it was last filled with; EditBytes compares
// against them.
constexpr const char* kBytesProperty = "zandrelBytes";

// Record and language texts are bytes; they are decoded only to be shown.
QString ForDisplay(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// A text of the language file as a control shows it.
QString Language(const char* key) { return ForDisplay(LibResourceString::GetInstance()->GetString(key)); }

// The controls of the form, each named "c" + its number.
QLabel* NewLabel(QWidget* parent, int id, const char* key) {
    auto* label = new QLabel(Language(key), parent);
    label->setObjectName(QStringLiteral("c%1").arg(id));
    return label;
}

QLineEdit* NewEdit(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("c%1").arg(id));
    return edit;
}

QPushButton* NewButton(QWidget* parent, int id, const char* key) {
    auto* button = new QPushButton(Language(key), parent);
    button->setObjectName(QStringLiteral("c%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

// The picture buttons: the caption names the picture.
QToolButton* NewPicture(QWidget* parent, int id, QStyle::StandardPixmap pixmap, const char* caption, int size) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("c%1").arg(id));
    button->setIcon(parent->style()->standardIcon(pixmap));
    button->setIconSize(QSize(size, size));
    button->setAccessibleName(QString::fromLatin1(caption));
    return button;
}

QGroupBox* NewGroup(QWidget* parent, int id, const char* key) {
    auto* group = new QGroupBox(Language(key), parent);
    group->setObjectName(QStringLiteral("c%1").arg(id));
    return group;
}

// The case-insensitive comparison of character codes the lists sort with.
int CompareNoCase(const std::string& a, const std::string& b) {
    // Only ASCII A to Z are folded; other bytes compare by unsigned value. "abc" against "ABD"
    // gives 'c' - 'd' = -1; when one text is a prefix of the other, as "ab" and "abc", the shorter
    // sorts first.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A row of the subject list: it owns its record and reads its texts from it.
class SubjectItem final : public QTreeWidgetItem {
public:
    explicit SubjectItem(const STRUCTSUBJECT& r) : record(r) {}
    // The shown text is read from the record at each paint, so a record changed in place shows
    // after the list repaints.
    QVariant data(int column, int role) const override {
        if (role == Qt::DisplayRole) return ForDisplay(Field(column));
        if (role == Qt::TextAlignmentRole)
            return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
        return QTreeWidgetItem::data(column, role);
    }
    // Columns 0 to 3 map to the named fields; column 4 and any higher column give the information.
    const std::string& Field(int column) const {
        switch (column) {
            case 0:
                return record.code;
            case 1:
                return record.group;
            case 2:
                return record.firstName;
            case 3:
                return record.lastName;
            default:
                return record.info;
        }
    }
    STRUCTSUBJECT record;
};

// A row of the script list, likewise.
class ScriptItem final : public QTreeWidgetItem {
public:
    explicit ScriptItem(const STRUCTSCRIPT& r) : record(r) {}
    // The columns show the name and the two folders; the script's path is kept in the record but
    // shown in no column.
    QVariant data(int column, int role) const override {
        if (role == Qt::DisplayRole) return ForDisplay(Field(column));
        return QTreeWidgetItem::data(column, role);
    }
    // Column 2 and any higher column give the response folder.
    const std::string& Field(int column) const {
        switch (column) {
            case 0:
                return record.name;
            case 1:
                return record.dirStimuli;
            default:
                return record.dirResponse;
        }
    }
    STRUCTSCRIPT record;
};

// Any item that is not a subject row is taken as a script row.
const std::string& FieldOf(const QTreeWidgetItem* item, int column) {
    if (auto* subject = dynamic_cast<const SubjectItem*>(item)) return subject->Field(column);
    return static_cast<const ScriptItem*>(item)->Field(column);
}

// On failure error receives stat's errno, or ENOTDIR when the path exists but is no folder; on
// success error is left as it was.
bool IsFolder(const std::string& path, int* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        *error = errno;
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace

// The direct connection makes the form's rows and fields reach the document inside the save call,
// before the file is written.
SConfigView::SConfigView(ConfigDocument* document, QWidget* parent) : QWidget(parent), m_document(document) {
    setObjectName(QStringLiteral("d101"));
    BuildForm();
    // The rows and fields live here until a save takes them.
    if (m_document)
        connect(m_document, &DocumentBase::aboutToSave, this, &SConfigView::UpdateDocumentFromView,
                Qt::DirectConnection);
}

SConfigView::~SConfigView() {
    // A find box still open is deleted with the form.
    if (m_findDialog) delete m_findDialog.data();
}

// Null when the form was built without a document.
SConfigDoc* SConfigView::GetDocument() const { return m_document ? &m_document->GetDoc() : nullptr; }

std::string SConfigView::Text(const char* key) const { return LibResourceString::GetInstance()->GetString(key); }

// The form is made in the order of its parts: the script group, the subject
// group, the column of the start button, the foot. The controls are made in
// that order, which is the order the Tab key follows.
void SConfigView::BuildForm() {
    QGroupBox* scripts = BuildScriptGroup();
    QGroupBox* subjects = BuildSubjectGroup();
    QBoxLayout* startColumn = BuildStartColumn();
    QBoxLayout* foot = BuildFoot();
    auto* middle = new QHBoxLayout();
    middle->addWidget(subjects, 1);
    middle->addLayout(startColumn);
    auto* form = new QVBoxLayout(this);
    form->addWidget(scripts, 1);
    form->addLayout(middle, 1);
    form->addLayout(foot);
    // The columns are set up last, once both lists exist.
    SetUpListColumns();
}

QGroupBox* SConfigView::BuildScriptGroup() {
    auto* experiments = NewGroup(this, 1012, "IDS_EXPERIMENTS");
    auto* top = new QGridLayout(experiments);
    QPushButton* pick = NewButton(this, 1011, "IDS_PICKSCRIPT");
    // The edits are made in their tab order, between the buttons placed beside them.
    m_scriptEdit = NewEdit(this, 1010);
    QPushButton* browseStimuli = NewButton(this, 1002, "IDS_BROWSESTIMULI");
    m_stimuliEdit = NewEdit(this, 1003);
    QPushButton* browseResponse = NewButton(this, 1004, "IDS_BROWSERESPONSE");
    m_responseEdit = NewEdit(this, 1005);
    QToolButton* editScript = NewPicture(this, 1033, QStyle::SP_FileIcon, "EDIT", 16);
    QToolButton* openStimuli = NewPicture(this, 1036, QStyle::SP_DirOpenIcon, "DIR", 16);
    QToolButton* openResponse = NewPicture(this, 1037, QStyle::SP_DirOpenIcon, "DIR", 16);
    // The overwriting box is left out of UpdateData's fill, so only clicks change it.
    m_overwriteCheck = new QCheckBox(Language("IDS_CAN_OVERWRITE_RESPONSES"), this);
    m_overwriteCheck->setObjectName(QStringLiteral("c1034"));
    top->addWidget(pick, 0, 0);
    top->addWidget(m_scriptEdit, 0, 1);
    top->addWidget(editScript, 0, 2);
    top->addWidget(browseStimuli, 1, 0);
    top->addWidget(m_stimuliEdit, 1, 1);
    top->addWidget(openStimuli, 1, 2);
    top->addWidget(browseResponse, 2, 0);
    top->addWidget(m_responseEdit, 2, 1);
    top->addWidget(openResponse, 2, 2);
    top->addWidget(m_overwriteCheck, 2, 3);
    auto* scriptButtons = new QVBoxLayout();
    QToolButton* addScript = NewPicture(this, 1019, QStyle::SP_FileDialogNewFolder, "Refresh", 24);
    QToolButton* deleteScript = NewPicture(this, 1020, QStyle::SP_TrashIcon, "delete", 24);
    scriptButtons->addStretch(1);
    scriptButtons->addWidget(addScript);
    scriptButtons->addWidget(deleteScript);
    scriptButtons->addStretch(1);
    top->addLayout(scriptButtons, 3, 0);
    m_scriptList = new QTreeWidget(this);
    m_scriptList->setObjectName(QStringLiteral("c1018"));
    // The script list sits in row 3 and spans columns 1 to 3, under the edits and the overwriting
    // box.
    top->addWidget(m_scriptList, 3, 1, 1, 3);

    connect(browseResponse, &QPushButton::clicked, this, &SConfigView::OnBrowseResponse);
    connect(browseStimuli, &QPushButton::clicked, this, &SConfigView::OnBrowseStimuli);
    connect(pick, &QPushButton::clicked, this, &SConfigView::OnPickScript);
    connect(addScript, &QToolButton::clicked, this, &SConfigView::OnAddScript);
    connect(deleteScript, &QToolButton::clicked, this, &SConfigView::OnDeleteScript);
    // A change of the script selection shows the selected row in the edits; filling, sorting and
    // deleting block this signal.
    connect(m_scriptList, &QTreeWidget::itemSelectionChanged, this, &SConfigView::OnScriptItemChanged);
    connect(editScript, &QToolButton::clicked, this, &SConfigView::OnEditScript);
    connect(openStimuli, &QToolButton::clicked, this, &SConfigView::OnOpenStimuliFolder);
    connect(openResponse, &QToolButton::clicked, this, &SConfigView::OnOpenResponseFolder);
    return experiments;
}

QGroupBox* SConfigView::BuildSubjectGroup() {
    // The subject texts cannot hold ']': it would end their field in the file.
    auto* noBracket = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\]]*")), this);

    auto* subjects = NewGroup(this, 1013, "IDS_SUBJECT");
    auto* bottom = new QGridLayout(subjects);
    m_codeEdit = NewEdit(this, 1009);
    m_groupCombo = new QComboBox(this);
    m_groupCombo->setObjectName(QStringLiteral("c1016"));
    m_groupCombo->setEditable(true);
    // The group list offers 1 to 9; a typed group is kept in alphabetical place among them.
    m_groupCombo->setInsertPolicy(QComboBox::InsertAlphabetically);
    for (int i = 1; i <= 9; ++i) m_groupCombo->addItem(QString::number(i));
    m_firstNameEdit = NewEdit(this, 1007);
    m_lastNameEdit = NewEdit(this, 1006);
    m_infoEdit = NewEdit(this, 1008);
    // Each edit is held to the width its field has in the subject record.
    m_codeEdit->setMaxLength(static_cast<int>(STRUCTSUBJECT::CODE_WIDTH));
    m_groupCombo->lineEdit()->setMaxLength(static_cast<int>(STRUCTSUBJECT::GROUP_WIDTH));
    m_firstNameEdit->setMaxLength(static_cast<int>(STRUCTSUBJECT::FIRST_NAME_WIDTH));
    m_lastNameEdit->setMaxLength(static_cast<int>(STRUCTSUBJECT::LAST_NAME_WIDTH));
    m_infoEdit->setMaxLength(static_cast<int>(STRUCTSUBJECT::INFO_WIDTH));
    // One validator serves all five subject texts, the group's typed text included.
    for (QLineEdit* e : {m_codeEdit, m_groupCombo->lineEdit(), m_firstNameEdit, m_lastNameEdit, m_infoEdit})
        e->setValidator(noBracket);
    auto* subjectFields = new QHBoxLayout();
    subjectFields->addWidget(NewLabel(this, 1014, "IDS_CODESUBJECT"));
    subjectFields->addWidget(m_codeEdit);
    subjectFields->addWidget(NewLabel(this, 1017, "IDS_GROUP"));
    subjectFields->addWidget(m_groupCombo);
    subjectFields->addWidget(NewLabel(this, 1026, "IDS_FIRSTNAME"));
    subjectFields->addWidget(m_firstNameEdit);
    subjectFields->addWidget(NewLabel(this, 1027, "IDS_LASTNAME"));
    subjectFields->addWidget(m_lastNameEdit);
    bottom->addLayout(subjectFields, 0, 0, 1, 2);
    bottom->addWidget(NewLabel(this, 1029, "IDS_INFORMATION"), 1, 0);
    bottom->addWidget(m_infoEdit, 1, 1);
    auto* subjectButtons = new QVBoxLayout();
    QToolButton* addSubject = NewPicture(this, 1022, QStyle::SP_FileDialogNewFolder, "Refresh", 24);
    QToolButton* deleteSubject = NewPicture(this, 1023, QStyle::SP_TrashIcon, "delete", 24);
    subjectButtons->addStretch(1);
    subjectButtons->addWidget(addSubject);
    subjectButtons->addWidget(deleteSubject);
    subjectButtons->addStretch(1);
    bottom->addLayout(subjectButtons, 2, 0);
    m_subjectList = new QTreeWidget(this);
    m_subjectList->setObjectName(QStringLiteral("c1015"));
    bottom->addWidget(m_subjectList, 2, 1);

    connect(deleteSubject, &QToolButton::clicked, this, &SConfigView::OnDeleteSubject);
    connect(addSubject, &QToolButton::clicked, this, &SConfigView::OnAddSubject);
    // A click and a double-click both load the clicked subject into the subject edits.
    connect(m_subjectList, &QTreeWidget::itemClicked, this, [this] { OnSubjectClick(); });
    connect(m_subjectList, &QTreeWidget::itemDoubleClicked, this, [this] { OnSubjectClick(); });
    return subjects;
}

QBoxLayout* SConfigView::BuildStartColumn() {
    auto* response = NewGroup(this, 1028, "IDS_RESPONSE");
    auto* responseLayout = new QVBoxLayout(response);
    m_joystickCheck = new QCheckBox(Language("IDS_JOYSTICK"), this);
    m_joystickCheck->setObjectName(QStringLiteral("c1024"));
    m_keyboardCheck = new QCheckBox(Language("IDS_KEYBOARD"), this);
    m_keyboardCheck->setObjectName(QStringLiteral("c1025"));
    responseLayout->addWidget(m_joystickCheck);
    responseLayout->addWidget(m_keyboardCheck);
    QToolButton* start = NewPicture(this, 1021, QStyle::SP_MediaPlay, "ready", 48);
    auto* column = new QVBoxLayout();
    column->addWidget(response);
    column->addStretch(1);
    column->addWidget(start, 0, Qt::AlignHCenter);

    // Start writes the form to the document and asks it to start the run.
    connect(start, &QToolButton::clicked, this, &SConfigView::OnStart);
    return column;
}

QBoxLayout* SConfigView::BuildFoot() {
    QPushButton* showLog = NewButton(this, 1030, "IDS_SHOW_LAST_LOG");
    // The system's name, shown once when the form is built.
    m_osLabel = new QLabel(ForDisplay(platform::OsVersionText()), this);
    m_osLabel->setObjectName(QStringLiteral("c1001"));
    auto* foot = new QHBoxLayout();
    foot->addWidget(m_osLabel);
    foot->addStretch(1);
    foot->addWidget(showLog);
    foot->addStretch(1);

    connect(showLog, &QPushButton::clicked, this, &SConfigView::OnShowLastLog);
    return foot;
}

// The columns, made once.
void SConfigView::SetUpListColumns() {
    m_subjectList->setColumnCount(5);
    m_subjectList->setHeaderLabels({Language("IDS_CODESUBJECT"), Language("IDS_GROUP"), Language("IDS_FIRSTNAME"),
                                    Language("IDS_LASTNAME"), Language("IDS_INFORMATION")});
    // A column is never narrower than its heading ("Groupe" is wider than a
    // group number).
    const int subjectWidths[] = {96, 30, 80, 80, 250};
    for (int c = 0; c < 5; ++c)
        m_subjectList->setColumnWidth(c, std::max(subjectWidths[c], m_subjectList->header()->sectionSizeHint(c)));
    // The window opens with every column of the subjects in view: a list's
    // own size hint is a fixed small one, which put the information out of
    // sight.
    m_subjectList->setMinimumWidth(m_subjectList->header()->length() + 2 * m_subjectList->frameWidth() +
                                   m_subjectList->verticalScrollBar()->sizeHint().width());
    m_scriptList->setColumnCount(3);
    m_scriptList->setHeaderLabels(
        {Language("IDS_PICKSCRIPT"), Language("IDS_BROWSESTIMULI"), Language("IDS_BROWSERESPONSE")});
    const int scriptWidths[] = {105, 280, 280};
    for (int c = 0; c < 3; ++c)
        m_scriptList->setColumnWidth(c, std::max(scriptWidths[c], m_scriptList->header()->sectionSizeHint(c)));
    // Both lists take several rows at once, and clicking a heading sorts by that column.
    for (QTreeWidget* list : {m_subjectList, m_scriptList}) {
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setUniformRowHeights(true);
        list->header()->setSectionsClickable(true);
        list->header()->setStretchLastSection(false);
        connect(list->header(), &QHeaderView::sectionClicked, this,
                [this, list](int column) { SortRows(list, column); });
    }
}

// ---- Exchange of values -------------------------------------------------------

void SConfigView::SetEditBytes(QLineEdit* edit, const std::string& bytes) {
    // The bytes are stored before the text is set, so the comparison in EditBytes sees the pair
    // that goes together.
    edit->setProperty(kBytesProperty, QByteArray::fromStdString(bytes));
    edit->setText(ForDisplay(bytes));
}

// Text still equal to its decoded bytes gives back those bytes unchanged. Changed paths are
// encoded as file names; other changed text is encoded for the file, as UTF-8 when the open file
// is UTF-8 and as Windows-1252 otherwise.
std::string SConfigView::EditBytes(const QLineEdit* edit, bool isPath) const {
    const std::string given = edit->property(kBytesProperty).toByteArray().toStdString();
    const QString text = edit->text();
    if (text == ForDisplay(given)) return given;
    if (isPath) return QFile::encodeName(text).toStdString();
    return platform::EncodeForFile(text.toStdString(), m_document && m_document->GetDoc().IsFileUtf8());
}

void SConfigView::UpdateData(bool fromControls) {
    if (fromControls) {
        m_scriptPath = EditBytes(m_scriptEdit, true);
        m_dirResponse = EditBytes(m_responseEdit, true);
        m_dirStimuli = EditBytes(m_stimuliEdit, true);
        m_subjectCode = EditBytes(m_codeEdit, false);
        m_subjectInfo = EditBytes(m_infoEdit, false);
        m_firstName = EditBytes(m_firstNameEdit, false);
        m_lastName = EditBytes(m_lastNameEdit, false);
        m_group = EditBytes(m_groupCombo->lineEdit(), false);
        // The check boxes are kept as 1 or 0.
        m_joystick = m_joystickCheck->isChecked() ? 1 : 0;
        m_keyboard = m_keyboardCheck->isChecked() ? 1 : 0;
        m_authoriseResponseOverwriting = m_overwriteCheck->isChecked() ? 1 : 0;
        return;
    }
    // Going the other way, every edit is refilled from the members, so text typed and not first
    // taken with UpdateData(true) is lost.
    SetEditBytes(m_scriptEdit, m_scriptPath);
    SetEditBytes(m_responseEdit, m_dirResponse);
    SetEditBytes(m_stimuliEdit, m_dirStimuli);
    SetEditBytes(m_codeEdit, m_subjectCode);
    SetEditBytes(m_infoEdit, m_subjectInfo);
    SetEditBytes(m_firstNameEdit, m_firstName);
    SetEditBytes(m_lastNameEdit, m_lastName);
    SetEditBytes(m_groupCombo->lineEdit(), m_group);
    m_joystickCheck->setChecked(m_joystick != 0);
    m_keyboardCheck->setChecked(m_keyboard != 0);
    // The overwriting permission changes only by the user's clicks: its box is
    // never reset from a value read before the last click.
}

void SConfigView::OnInitialUpdate() {
    // Only the first call centres the window on its screen and makes the splash.
    if (m_firstInitialUpdate) {
        if (QWidget* main = window()) {
            if (QScreen* screen = main->screen())
                main->move(screen->availableGeometry().center() - main->rect().center());
        }
        m_splash = std::make_unique<SplashORVIKabout>(DOCUMENT_STRING);
        // The splash is shown only when it could be created.
        if (m_splash->Create()) {
            m_splash->show();
            m_splash->update();
        }
        m_firstInitialUpdate = false;
    }
    UpdateViewFromDocument();
    UpdateData(false);
    // The first script, when there is one, fills the three script edits.
    ShowScript(0);
}

void SConfigView::UpdateViewFromDocument() {
    // Fills only the members and the lists; UpdateData(false) then puts the members into the
    // controls.
    SConfigDoc& doc = m_document->GetDoc();
    const RunSettings& run = doc.Run();
    m_scriptPath = doc.GetScriptFile();
    m_dirResponse = run.dirResponse;
    m_dirStimuli = run.dirStimuli;
    m_subjectList->clear();
    for (int i = 0; i < doc.GetSubjectCount(); ++i) {
        STRUCTSUBJECT record;
        doc.GetSubject(&record, i);
        // Subject rows are added in the document's order.
        InsertSubjectItem(record);
    }
    m_subjectCode = run.subjectCode;
    m_group = run.subjectGroup;
    m_firstName = run.firstName;
    m_lastName = run.lastName;
    m_subjectInfo = run.subjectInfo;
    {
        // Filling the list is no choice of the user's.
        const QSignalBlocker blocker(m_scriptList);
        m_scriptList->clear();
        for (int i = 0; i < doc.GetScriptCount(); ++i) {
            STRUCTSCRIPT record;
            doc.GetScript(&record, i);
            InsertScriptItem(record);
        }
    }
    m_joystick = run.joystick;
    m_keyboard = run.keyboard;
    // The overwriting permission stays the user's choice of this session.
}

// The document's lists are cleared and refilled in the rows' current order, so a sort made in the
// form is saved in that order.
void SConfigView::UpdateDocumentFromView() {
    SConfigDoc& doc = m_document->GetDoc();
    UpdateData(true);
    doc.Run() = {.dirStimuli = m_dirStimuli,
                 .dirResponse = m_dirResponse,
                 .subjectCode = m_subjectCode,
                 .subjectGroup = m_group,
                 .firstName = m_firstName,
                 .lastName = m_lastName,
                 .subjectInfo = m_subjectInfo,
                 .joystick = m_joystick,
                 .keyboard = m_keyboard,
                 .authoriseResponseOverwriting = m_authoriseResponseOverwriting};
    doc.ClearSubjects();
    for (int row = 0; row < GetSubjectRowCount(); ++row) {
        const STRUCTSUBJECT record = GetSubjectRow(row);
        doc.AddSubject(&record);
    }
    doc.SetScriptFile(m_scriptPath);
    doc.ClearScripts();
    for (int row = 0; row < GetScriptRowCount(); ++row) {
        const STRUCTSCRIPT record = GetScriptRow(row);
        doc.AddScript(&record);
    }
}

// ---- Rows ------------------------------------------------------------------------

int SConfigView::GetSubjectRowCount() const { return m_subjectList->topLevelItemCount(); }

STRUCTSUBJECT SConfigView::GetSubjectRow(int row) const {
    // A row outside the list gives an empty record.
    auto* item = static_cast<SubjectItem*>(m_subjectList->topLevelItem(row));
    return item ? item->record : STRUCTSUBJECT();
}

int SConfigView::GetScriptRowCount() const { return m_scriptList->topLevelItemCount(); }

STRUCTSCRIPT SConfigView::GetScriptRow(int row) const {
    auto* item = static_cast<ScriptItem*>(m_scriptList->topLevelItem(row));
    return item ? item->record : STRUCTSCRIPT();
}

void SConfigView::InsertSubjectItem(const STRUCTSUBJECT& record) {
    // A subject row is always added at the end.
    m_subjectList->addTopLevelItem(new SubjectItem(record));
}

void SConfigView::InsertScriptItem(const STRUCTSCRIPT& record) {
    // A script row goes in before the first selected row, or at the end when none is selected.
    const int selected = FirstSelectedRow(m_scriptList);
    if (selected >= 0)
        m_scriptList->insertTopLevelItem(selected, new ScriptItem(record));
    else
        m_scriptList->addTopLevelItem(new ScriptItem(record));
}

int SConfigView::FirstSelectedRow(QTreeWidget* list) const {
    // Rows are scanned from the top; -1 when none is selected.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->isSelected()) return row;
    return -1;
}

void SConfigView::SelectOnly(QTreeWidget* list, int row) {
    // A row outside the list leaves the selection as it was.
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item) return;
    list->clearSelection();
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

void SConfigView::SortRows(QTreeWidget* list, int column) {
    std::vector<QTreeWidgetItem*> rows;
    // The rows are taken out and put back; blocking the list keeps this from loading a row into
    // the edits.
    const QSignalBlocker blocker(list);
    while (list->topLevelItemCount() > 0) rows.push_back(list->takeTopLevelItem(0));
    // Ascending at every click; rows with equal keys keep their order.
    std::stable_sort(rows.begin(), rows.end(), [column](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        // Sorting by group, rows "B", "a", "c" come back as "a", "B", "c".
        return CompareNoCase(FieldOf(a, column), FieldOf(b, column)) < 0;
    });
    for (QTreeWidgetItem* row : rows) list->addTopLevelItem(row);
}

// ---- Subjects --------------------------------------------------------------------

void SConfigView::OnSubjectClick() {
    const int row = FirstSelectedRow(m_subjectList);
    // With no selected row the edits stay as they are.
    if (row < 0) return;
    // The edits are read first, so the fields outside the subject keep their typed text when all
    // edits are refilled below.
    UpdateData(true);
    const STRUCTSUBJECT record = GetSubjectRow(row);
    m_subjectCode = record.code;
    m_group = record.group;
    m_firstName = record.firstName;
    m_lastName = record.lastName;
    m_subjectInfo = record.info;
    UpdateData(false);
}

void SConfigView::OnAddSubject() {
    UpdateData(true);
    STRUCTSUBJECT record;
    // The subject fields, as typed, make the new row; a duplicate of an existing row is added too.
    record.Set(m_subjectCode, m_group, m_firstName, m_lastName, m_subjectInfo);
    InsertSubjectItem(record);
    m_document->SetModifiedFlag(true);
}

void SConfigView::OnDeleteSubject() {
    // Only the first selected row is deleted, even when several are selected.
    const int row = FirstSelectedRow(m_subjectList);
    if (row < 0) return;
    delete m_subjectList->takeTopLevelItem(row);
    m_document->SetModifiedFlag(true);
}

// ---- Scripts ---------------------------------------------------------------------

void SConfigView::OnScriptItemChanged() {
    const int row = FirstSelectedRow(m_scriptList);
    if (row >= 0) ShowScript(row);
}

void SConfigView::ShowScript(int index) {
    // An index outside the list leaves the edits as they are.
    if (index < 0 || index >= GetScriptRowCount()) return;
    const STRUCTSCRIPT record = GetScriptRow(index);
    // A path without a drive gets the program's: on this system no path has
    // one, and the bytes are taken as they stand.
    const std::string drive = LibPath(PackageConfig().GetProgramDirectory().c_str()).GetDrive();
    // A path with its own drive is kept; a path without one takes the program's drive when that
    // drive is not empty.
    auto withDrive = [&drive](const std::string& path) {
        if (drive.empty()) return path;
        LibPath split(path.c_str());
        if (!split.GetDrive().empty()) return path;
        split.SetDrive(drive.c_str());
        return split.GetFullPath();
    };
    m_scriptPath = withDrive(record.path);
    m_dirStimuli = withDrive(record.dirStimuli);
    m_dirResponse = withDrive(record.dirResponse);
    SetEditBytes(m_scriptEdit, m_scriptPath);
    SetEditBytes(m_stimuliEdit, m_dirStimuli);
    SetEditBytes(m_responseEdit, m_dirResponse);
}

void SConfigView::OnAddScript() {
    UpdateData(true);
    // Nothing is added while the script path is empty.
    if (m_scriptPath.empty()) return;
    STRUCTSCRIPT record;
    // The row's name is the script file's title taken from its path.
    record.name = LibPath(m_scriptPath.c_str()).GetFileTitle();
    record.path = m_scriptPath;
    record.dirStimuli = m_dirStimuli;
    record.dirResponse = m_dirResponse;
    InsertScriptItem(record);
    m_document->SetModifiedFlag(true);
}

void SConfigView::OnDeleteScript() {
    const int row = FirstSelectedRow(m_scriptList);
    if (row < 0) return;
    {
        // Blocked so that the deletion does not load another row into the edits.
        const QSignalBlocker blocker(m_scriptList);
        delete m_scriptList->takeTopLevelItem(row);
    }
    m_document->SetModifiedFlag(true);
}

void SConfigView::OnPickScript() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.folder = LibPath(m_scriptPath.c_str()).GetDirectory();
    // The chooser opens in the current script's folder, or in the document's folder when the
    // script path has none.
    if (request.folder.empty() && m_document) request.folder = m_document->GetFolder();
    request.fileName = "*.spt";
    // The label names the suite in the word order of its language.
    request.filter = platform::DecodeForDisplay(Text("IDS_FILESCRIPT")) + " (*.spt)";
    request.parent = window();
    std::vector<std::string> paths;
    // A cancelled choice or no file leaves the path as it was.
    if (!GetFileChooser().Choose(request, paths) || paths.empty()) return;
    m_scriptPath = paths.front();
    UpdateData(false);
}

void SConfigView::OnBrowseStimuli() {
    DirBrowseDlg dlg;
    const std::string folder = dlg.BrowseForFolder("", m_document ? m_document->GetFolder() : std::string());
    // An empty answer keeps the previous folder; the edits are refilled from the members either
    // way.
    if (!folder.empty()) m_dirStimuli = folder;
    UpdateData(false);
}

void SConfigView::OnBrowseResponse() {
    DirBrowseDlg dlg;
    const std::string folder = dlg.BrowseForFolder("", m_document ? m_document->GetFolder() : std::string());
    if (!folder.empty()) m_dirResponse = folder;
    UpdateData(false);
}

void SConfigView::OnEditScript() {
    UpdateData(true);
    // The script is handed to the viewer only when it can be read; a failed hand-over gives the
    // same message as an unreadable file.
    const bool readable = !m_scriptPath.empty() && ::access(m_scriptPath.c_str(), R_OK) == 0;
    if (readable && platform::ShowTextFile(m_scriptPath)) return;
    platform::GetPrompt().Show(SConfigDoc::CAPTION,
                               platform::DecodeForDisplay(Text("IDS_CANNOT_EDIT_SCRIPT_FILE")) + " : " +
                                   platform::DecodeForDisplay(m_scriptPath),
                               platform::PromptButtons::Ok, platform::PromptIcon::Error);
}

void SConfigView::OpenFolder(const std::string& folder, const char* messageKey) {
    // Only an existing folder is handed to the desktop: anything else could
    // open a file or start a program.
    int error = 0;
    if (IsFolder(folder, &error) && platform::OpenWithShell(folder)) return;
    // When the path was a folder but the desktop failed, the code is errno, or EIO when errno is
    // 0.
    if (error == 0) error = errno != 0 ? errno : EIO;
    platform::GetPrompt().Show(SConfigDoc::CAPTION,
                               platform::DecodeForDisplay(Text(messageKey)) + ": " +
                                   platform::DecodeForDisplay(folder) + ".\n Erreur n\xC2\xB0:" + std::to_string(error),
                               platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

void SConfigView::OnOpenStimuliFolder() {
    UpdateData(true);
    OpenFolder(m_dirStimuli, "IDS_NONAVAILABLE_DIRSTIMULI");
}

void SConfigView::OnOpenResponseFolder() {
    UpdateData(true);
    OpenFolder(m_dirResponse, "IDS_NONAVAILABLE_DIRRESPONSE");
}

// ---- Other commands --------------------------------------------------------------

void SConfigView::OnStart() {
    // The document takes the whole form before it is asked to start.
    UpdateDocumentFromView();
    if (m_document->GetDoc().StartExperiment()) {
        // Only a started run minimizes the window and emits experimentStarted.
        if (QWidget* main = window()) main->showMinimized();
        emit experimentStarted();
    }
}

void SConfigView::OnShowLastLog() {
    LogExperiment log;
    // Opens the log under its fixed name and shows it.
    log.Create("ZandrelExperiment.log", false);
    log.ShowLog();
}

void SConfigView::OnHelp() { PackageConfig().OpenHelp(PackageConfig::HELP_SQUILCONFIG); }

// ---- Find and replace in the script list -------------------------------------------

void SConfigView::OnEditFind() { OpenFindReplace(Kind::Find); }

void SConfigView::OnEditReplace() { OpenFindReplace(Kind::Replace); }

void SConfigView::OpenFindReplace(Kind kind) {
    const bool withReplace = kind == Kind::Replace;
    if (m_findDialog) {
        // One box at a time: the open one serves when it has the asked form.
        if (m_findDialog->IsReplaceForm() == withReplace) {
            m_findDialog->raise();
            m_findDialog->activateWindow();
            return;
        }
        FindReplaceDlg* old = m_findDialog;
        m_findDialog = nullptr;
        // The old box is disconnected before it goes, so its closing cannot clear the pointer to
        // the new one.
        old->disconnect(this);
        old->deleteLater();
    }
    // The new box starts with the texts of the last search.
    auto* dialog = new FindReplaceDlg(withReplace, ForDisplay(m_findText), ForDisplay(m_replaceText), this);
    // The flag makes the box a window of its own while it stays owned by the form.
    dialog->setWindowFlag(Qt::Window);
    m_findDialog = dialog;
    connect(dialog, &FindReplaceDlg::command, this, &SConfigView::OnFindReplace);
    connect(dialog, &FindReplaceDlg::closing, this, [this, dialog] {
        // Only the current box clears the pointer; on closing, the list's current row is also
        // cleared.
        if (m_findDialog == dialog) {
            m_scriptList->setCurrentItem(nullptr);
            m_findDialog = nullptr;
        }
    });
    // The search starts after the first selected row, or at the top (-1) when none is selected.
    m_findIndex = FirstSelectedRow(m_scriptList);
    dialog->show();
}

void SConfigView::OnFindReplace(int command) {
    if (!m_findDialog) return;
    m_findText = m_findDialog->GetFindString().toStdString();
    m_replaceText = m_findDialog->GetReplaceString().toStdString();
    bool found = false;
    switch (command) {
        case FindReplaceDlg::FIND_NEXT:
            found = FindReplaceInScripts(m_findText, std::string(), true);
            break;
        case FindReplaceDlg::REPLACE:
            // One step back, so the replace begins on the row Find Next last found: after a find
            // on row 3 the index is 3, and Replace searches from row 3 again.
            --m_findIndex;
            found = FindReplaceInScripts(m_findText, m_replaceText, true);
            break;
        case FindReplaceDlg::REPLACE_ALL:
            --m_findIndex;
            found = FindReplaceInScripts(m_findText, m_replaceText, false);
            break;
        default:
            return;
    }
    if (!found) {
        const int answer = platform::GetPrompt().Show(
            SConfigDoc::CAPTION, platform::DecodeForDisplay(Text("IDS_RESTART_AT_TOP_IN_FIND_REPLACE")),
            platform::PromptButtons::YesNo, platform::PromptIcon::None);
        // Yes sets the index to -1, so the next search starts at row 0; No leaves it at the last
        // row found.
        if (answer == platform::IDYES) m_findIndex = -1;
    }
}

bool SConfigView::ReplaceInField(std::string& field, const std::string& find, const std::string& replacement) {
    // An empty search text never matches.
    if (find.empty()) return false;
    // An empty replacement only tests for a match, so Replace with an empty replacement finds
    // without changing the field.
    if (replacement.empty()) return field.find(find) != std::string::npos;
    std::string result;
    bool replaced = false;
    size_t pos = 0;
    // Hits are found left to right and do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t hit; (hit = field.find(find, pos)) != std::string::npos; pos = hit + find.size()) {
        result.append(field, pos, hit - pos);
        result += replacement;
        replaced = true;
    }
    if (!replaced) return false;
    result.append(field, pos, std::string::npos);
    field = std::move(result);
    return true;
}

bool SConfigView::FindReplaceInScripts(const std::string& find, const std::string& replacement, bool stopAtFirst) {
    // Replace steps the index back, so -1 can become -2; it is held at -1, the top of the list.
    if (m_findIndex < -1) m_findIndex = -1;
    bool any = false;
    for (int row = m_findIndex + 1; row < GetScriptRowCount(); ++row) {
        auto* item = static_cast<ScriptItem*>(m_scriptList->topLevelItem(row));
        STRUCTSCRIPT& record = item->record;
        bool matched = ReplaceInField(record.name, find, replacement);
        // Each field is searched before the || is evaluated, so a replace changes every field of
        // the row, not just the first that matches.
        matched = ReplaceInField(record.path, find, replacement) || matched;
        matched = ReplaceInField(record.dirStimuli, find, replacement) || matched;
        matched = ReplaceInField(record.dirResponse, find, replacement) || matched;
        if (!matched) continue;
        any = true;
        // A replacement changed the record: the file no longer holds the rows.
        if (!replacement.empty()) m_document->SetModifiedFlag(true);
        // The row found is selected and brought into view, so that the edits
        // and the selection show the same script.
        {
            const QSignalBlocker blocker(m_scriptList);
            SelectOnly(m_scriptList, row);
        }
        m_scriptPath = record.path;
        m_dirStimuli = record.dirStimuli;
        m_dirResponse = record.dirResponse;
        SetEditBytes(m_scriptEdit, m_scriptPath);
        SetEditBytes(m_stimuliEdit, m_dirStimuli);
        SetEditBytes(m_responseEdit, m_dirResponse);
        // The rows read their records at paint time, so a repaint shows the changed texts.
        m_scriptList->viewport()->update();
        m_findIndex = row;
        // Find and Replace stop at the first matching row; Replace All goes on to the end, leaving
        // the index at the last row that matched.
        if (stopAtFirst) break;
    }
    const int selected = FirstSelectedRow(m_scriptList);
    // The edits end showing the selected row as ShowScript gives it, with the program's drive
    // added where a path has none.
    if (selected >= 0) ShowScript(selected);
    return any;
}
