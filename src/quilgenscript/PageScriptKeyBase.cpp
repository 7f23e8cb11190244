/*
 * A settings-wizard page for one script key: the pause, the correct column or the response format,
 * chosen by the page title. The constructor builds the widgets. OnInitDialog shows the ones the
 * setting table's display flags ask for and loads the key's current value. For the response
 * format, m_entries runs row for row alongside m_responseList, and m_choices alongside
 * m_choiceList. Each entry carries a serial, and m_editEntry holds the serial of the entry whose
 * free text is open in the edit field (0 when none is open). WriteKey stores the page's values
 * into the settings and returns false after showing a message when the input is refused.
 */
#include "PageScriptKeyBase.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "GridCtrl.h"
#include "TrialDataGrid.h"
#include "Numbers.h"
#include "ScriptBase.h"

namespace {

// Object names are "c" plus the control number, so Name(5) gives "c5".
QString Name(int id) { return QStringLiteral("c%1").arg(id); }

bool StartsWithNoCase(const QString& text, const QString& start) { return text.startsWith(start, Qt::CaseInsensitive); }

// A column reference of a key: "#" and the column's name or number. Built by
// appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string.
std::string ColumnRef(const std::string& column) { return std::string("#").append(column); }
// A column number gives a numeric reference, so ColumnRef(3) gives "#3".
std::string ColumnRef(int number) { return ColumnRef(std::to_string(number)); }

}  // namespace

// The captions and messages are read once, here, through Text, and later code uses these copies.
PageScriptKeyBase::PageScriptKeyBase(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber)
    : SettingPage(script, pageCount, pageIndex, keyId, groupNumber, IDD, IDC_TITLE) {
    m_addCaption = Text("IDS_BUTTONADD");
    m_insertCaption = Text("IDS_BUTTONINSERT");
    m_deleteCaption = Text("IDS_BUTTONDELETE");
    m_textEntryCaption = Text("IDS_LISTRESPONSETEXT");
    m_columnEntryCaption = Text("IDS_LISTRESPONSENUMCOLUMN");
    m_columnCaption = Text("IDS_GRIDNAMECOLUMN");
    m_msg18 = Text("IDS_MSG18");
    m_msg19 = Text("IDS_MSG19");
    m_msg20 = Text("IDS_MSG20");
    m_msg16 = Text("IDS_MSG16");
    m_msg24 = Text("IDS_MSG24");
    m_msg25 = Text("IDS_MSG25");
    m_msg9 = Text("IDS_MSG9");

    m_label = new QLabel(Show(Text("IDS_RESPONSETEXT")), this);
    m_label->setObjectName(Name(IDC_LABEL));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(Name(IDC_EDIT));
    // The filter lets eventFilter store the typed free text when the field loses focus.
    m_edit->installEventFilter(this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(Name(IDC_COMBO));
    // The combo is editable so that any column reference can be typed. NoInsert keeps typed text
    // out of the item list, and with no completer a typed prefix is not expanded to an item.
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setCompleter(nullptr);
    m_responseList = new QListWidget(this);
    m_responseList->setObjectName(Name(IDC_RESPONSE_LIST));
    m_choiceList = new QListWidget(this);
    m_choiceList->setObjectName(Name(IDC_CHOICE_LIST));
    m_add = new QPushButton(Show(m_addCaption), this);
    m_add->setObjectName(Name(IDC_ADD));
    m_insert = new QPushButton(Show(m_insertCaption), this);
    m_insert->setObjectName(Name(IDC_INSERT));
    m_delete = new QPushButton(Show(m_deleteCaption), this);
    m_delete->setObjectName(Name(IDC_DELETE));
    // These buttons never become the dialog's default button when they have the focus.
    for (QPushButton* b : {m_add, m_insert, m_delete}) b->setAutoDefault(false);
    m_staticAdd = new QLabel(QStringLiteral("<<"), this);
    m_staticAdd->setObjectName(Name(IDC_STATIC_ADD));
    m_staticInsert = new QLabel(QStringLiteral("<<"), this);
    m_staticInsert->setObjectName(Name(IDC_STATIC_INSERT));
    m_staticDelete = new QLabel(QStringLiteral(">>"), this);
    m_staticDelete->setObjectName(Name(IDC_STATIC_DELETE));
    // Plain text stops the arrow labels from being read as rich text.
    for (QLabel* l : {m_staticAdd, m_staticInsert, m_staticDelete}) l->setTextFormat(Qt::PlainText);
    m_grid = new GridCtrl(this);
    m_grid->setObjectName(Name(IDC_GRID));

    // The input field sits on top, the two lists below it with the button column between them, and
    // the grid at the bottom with twice the stretch of the lists.
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(m_label);
    fieldRow->addWidget(m_edit, 1);
    fieldRow->addWidget(m_combo, 1);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_staticAdd, 0, 0);
    buttons->addWidget(m_add, 0, 1);
    buttons->addWidget(m_staticInsert, 1, 0);
    buttons->addWidget(m_insert, 1, 1);
    buttons->addWidget(m_delete, 2, 1);
    buttons->addWidget(m_staticDelete, 2, 2);
    // The empty stretch row pushes the buttons to the top of their column.
    buttons->setRowStretch(3, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_responseList, 1);
    lists->addLayout(buttons);
    lists->addWidget(m_choiceList, 1);
    Body()->addLayout(fieldRow);
    Body()->addLayout(lists, 1);
    Body()->addWidget(m_grid, 2);

    connect(m_add, &QPushButton::clicked, this, &PageScriptKeyBase::OnButtonAdd);
    connect(m_insert, &QPushButton::clicked, this, &PageScriptKeyBase::OnButtonInsert);
    connect(m_delete, &QPushButton::clicked, this, &PageScriptKeyBase::OnButtonDelete);
    connect(m_responseList, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkResponseList(); });
    // Moving the selection stores the text typed so far before another entry can be opened.
    connect(m_responseList, &QListWidget::currentRowChanged, this, [this] { OnResponseSelectionChanged(); });
    connect(m_grid, &GridCtrl::cellSelected, this, &PageScriptKeyBase::OnGridCellSelected);
}

PageScriptKeyBase::~PageScriptKeyBase() = default;

// The position returned for the three title keys chooses the key: 0 is Pause, 1 is Correct, 2 is
// ResponseFormat, and any other result is None.
PageScriptKeyBase::Key PageScriptKeyBase::GetKey() const {
    switch (FindKeyByTitle({"IDS_RADIOPAUSE", "IDS_RADIOCORRECT", "IDS_RADIOFILERESPONSE"})) {
        case 0:
            return Key::Pause;
        case 1:
            return Key::Correct;
        case 2:
            return Key::ResponseFormat;
        default:
            return Key::None;
    }
}

// Builds a column's caption label, such as the caption followed by "3" for column 3.
std::string PageScriptKeyBase::ColumnLabel(int n) const { return m_columnCaption + std::to_string(n); }

// The label shows when flag 0 or flag 1 is nonzero, but the edit field, the combo and the grid
// each show only when their flag equals exactly 1. The list controls show whenever flag 2 is
// nonzero.
void PageScriptKeyBase::OnInitDialog() {
    const int id = GetKeyId();
    const bool flag0 = m_table.GetShowFlag0(id) != 0;
    const bool flag1 = m_table.GetShowFlag1(id) != 0;
    const bool flag2 = m_table.GetShowFlag2(id) != 0;
    const bool flag3 = m_table.GetShowFlag3(id) != 0;
    m_label->setVisible(flag0 || flag1);
    m_edit->setVisible(m_table.GetShowFlag0(id) == 1);
    m_combo->setVisible(m_table.GetShowFlag1(id) == 1);
    m_grid->setVisible(m_table.GetShowFlag3(id) == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_responseList, m_choiceList, m_add, m_insert, m_delete,
                                                      m_staticAdd, m_staticInsert, m_staticDelete})
        w->setVisible(flag2);
    (void)flag3;

    // The column count and field names are read once, here, and every later match against columns
    // uses them. They must be read before LoadResponseList.
    m_columnCount = Script()->GetTrialDataColumnCount();
    m_fieldNames.clear();
    for (int c = 0; c < m_columnCount; ++c) m_fieldNames.push_back(Script()->GetTrialDataFieldName(c));

    switch (GetKey()) {
        case Key::Pause: {
            const int p = Settings().GetPause();
            // A pause of 0 or less is shown as 200.
            m_edit->setText(p > 0 ? QString::number(p) : QStringLiteral("200"));
            m_label->setText(Show(Text("IDS_DELAY")));
            break;
        }
        case Key::Correct:
            m_label->setText(Show(Text("IDS_COLUMN")));
            // One item per column, "#" followed by its field name.
            for (const std::string& name : m_fieldNames) m_combo->addItem(Show(ColumnRef(name)));
            SetComboText(Settings().GetCorrect());
            break;
        default:
            break;
    }
    LoadResponseList();
    FillChoiceList();
    FillGrid();
}

// For example, with the items "#Answer" and "#Time", the text "#ans" selects "#Answer", while "#x"
// leaves no item selected and "#x" in the field. An empty text clears both.
void PageScriptKeyBase::SetComboText(const std::string& bytes) {
    // A text selects the first item that begins with it, in any case; else it
    // stands in the combo's field as it is.
    const QString text = Show(bytes);
    if (!text.isEmpty()) {
        for (int i = 0; i < m_combo->count(); ++i) {
            if (StartsWithNoCase(m_combo->itemText(i), text)) {
                m_combo->setCurrentIndex(i);
                return;
            }
        }
    }
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
}

void PageScriptKeyBase::LoadResponseList() {
    m_entries.clear();
    m_responseList->clear();
    // Without trial-data rows nothing is loaded, so m_entries stays empty.
    if (Script()->GetTrialDataRowCount() <= 0) return;
    const int id = GetKeyId();
    const ScriptSectionSettings& settings = Settings();
    for (int i = 0; i < settings.GetResponseFormatFieldCount(); ++i) {
        std::string f = settings.GetResponseFormatField(i);
        // A stored "$ERROR" is read as "$RESP_STATUS", so it is later written under that name.
        if (f == "$ERROR") f = "$RESP_STATUS";
        Entry entry;
        entry.serial = m_nextSerial++;
        entry.freeText = f;
        // "#" plus a column's name, caption label or 1-based number becomes a Column entry with
        // that reference. With two columns named "A" and "B", "#B" gives reference "B" and "#2"
        // gives "2", while "#7" keeps its text as free text.
        if (!f.empty() && f[0] == '#') {
            const std::string r = f.substr(1);
            bool recognised = false;
            for (int c = 0; c < m_columnCount && !recognised; ++c)
                recognised = r == m_fieldNames[static_cast<std::size_t>(c)] || r == ColumnLabel(c + 1) ||
                             r == std::to_string(c + 1);
            if (recognised) {
                entry.kind = Entry::Kind::Column;
                entry.reference = r;
                entry.freeText.clear();
            }
        } else {
            // Any other field matches the first table row of this key whose name is non-empty and
            // equal to it. A field matching no row keeps its text as free text.
            for (int row = 0; row < MAX_SETTING_KEY_ROWS; ++row) {
                const char* name = m_table.GetRowName(id, row);
                if (name && *name && f == name) {
                    entry.kind = Entry::Kind::Variable;
                    entry.row = row;
                    entry.freeText.clear();
                    break;
                }
            }
        }
        m_entries.push_back(entry);
        AppendEntry(m_responseList, entry);
    }
}

// The choices are built in this order: one default entry for free text, then one Column entry per
// column (named by its field name, or by its caption label when the name is empty), then one
// Variable entry per table row with a label. A choice's index equals its row in m_choiceList,
// which Add and Insert rely on.
void PageScriptKeyBase::FillChoiceList() {
    m_choices.clear();
    m_choiceList->clear();
    Entry text;
    m_choices.push_back(text);
    for (int c = 0; c < m_columnCount; ++c) {
        Entry column;
        column.kind = Entry::Kind::Column;
        const std::string& name = m_fieldNames[static_cast<std::size_t>(c)];
        column.reference = name.empty() ? ColumnLabel(c + 1) : name;
        m_choices.push_back(column);
    }
    const int id = GetKeyId();
    for (int row = 0; row < MAX_SETTING_KEY_ROWS; ++row) {
        const char* label = m_table.GetRowLabel(id, row);
        if (!label || !*label) continue;
        Entry variable;
        variable.kind = Entry::Kind::Variable;
        variable.row = row;
        m_choices.push_back(variable);
    }
    for (const Entry& choice : m_choices) AppendEntry(m_choiceList, choice);
}

void PageScriptKeyBase::FillGrid() { FillTrialDataGrid(*m_grid, *Script()); }

// A Column entry shows the column caption followed by the reference in quotes. A Variable entry
// shows its row label, read as a text key through Text.
std::string PageScriptKeyBase::DisplayText(const Entry& entry) const {
    switch (entry.kind) {
        case Entry::Kind::Text:
            return m_textEntryCaption;
        case Entry::Kind::Column:
            return m_columnEntryCaption + " '" + entry.reference + "'";
        case Entry::Kind::Variable: {
            const char* label = m_table.GetRowLabel(GetKeyId(), entry.row);
            return label ? Text(label) : std::string();
        }
    }
    return {};
}

// A negative position appends the item; any other position inserts it there.
void PageScriptKeyBase::AppendEntry(QListWidget* list, const Entry& entry, int position) {
    auto* item = new QListWidgetItem(Show(DisplayText(entry)));
    if (position < 0)
        list->addItem(item);
    else
        list->insertItem(position, item);
}

// Entries are found by serial because their row indexes shift whenever an entry is inserted or
// deleted.
int PageScriptKeyBase::FindEntry(int serial) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].serial == serial) return static_cast<int>(i);
    return -1;
}

// Writes the edit field back into the open entry. It does nothing when no entry is open or when
// the open entry has since been removed.
void PageScriptKeyBase::StoreFreeText() {
    const int i = m_editEntry ? FindEntry(m_editEntry) : -1;
    if (i < 0) return;
    m_entries[static_cast<std::size_t>(i)].freeText = Bytes(m_edit->text());
}

// Stores the pending typed text first so that the returned copy includes it.
std::vector<PageScriptKeyBase::Entry> PageScriptKeyBase::GetResponseEntries() {
    StoreFreeText();
    return m_entries;
}

// Adding needs a selected choice. The copy gets a new serial, so two entries taken from the same
// choice remain distinct.
void PageScriptKeyBase::OnButtonAdd() {
    const int choice = m_choiceList->currentRow();
    if (choice < 0 || m_choiceList->selectedItems().isEmpty()) {
        Message(m_msg18);
        return;
    }
    Entry entry = m_choices[static_cast<std::size_t>(choice)];
    entry.serial = m_nextSerial++;
    m_entries.push_back(entry);
    AppendEntry(m_responseList, entry);
}

// Inserting puts the new entry before the selected response and needs a selection in both lists.
// m_entries and the list are changed at the same index so they stay parallel.
void PageScriptKeyBase::OnButtonInsert() {
    const int choice = m_choiceList->currentRow();
    const int at = m_responseList->currentRow();
    if (choice < 0 || m_choiceList->selectedItems().isEmpty() || at < 0 || m_responseList->selectedItems().isEmpty()) {
        Message(m_msg20);
        return;
    }
    Entry entry = m_choices[static_cast<std::size_t>(choice)];
    entry.serial = m_nextSerial++;
    m_entries.insert(m_entries.begin() + at, entry);
    AppendEntry(m_responseList, entry, at);
}

// Typed text is stored before the removal. If the removed entry is the open one, m_editEntry is
// cleared so later stores do not look for it. The editor that belongs to the removed entry's kind
// is hidden.
void PageScriptKeyBase::OnButtonDelete() {
    const int at = m_responseList->currentRow();
    if (at < 0 || m_responseList->selectedItems().isEmpty()) {
        Message(m_msg19);
        return;
    }
    StoreFreeText();
    const Entry removed = m_entries[static_cast<std::size_t>(at)];
    if (removed.serial == m_editEntry) m_editEntry = 0;
    m_entries.erase(m_entries.begin() + at);
    delete m_responseList->takeItem(at);
    if (removed.kind == Entry::Kind::Text) {
        m_label->hide();
        m_edit->hide();
    } else if (removed.kind == Entry::Kind::Column) {
        m_grid->hide();
    }
}

// Text is stored before m_editEntry changes so it goes to the entry that was open. Then the editor
// for the clicked entry's kind is shown: the text field for free text, the grid for a column, and
// nothing for a variable.
void PageScriptKeyBase::OnDblclkResponseList() {
    const int at = m_responseList->currentRow();
    if (at < 0) return;
    StoreFreeText();
    const Entry& entry = m_entries[static_cast<std::size_t>(at)];
    switch (entry.kind) {
        case Entry::Kind::Text:
            m_grid->hide();
            m_label->show();
            m_edit->show();
            m_editEntry = entry.serial;
            m_edit->setText(Show(entry.freeText));
            m_edit->setFocus();
            break;
        case Entry::Kind::Column:
            m_grid->show();
            m_label->hide();
            m_edit->hide();
            m_editEntry = 0;
            m_grid->setFocus();
            break;
        case Entry::Kind::Variable:
            m_grid->hide();
            m_label->hide();
            m_edit->hide();
            m_editEntry = 0;
            break;
    }
}

void PageScriptKeyBase::OnKillfocusResponseText() { StoreFreeText(); }

void PageScriptKeyBase::OnResponseSelectionChanged() {
    // What was typed belongs to the entry it was opened for, wherever the
    // selection goes.
    StoreFreeText();
}

// Losing focus in the edit field stores its text, and the event still passes on to the base class.
bool PageScriptKeyBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut) OnKillfocusResponseText();
    return SettingPage::eventFilter(watched, event);
}

// Choosing a grid cell puts that column's reference into the combo: "#name", or "#n" when the
// column has no name. The row is ignored, and so is a column outside the known range.
void PageScriptKeyBase::OnGridCellSelected(int row, int column) {
    (void)row;
    if (column < 0 || column >= m_columnCount) return;
    const std::string& name = m_fieldNames[static_cast<std::size_t>(column)];
    SetComboText(name.empty() ? ColumnRef(column + 1) : ColumnRef(name));
}

// Returns false only from WriteCorrect or WriteResponseFormat, after they have shown a message.
bool PageScriptKeyBase::WriteKey(ScriptSectionSettings& settings) {
    switch (GetKey()) {
        case Key::Pause:
            // Not validated: a text that is no number is a pause of 0.
            settings.SetPause(platform::AtoI(Bytes(m_edit->text()).c_str()));
            return true;
        case Key::Correct:
            return WriteCorrect(settings);
        case Key::ResponseFormat:
            return WriteResponseFormat(settings);
        case Key::None:
            return true;
    }
    return true;
}

// Two forms are kept as typed: "#" plus a non-empty field name, and "#n" for a column number n.
// "#" plus a caption label is stored as "#n". The first matching column wins. A text that matches
// none brings a message ending with the column count, as in "... 5.".
bool PageScriptKeyBase::WriteCorrect(ScriptSectionSettings& settings) {
    const std::string c = Bytes(m_combo->currentText());
    if (c.empty()) {
        Message(m_msg16);
        return false;
    }
    std::string value;
    for (int n = 1; n <= m_columnCount && value.empty(); ++n) {
        const std::string& name = m_fieldNames[static_cast<std::size_t>(n - 1)];
        if ((!name.empty() && c == ColumnRef(name)) || c == ColumnRef(n))
            value = c;
        else if (c == ColumnRef(ColumnLabel(n)))
            value = ColumnRef(n);
    }
    if (value.empty()) {
        Message(m_msg24 + " " + m_msg25 + " " + std::to_string(m_columnCount) + ".");
        return false;
    }
    settings.SetCorrect(value.c_str());
    return true;
}

// Free-text entries are written only when non-empty, and Variable entries as their row name. A
// Column reference is looked up across all columns as a caption label, then as a field name, then
// as a plain number. A label match is written as "#n", a name as "#name" and a number as "#n", and
// a reference that matches nothing is dropped.
bool PageScriptKeyBase::WriteResponseFormat(ScriptSectionSettings& settings) {
    StoreFreeText();
    if (m_entries.empty()) {
        Message(m_msg9);
        return false;
    }
    std::vector<std::string> fields;
    for (const Entry& entry : m_entries) {
        switch (entry.kind) {
            case Entry::Kind::Text:
                if (!entry.freeText.empty()) fields.push_back(entry.freeText);
                break;
            case Entry::Kind::Variable: {
                const char* name = m_table.GetRowName(GetKeyId(), entry.row);
                if (name && *name) fields.push_back(name);
                break;
            }
            case Entry::Kind::Column: {
                const std::string& r = entry.reference;
                std::string field;
                for (int n = 1; n <= m_columnCount && field.empty(); ++n)
                    if (r == ColumnLabel(n)) field = ColumnRef(n);
                for (int n = 1; n <= m_columnCount && field.empty(); ++n)
                    if (r == m_fieldNames[static_cast<std::size_t>(n - 1)] && !r.empty()) field = ColumnRef(r);
                for (int n = 1; n <= m_columnCount && field.empty(); ++n)
                    if (r == std::to_string(n)) field = ColumnRef(n);
                if (!field.empty()) fields.push_back(field);
                break;
            }
        }
    }
    settings.SetResponseFormatFields(fields);
    return true;
}
