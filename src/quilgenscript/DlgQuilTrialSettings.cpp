/*
 * Shows the script's setting groups in a combo box sorted by text: an optional common group at
 * element 0 and numbered groups. Each key's check box tells whether the chosen group defines that
 * key. m_entries holds one Entry per group, plus at most one pending new group from Add. Each
 * combo item stores an index into m_entries, because the sorted combo order differs from the
 * element order. Delete removes groups from the script at once. Parameters opens a
 * SheetSettingCommon sheet on the ticked keys and sets the script's new-group flags to match the
 * chosen entry. DoModal initialises before exec, so each run rereads the groups.
 */
#include "DlgQuilTrialSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "LibResourceString.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "ScriptKeyFeedback.h"
#include "SheetSettingCommon.h"
#include "TextCodec.h"

namespace {

// Same naming as the other dialogs: "c" followed by the control id.
QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// The label beside each key's box, in the order of the setting-key table.
constexpr int kLabelControls[DlgQuilTrialSettings::kKeys] = {1118, 1106, 1107, 1108, 1109, 1110, 1111,
                                                             1112, 1113, 1114, 1115, 1116, 1117};

// Positions of the keys in m_boxes and on the sheet, in the order of the setting-key table.
// OnSelectGroup and the page list in OnParameters rely on that order.
enum KeyId : int {
    INSTRUCTION_FORMAT = 0,
    FINAL_MESSAGE_FORMAT,
    PAUSE,
    TRIAL_ORDER,
    TRAINING_ORDER,
    IMAGE_FORMAT,
    TEXT_FORMAT,
    CORRECT,
    TEXT_FEEDBACK,
    DISPLAY_FEEDBACK,
    SOUND_FEEDBACK,
    INPUT,
    RESPONSE_FORMAT,
};

}  // namespace

DlgQuilTrialSettings::DlgQuilTrialSettings(ScriptBase* script, QWidget* parent, bool scriptIsUtf8)
    : QDialog(parent), m_script(script), m_utf8(scriptIsUtf8) {
    m_commonLabel = Text("IDS_SECTION_SETTINGS_COMMON");
    m_groupLabel = Text("IDS_SECTION_SETTINGS_GROUP");
    m_msg26 = Text("IDS_MSG26");
    m_msg27 = Text("IDS_MSG27");
    m_msg27bis = Text("IDS_MSG27bis");
    m_msg28 = Text("IDS_MSG28");
    m_msg29 = Text("IDS_MSG29");
    // A key without a label gets empty text. The level is kept because level 1 keys prompt in
    // OnParameters when left unticked.
    for (int id = 0; id < kKeys; ++id) {
        const char* label = m_table.GetLabel(id);
        m_labels[id] = label ? Text(label) : std::string();
        m_levels[id] = m_table.GetLevel(id);
    }

    setObjectName(QStringLiteral("d%1").arg(IDD));
    resize(600, 520);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(Name(IDC_TITLE));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(Name(IDC_COMBO));
    m_add = new QPushButton(Show(Text("IDS_BUTTONADD")), this);
    m_add->setObjectName(Name(IDC_ADD));
    m_delete = new QPushButton(Show(Text("IDS_BUTTONSETTINGSDELETE")), this);
    m_delete->setObjectName(Name(IDC_DELETE));
    m_parameters = new QPushButton(Show(Text("IDS_BUTTONSETTINGSPARAM")), this);
    m_parameters->setObjectName(Name(IDC_PARAMETERS));
    m_ok = new QPushButton(Show(Text("IDS_BUTTONOK")), this);
    m_ok->setObjectName(Name(1));
    // No button is auto-default, so Return in the dialog presses none of them.
    for (QPushButton* b : {m_add, m_delete, m_parameters, m_ok}) b->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_combo, 1);
    top->addWidget(m_add);
    top->addWidget(m_delete);
    top->addWidget(m_parameters);
    auto* boxes = new QGridLayout;
    for (int id = 0; id < kKeys; ++id) {
        m_boxControls[id] = new QCheckBox(this);
        m_boxControls[id]->setObjectName(Name(IDC_FIRST_BOX + id));
        auto* label = new QLabel(Show(m_labels[id]), this);
        label->setObjectName(Name(kLabelControls[id]));
        label->setBuddy(m_boxControls[id]);
        boxes->addWidget(m_boxControls[id], id, 0);
        boxes->addWidget(label, id, 1);
    }
    boxes->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addLayout(top);
    layout->addLayout(boxes, 1);
    layout->addLayout(bottom);

    // activated fires only on a user's choice. The setCurrentIndex calls in FillList and
    // ChooseEntry therefore never reload the boxes.
    connect(m_combo, &QComboBox::activated, this, [this] { OnSelectGroup(); });
    connect(m_add, &QPushButton::clicked, this, &DlgQuilTrialSettings::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &DlgQuilTrialSettings::OnDelete);
    connect(m_parameters, &QPushButton::clicked, this, &DlgQuilTrialSettings::OnParameters);
    // OK only closes the dialog: Delete and the sheet have already written their changes into the
    // script.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

DlgQuilTrialSettings::~DlgQuilTrialSettings() = default;

std::string DlgQuilTrialSettings::Text(const char* key) const {
    return LibResourceString::GetInstance()->GetString(key);
}

QString DlgQuilTrialSettings::Show(const std::string& bytes) const {
    return QString::fromStdString(platform::DecodeForDisplay(bytes));
}

int DlgQuilTrialSettings::Ask(const std::string& text) const {
    return platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(),
                                      platform::DecodeForDisplay(text), platform::PromptButtons::YesNo,
                                      platform::PromptIcon::Question);
}

void DlgQuilTrialSettings::Message(const std::string& text) const {
    platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(), platform::DecodeForDisplay(text),
                               platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

int DlgQuilTrialSettings::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DlgQuilTrialSettings::OnInitDialog() {
    setWindowTitle(Show(m_title));
    m_titleLabel->setText(Show(m_title));
    // Flags left by an earlier run that never finished its wizard would
    // make the next group a new one.
    m_script->SetNewCommonGroup(false);
    m_script->SetNewGroup(false);
    // The common group's presence is read again at each step, because Delete and the sheet can
    // change it.
    m_commonPresent = m_script->IsCommonGroupPresent();
    FillList();
    ShowBoxes();
}

// Example: with the common group present and elements {common, group 1, group 3}, number 3 gives
// 2, number 0 gives 0, and number 2 gives -1.
int DlgQuilTrialSettings::ElementOfNumber(int g) const {
    for (int i = 0; i < m_script->GetGroupCount(); ++i) {
        const bool common = i == 0 && m_script->IsCommonGroupPresent();
        if (common ? g == 0 : (g > 0 && m_script->GetGroupNumber(i) == g)) return i;
    }
    return -1;
}

// Example: numbers 1 and 3 give 4, and a script with no groups gives 1.
int DlgQuilTrialSettings::NextGroupNumber() const {
    int highest = 0;
    for (int i = 0; i < m_script->GetGroupCount(); ++i) highest = std::max(highest, m_script->GetGroupNumber(i));
    return highest + 1;
}

void DlgQuilTrialSettings::FillList() {
    // The rebuild drops a pending entry from Add. It clears the choice and disables Parameters,
    // but keeps m_groupNumber and m_entryText.
    m_entries.clear();
    m_combo->clear();
    m_entryIndex = -1;
    for (int i = 0; i < m_script->GetGroupCount(); ++i) {
        Entry entry;
        entry.element = i;
        entry.common = i == 0 && m_script->IsCommonGroupPresent();
        entry.number = entry.common ? 0 : m_script->GetGroupNumber(i);
        entry.text = entry.common ? m_commonLabel : m_groupLabel + std::to_string(entry.number);
        AddEntry(entry);
    }
    m_combo->setCurrentIndex(-1);
    m_parameters->setEnabled(false);
}

int DlgQuilTrialSettings::AddEntry(const Entry& entry) {
    // The list is sorted by its texts.
    m_entries.push_back(entry);
    const QString text = Show(entry.text);
    int at = 0;
    while (at < m_combo->count() && QString::compare(m_combo->itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
    m_combo->insertItem(at, text, static_cast<int>(m_entries.size()) - 1);
    return at;
}

void DlgQuilTrialSettings::ChooseEntry(int comboIndex) {
    m_combo->setCurrentIndex(comboIndex);
    // The item data leads from the combo position to m_entries. With no choice, the last chosen
    // text and number are kept.
    m_entryIndex = comboIndex >= 0 ? m_combo->itemData(comboIndex).toInt() : -1;
    if (m_entryIndex >= 0) {
        const Entry& entry = m_entries[static_cast<std::size_t>(m_entryIndex)];
        m_entryText = entry.text;
        m_groupNumber = entry.number;
    }
    m_parameters->setEnabled(m_entryIndex >= 0);
}

void DlgQuilTrialSettings::ClearBoxes() { std::fill(std::begin(m_boxes), std::end(m_boxes), 0); }

void DlgQuilTrialSettings::ShowBoxes() {
    // Only writes m_boxes to the boxes. Delete and Parameters read the user's ticks back into
    // m_boxes.
    for (int id = 0; id < kKeys; ++id) m_boxControls[id]->setChecked(m_boxes[id] != 0);
}

void DlgQuilTrialSettings::OnSelectGroup() {
    ChooseEntry(m_combo->currentIndex());
    ClearBoxes();
    m_commonPresent = m_script->IsCommonGroupPresent();
    if (m_entryIndex >= 0) {
        const Entry& entry = m_entries[static_cast<std::size_t>(m_entryIndex)];
        // A new entry, or a group that cannot be retrieved, shows every box clear.
        if (entry.element >= 0 && m_script->RetrieveGroup(entry.element)) {
            // A format counts wherever it was read from, the common section
            // or the group's own.
            DISPLAY_FORMAT format;
            m_script->GetInstructionDisplay(&format);
            m_boxes[INSTRUCTION_FORMAT] = format.source != SOURCE_NONE;
            m_script->GetFinalMessageDisplay(&format);
            m_boxes[FINAL_MESSAGE_FORMAT] = format.source != SOURCE_NONE;
            m_script->GetImageDisplay(&format);
            m_boxes[IMAGE_FORMAT] = format.source != SOURCE_NONE;
            m_script->GetTextDisplay(&format);
            m_boxes[TEXT_FORMAT] = format.source != SOURCE_NONE;
            m_boxes[PAUSE] = m_script->GetPause() != 0;
            std::string correct;
            // The key counts as set when GetCorrect returns non-empty text.
            m_boxes[CORRECT] = !m_script->GetCorrect(correct).empty();
            m_boxes[TRIAL_ORDER] = m_script->GetTrialCount() > 0;
            m_boxes[TRAINING_ORDER] = m_script->GetTrainingCount() > 0;
            auto feedback = [](int positive, int negative) { return positive > 0 || negative > 0; };
            m_boxes[TEXT_FEEDBACK] =
                feedback(m_script->GetTextFeedbackCount(LIST_POSITIVE), m_script->GetTextFeedbackCount(LIST_NEGATIVE));
            m_boxes[DISPLAY_FEEDBACK] = feedback(m_script->GetDisplayFeedbackCount(LIST_POSITIVE),
                                                 m_script->GetDisplayFeedbackCount(LIST_NEGATIVE));
            m_boxes[SOUND_FEEDBACK] = feedback(m_script->GetSoundFeedbackCount(LIST_POSITIVE),
                                               m_script->GetSoundFeedbackCount(LIST_NEGATIVE));
            m_boxes[INPUT] = m_script->GetInputChoiceKeyCount() > 0;
            m_boxes[RESPONSE_FORMAT] = m_script->GetResponseFieldCount() > 0;
        }
    }
    ShowBoxes();
}

void DlgQuilTrialSettings::OnAdd() {
    m_commonPresent = m_script->IsCommonGroupPresent();
    // The rebuild drops any earlier pending entry, so at most one new entry exists at a time.
    FillList();
    Entry entry;
    // A common group is offered only while none exists and the user agrees; otherwise a numbered
    // group is added.
    if (!m_commonPresent && Ask(m_msg29) == platform::IDYES) {
        entry.common = true;
        entry.number = 0;
        entry.text = m_commonLabel;
        m_script->SetNewCommonGroup(true);
        m_script->SetNewGroup(false);
    } else {
        // The number after the highest one saved, so that the new group is
        // shown under the number it will be saved with.
        entry.number = NextGroupNumber();
        entry.text = m_groupLabel + std::to_string(entry.number);
        m_script->SetNewCommonGroup(false);
        m_script->SetNewGroup(true);
    }
    // The new entry is chosen at once, with every box clear.
    ChooseEntry(AddEntry(entry));
    ClearBoxes();
    ShowBoxes();
}

void DlgQuilTrialSettings::OnDelete() {
    for (int id = 0; id < kKeys; ++id) m_boxes[id] = m_boxControls[id]->isChecked() ? 1 : 0;
    const int g = m_groupNumber;
    const int c = m_script->GetGroupCount();
    const bool common = m_script->IsCommonGroupPresent();
    // The last numbered group cannot be deleted: with a common group that means two elements in
    // all, without one a single element.
    if (g > 0) {
        if ((common && c == 2) || (!common && c == 1)) {
            Message(m_msg28);
            return;
        }
        const int element = ElementOfNumber(g);
        // The pending entry from Add has a number that no element carries, so nothing is removed.
        // Its entry still disappears when the list is rebuilt.
        if (element >= 0) {
            m_script->RemoveGroup(element);
            m_changed = true;
        }
    } else if (g == 0 && common) {
        // Before any choice the dialog stands on group 0, SETTINGS_COMMON.
        m_script->RemoveGroup(0);
        m_script->SetCommonGroupPresent(false);
        m_changed = true;
    }
    ClearBoxes();
    FillList();
    m_entryText.clear();
    ShowBoxes();
}

void DlgQuilTrialSettings::OnParameters() {
    for (int id = 0; id < kKeys; ++id) m_boxes[id] = m_boxControls[id]->isChecked() ? 1 : 0;
    if (m_entryIndex < 0) return;  // the button is disabled then
    const Entry entry = m_entries[static_cast<std::size_t>(m_entryIndex)];
    m_entryText = entry.text;
    m_groupNumber = entry.number;

    // Each unticked level 1 key asks the user. Any answer other than Yes stops before the sheet
    // opens.
    const std::string& ending = entry.common ? m_msg27 : m_msg27bis;
    for (int id = 0; id < kKeys; ++id) {
        if (m_levels[id] != 1 || m_boxes[id]) continue;
        if (Ask(m_msg26 + " \"" + m_labels[id] + "\" " + ending) != platform::IDYES) return;
    }
    const bool anyTicked = std::any_of(std::begin(m_boxes), std::end(m_boxes), [](int b) { return b != 0; });
    // A numbered group with nothing ticked is refused while the script has no group at all.
    if (m_script->GetGroupCount() == 0 && !entry.common && !anyTicked) {
        Message(m_msg28);
        return;
    }

    int* selection = entry.common ? m_pageSelectCommon : m_pageSelectGroup;
    int& pageCount = entry.common ? m_pageCountCommon : m_pageCountGroup;
    std::vector<int> keyIds, pageTypes;
    for (int id = 0; id < kKeys; ++id) {
        selection[id] = m_boxes[id];
        if (!m_boxes[id]) continue;
        // keyIds and pageTypes stay parallel. For example, ticking PAUSE and INPUT gives keyIds
        // {2, 11} and a page count of 2.
        keyIds.push_back(id);
        pageTypes.push_back(m_table.GetPageType(id));
    }
    pageCount = static_cast<int>(keyIds.size());

    // New or existing follows the entry chosen now, whatever an earlier Add
    // left in the script's flags.
    const bool isNew = entry.element < 0;
    m_script->SetNewCommonGroup(isNew && entry.common);
    m_script->SetNewGroup(isNew && !entry.common);
    // The sheet starts from reset settings for a new entry, and from the stored group otherwise.
    if (isNew)
        m_script->ResetSettings();
    else
        m_script->RetrieveGroup(entry.element);

    const std::string caption = Text("IDS_BUTTONSETTINGS") + " [" + m_entryText + "]";
    SheetSettingCommon sheet(m_groupNumber, m_script, keyIds.data(), pageTypes.data(), pageCount, caption, this);
    if (!isNew) sheet.SetGroupElement(entry.element);
    sheet.SetScriptIsUtf8(m_utf8);
    if (sheet.DoModal() == SheetSettingCommon::ID_WIZFINISH) {
        m_changed = true;
        if (entry.common) m_script->SetCommonGroupPresent(true);
        m_script->SetNewCommonGroup(false);
        m_script->SetNewGroup(false);
        // The entry now stands for its stored element.
        const int element = isNew ? (entry.common ? 0 : m_script->GetGroupCount() - 1) : entry.element;
        FillList();
        for (int i = 0; i < m_combo->count(); ++i)
            if (m_entries[static_cast<std::size_t>(m_combo->itemData(i).toInt())].element == element) ChooseEntry(i);
    }
    // If the sheet was left without finishing, the boxes keep the ticks read at the start.
    ShowBoxes();
}
