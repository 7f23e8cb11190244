/*
 * The shared base builds a bold centred title and a read-only group line above a body layout for
 * the subclass's controls. On first showing it copies the script's settings group and calls
 * OnInitDialog. validatePage sends the last page to Finish and the others to Next. Next writes the
 * key into a fresh copy and hands it back only if WriteKey accepts, and Finish then also stores
 * the group into the script's list.
 */
#include "SettingPage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "LibResourceString.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "TextCodec.h"

SettingPage::SettingPage(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber, int templateId,
                         int titleControlId, QWidget* parent)
    : QWizardPage(parent),
      m_keyId(keyId),
      m_lastPage(pageIndex == pageCount),
      m_groupNumber(groupNumber),
      m_script(script) {
    setObjectName(QStringLiteral("d%1").arg(templateId));
    SettingDisplay table;
    const char* label = table.GetLabel(keyId);
    // A key without a label gets an empty title.
    m_title = label ? Text(label) : std::string();
    // For group 2 this reads IDS_NUMGROUPDEFINITION, " [", the group text and "2]".
    if (groupNumber == 0)
        m_groupText = Text("IDS_NUMGROUPDEFINITION") + " [" + Text("IDS_SECTION_SETTINGS_COMMON") + "]";
    else
        m_groupText = Text("IDS_NUMGROUPDEFINITION") + " [" + Text("IDS_SECTION_SETTINGS_GROUP") +
                      std::to_string(groupNumber) + "]";

    m_titleLabel = new QLabel(Show(m_title), this);
    m_titleLabel->setObjectName(QStringLiteral("c%1").arg(titleControlId));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_groupEdit = new QLineEdit(Show(m_groupText), this);
    m_groupEdit->setObjectName(QStringLiteral("c%1").arg(IDC_GROUP));
    m_groupEdit->setReadOnly(true);
    // Click focus keeps the line out of the Tab order while its text can still be selected.
    m_groupEdit->setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_groupEdit);
    m_body = new QVBoxLayout;
    // Stretch 1 gives the body all spare height.
    layout->addLayout(m_body, 1);
}

SettingPage::~SettingPage() = default;

int SettingPage::GetGroupElement() const {
    if (m_groupElement >= 0) return m_groupElement;
    // With SETTINGS_COMMON present group 2 is element 2; without it, element 1.
    return m_script->IsCommonGroupPresent() ? m_groupNumber : m_groupNumber - 1;
}

std::string SettingPage::Text(const char* key) const { return LibResourceString::GetInstance()->GetString(key); }

QString SettingPage::Show(const std::string& bytes) const {
    return QString::fromStdString(platform::DecodeForDisplay(bytes));
}

std::string SettingPage::Bytes(const QString& text) const {
    return platform::EncodeForFile(text.toStdString(), m_utf8);
}

void SettingPage::Message(const std::string& text) const {
    platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(), platform::DecodeForDisplay(text),
                               platform::PromptButtons::Ok, platform::PromptIcon::None);
}

// The first match wins, so when two label texts are equal index 0 is returned.
int SettingPage::FindKeyByTitle(std::initializer_list<const char*> labelKeys) const {
    int index = 0;
    for (const char* key : labelKeys) {
        if (Text(key) == m_title) return index;
        ++index;
    }
    return -1;
}

void SettingPage::initializePage() {
    // The page takes its copy when first shown, after the earlier pages have
    // handed theirs over; coming back to it does not load it again.
    if (m_initialised) return;
    m_initialised = true;
    m_settings = m_script->GetSettings();
    OnInitDialog();
}

void SettingPage::cleanupPage() {
    // Back writes nothing, and the page keeps what the user typed.
}

bool SettingPage::validatePage() { return m_lastPage ? OnWizardFinish() : OnWizardNext(); }

bool SettingPage::OnWizardNext() {
    // A fresh copy: what later pages handed over before a Back stays.
    ScriptSectionSettings settings = m_script->GetSettings();
    // A refusal leaves the script untouched, since settings is a local copy.
    if (!WriteKey(settings)) return false;
    m_script->SetSettings(settings);
    return true;
}

bool SettingPage::OnWizardFinish() {
    if (!OnWizardNext()) return false;
    // The group is stored only after this page's settings were handed back.
    StoreGroup();
    return true;
}

void SettingPage::StoreGroup() {
    const int index = GetGroupElement();
    // A new common group is tested first, so it wins when both flags are set.
    if (m_script->IsNewCommonGroup()) {
        // Also when the list is empty: SETTINGS_COMMON is element 0.
        m_script->InsertGroup(0);
        m_script->SetCommonGroupPresent(true);
        m_script->SetNewCommonGroup(false);
    } else if (m_script->IsNewGroup()) {
        m_script->AppendGroup(index);
        m_script->SetNewGroup(false);
    } else {
        m_script->StoreGroup(index);
    }
}
