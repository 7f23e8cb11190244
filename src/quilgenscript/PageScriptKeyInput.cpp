/*
 * Builds the input page: a text field whose ">>" adds its text as a choice, "X" removing the
 * selected entry, and a keys button that edits the selected entry's keys in DlgKeyChoice. The
 * entries live in m_categories, loaded from the settings in OnInitDialog. The list widget only
 * mirrors them: after each change ShowList rebuilds it and selects the row that m_categories
 * returns. WriteKey hands the entries to m_categories, which either writes them or reports a
 * refusal that is shown.
 */
#include "PageScriptKeyInput.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "DlgKeyChoice.h"

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

}  // namespace

PageScriptKeyInput::PageScriptKeyInput(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber)
    : SettingPage(script, pageCount, pageIndex, keyId, groupNumber, IDD, IDC_TITLE) {
    auto* label = new QLabel(Show(Text("IDS_DEFCHOICE")), this);
    label->setObjectName(Name(IDC_CHOICE_LABEL));
    m_choice = new QLineEdit(this);
    m_choice->setObjectName(Name(IDC_CHOICE));
    m_add = new QPushButton(QStringLiteral(">>"), this);
    m_add->setObjectName(Name(IDC_ADD));
    m_delete = new QPushButton(QStringLiteral("X"), this);
    m_delete->setObjectName(Name(IDC_DELETE));
    m_list = new QListWidget(this);
    m_list->setObjectName(Name(IDC_LIST));
    m_keys = new QPushButton(Show(Text("IDS_BUTTONDEFKEY")), this);
    m_keys->setObjectName(Name(IDC_KEYS));
    for (QPushButton* button : {m_add, m_delete, m_keys}) button->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_choice, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, 2, 1);
    grid->addWidget(m_list, 1, 2, 2, 1);
    grid->addWidget(m_keys, 1, 3);
    grid->setColumnStretch(2, 1);
    Body()->addLayout(grid, 1);

    connect(m_add, &QPushButton::clicked, this, &PageScriptKeyInput::OnButtonAddChoice);
    connect(m_delete, &QPushButton::clicked, this, &PageScriptKeyInput::OnButtonDeleteChoice);
    connect(m_keys, &QPushButton::clicked, this, &PageScriptKeyInput::OnButtonKeys);
}

PageScriptKeyInput::~PageScriptKeyInput() = default;

void PageScriptKeyInput::OnInitDialog() {
    m_categories.Load(Settings());
    ShowList(-1);
}

// Rebuilding drops the old selection; a negative row leaves no entry selected.
void PageScriptKeyInput::ShowList(int selected) {
    m_list->clear();
    for (const std::string& entry : m_categories.Entries()) m_list->addItem(Show(entry));
    if (selected >= 0) m_list->setCurrentRow(selected);
}

void PageScriptKeyInput::OnButtonAddChoice() { ShowList(m_categories.AddChoice(Bytes(m_choice->text()))); }

// Needs an entry that is both current and selected, since a current item can remain after its
// selection is cleared.
void PageScriptKeyInput::OnButtonDeleteChoice() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) return;
    m_categories.Remove(m_list->row(item));
    ShowList(-1);
}

void PageScriptKeyInput::OnButtonKeys() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected()) {
        Message(Text("IDS_MSG9"));
        return;
    }
    const int row = m_list->row(item);
    std::string category, keys;
    // An entry is a category and its keys. The keys split into keyboard keys for the dialog and
    // flags for the box buttons, which the dialog numbers from 1, so boxes[0] sets button 1.
    InputCategories::SplitEntry(m_categories.Entries()[static_cast<std::size_t>(row)], category, keys);
    // Zero-initialised, so every box button starts unset before KeyboardKeysOf marks the ones the
    // entry names.
    std::array<bool, InputCategories::kBoxButtons> boxes{};
    DlgKeyChoice dialog(this);
    dialog.SetKeyboardKeys(InputCategories::KeyboardKeysOf(keys, boxes));
    for (int b = 0; b < InputCategories::kBoxButtons; ++b) dialog.SetBoxButton(b + 1, boxes[b]);
    if (dialog.DoModal() != QDialog::Accepted) return;
    // On acceptance the entry is rebuilt as the category, one space and the chosen keys, and
    // replaces the same row.
    std::string entry = category;
    entry += ' ';
    entry += dialog.GetChosenKeys();
    ShowList(m_categories.Replace(row, entry));
}

bool PageScriptKeyInput::WriteKey(ScriptSectionSettings& settings) {
    InputCategories::Refusal refusal;
    if (m_categories.Write(settings, &refusal)) return true;
    std::string text = Text(refusal.messageKey.c_str());
    // IDS_MSG10 and IDS_MSG11 are shown alone; every other refusal gets the offending name
    // appended in quotes, so a name A gives the message followed by 'A'.
    if (refusal.messageKey != "IDS_MSG10" && refusal.messageKey != "IDS_MSG11") {
        text += " '";
        text += refusal.name;
        text += "'";
    }
    Message(text);
    return false;
}
