/*
 * Edits the keys of one choice as blank-separated keyboard key names plus ticks for the box
 * buttons. The setters store values in members and push them to the controls with
 * UpdateData(false); ticks and OK read them back with UpdateData(true). The tape button opens a
 * capture dialog and appends the captured name. OK stores JoinKeys of the keyboard names and ticks
 * in m_chosenKeys before closing.
 */
#include "DlgKeyChoice.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <sstream>

#include "DlgKeyChoiceTapeKeyboard.h"
#include "KeyNameTable.h"
#include "LibResourceString.h"
#include "OkCancelRow.h"
#include "TextCodec.h"

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

QString Text(const char* key) {
    return QString::fromStdString(platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key)));
}

}  // namespace

DlgKeyChoice::DlgKeyChoice(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d%1").arg(IDD));
    m_keyboardGroup = new QGroupBox(Text("IDS_GROUPDEFKEYKEYBOARD"), this);
    m_keyboardGroup->setObjectName(Name(IDC_GROUP_KEYBOARD));
    m_keys = new QLineEdit(m_keyboardGroup);
    m_keys->setObjectName(Name(IDC_KEYS));
    m_definition = new QPushButton(Text("IDS_BUTTONTAPEKEYBOARD"), m_keyboardGroup);
    m_definition->setObjectName(Name(IDC_DEFINITION));
    // Not auto-default, so Enter in the keys field reaches OK, the default button, rather than
    // opening the capture.
    m_definition->setAutoDefault(false);
    auto* keyboardLayout = new QHBoxLayout(m_keyboardGroup);
    keyboardLayout->addWidget(m_keys, 1);
    keyboardLayout->addWidget(m_definition);

    m_boxGroup = new QGroupBox(Text("IDS_GROUPDEFKEYBOX"), this);
    m_boxGroup->setObjectName(Name(IDC_GROUP_BOX));
    auto* boxLayout = new QHBoxLayout(m_boxGroup);
    for (int b = 0; b < kBoxButtons; ++b) {
        m_boxChecks[b] = new QCheckBox(QStringLiteral("Bt%1").arg(b + 1), m_boxGroup);
        m_boxChecks[b]->setObjectName(Name(IDC_BOX1 + b));
        boxLayout->addWidget(m_boxChecks[b]);
        // Reads the controls, as every tick does.
        connect(m_boxChecks[b], &QCheckBox::clicked, this, [this] { UpdateData(true); });
    }

    const OkCancelRow buttons = MakeOkCancelRow(this, /*okIsDefault=*/true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_keyboardGroup);
    layout->addWidget(m_boxGroup);
    layout->addLayout(buttons.layout);

    connect(m_definition, &QPushButton::clicked, this, &DlgKeyChoice::OnDefinition);
}

DlgKeyChoice::~DlgKeyChoice() = default;

// The member is set first because UpdateData(false) shows the members, not the argument.
void DlgKeyChoice::SetKeyboardKeys(const std::string& keys) {
    m_keyboardKeys = keys;
    UpdateData(false);
}

// Buttons are numbered 1 to kBoxButtons; any other number is ignored, and GetBoxButton answers
// false for it.
void DlgKeyChoice::SetBoxButton(int button, bool ticked) {
    if (button < 1 || button > kBoxButtons) return;
    m_boxes[button - 1] = ticked;
    UpdateData(false);
}

bool DlgKeyChoice::GetBoxButton(int button) const {
    return button >= 1 && button <= kBoxButtons && m_boxes[button - 1];
}

// Reading stores the keys field encoded for the file with the non-UTF-8 setting; writing decodes
// the stored bytes for display.
void DlgKeyChoice::UpdateData(bool read) {
    if (read) {
        m_keyboardKeys = platform::EncodeForFile(m_keys->text().toStdString(), false);
        for (int b = 0; b < kBoxButtons; ++b) m_boxes[b] = m_boxChecks[b]->isChecked();
    } else {
        m_keys->setText(QString::fromStdString(platform::DecodeForDisplay(m_keyboardKeys)));
        for (int b = 0; b < kBoxButtons; ++b) m_boxChecks[b]->setChecked(m_boxes[b]);
    }
}

// Reads first, so text typed in the field survives the write back at the end.
void DlgKeyChoice::OnDefinition() {
    UpdateData(true);
    DlgKeyChoiceTapeKeyboard capture(this);
    if (capture.DoModal() == QDialog::Accepted && !capture.GetKeyName().empty()) {
        // A key without a name adds nothing: an empty name would only leave a
        // blank behind.
        m_keyboardKeys = JoinKeys(m_keyboardKeys + " " + capture.GetKeyName(), {});
    }
    UpdateData(false);
}

// Names are split on whitespace and rejoined with single blanks, then the ticked buttons follow in
// order. For example, "A  B" with buttons 1 and 3 ticked gives "A B", then ButtonName(1), then
// ButtonName(3). Empty input and no ticks give "".
std::string DlgKeyChoice::JoinKeys(const std::string& keyboardKeys, const std::array<bool, kBoxButtons>& boxes) {
    std::string joined;
    std::istringstream names(keyboardKeys);
    auto add = [&joined](const std::string& name) {
        if (!joined.empty()) joined += ' ';
        joined += name;
    };
    for (std::string name; names >> name;) add(name);
    for (int b = 0; b < kBoxButtons; ++b)
        if (boxes[b]) add(KeyNameTable::ButtonName(b + 1));
    return joined;
}

// The controls are read again so that text typed without a tick is included.
void DlgKeyChoice::accept() {
    UpdateData(true);
    m_chosenKeys = JoinKeys(m_keyboardKeys, m_boxes);
    QDialog::accept();
}
