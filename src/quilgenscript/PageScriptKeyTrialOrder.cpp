/*
 * The page keeps a TrialOrderChoice and its controls in step through UpdateData: reading takes
 * Min, Max and the list from the edits, and writing checks the radios from the choice and shows
 * Min and Max only for a selection, the Random button and list only for a predefined sequence.
 * Each handler reads, asks the choice to change, warns if it refuses, then writes back.
 * OnInitDialog loads the key once from the page's copy. WriteKey checks the choice, warns and
 * stays on a refusal, and otherwise writes into the key that the page's title selects.
 */
#include "PageScriptKeyTrialOrder.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "Numbers.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "TextCodec.h"

namespace {

// Object names are "c" plus the control number, as the base uses for its title label and group
// edit.
QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Radios whose check the page sets itself, also to none.
QButtonGroup* Exclusive(QWidget* parent, std::initializer_list<QRadioButton*> radios) {
    auto* group = new QButtonGroup(parent);
    for (QRadioButton* radio : radios) group->addButton(radio);
    return group;
}

// An exclusive group does not let its checked button be cleared, so exclusivity is off while every
// button is set; with chosen nullptr all end unchecked.
void Check(QButtonGroup* group, QAbstractButton* chosen) {
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(button == chosen);
    group->setExclusive(true);
}

}  // namespace

// m_choice is built once from the script's trial data row count.
PageScriptKeyTrialOrder::PageScriptKeyTrialOrder(ScriptBase* script, int pageCount, int pageIndex, int keyId,
                                                 int groupNumber)
    : SettingPage(script, pageCount, pageIndex, keyId, groupNumber, IDD, IDC_TITLE),
      m_choice(script->GetTrialDataRowCount()) {
    auto* block = new QGroupBox(Show(Text("IDS_GROUPBLOCK")), this);
    block->setObjectName(Name(IDC_GROUP_BLOCK));
    m_all = new QRadioButton(Show(Text("IDS_RADIOALLTRIAL")), block);
    m_all->setObjectName(Name(IDC_ALL_TRIALS));
    m_selection = new QRadioButton(Show(Text("IDS_RADIOSELECTEDTRIAL")), block);
    m_selection->setObjectName(Name(IDC_SELECTION));
    m_minLabel = new QLabel(Show(Text("IDS_MIN")), block);
    m_minLabel->setObjectName(Name(IDC_MIN_LABEL));
    m_min = new QLineEdit(block);
    m_min->setObjectName(Name(IDC_MIN));
    m_maxLabel = new QLabel(Show(Text("IDS_MAX")), block);
    m_maxLabel->setObjectName(Name(IDC_MAX_LABEL));
    m_max = new QLineEdit(block);
    m_max->setObjectName(Name(IDC_MAX));
    for (QLineEdit* edit : {m_min, m_max}) {
        // Typing is limited to integers from -1 to 999999 and the edits kept narrow.
        edit->setValidator(new QIntValidator(-1, 999999, edit));
        edit->setMaximumWidth(70);
    }
    auto* blockLayout = new QGridLayout(block);
    blockLayout->addWidget(m_all, 0, 0);
    blockLayout->addWidget(m_selection, 1, 0);
    blockLayout->addWidget(m_minLabel, 1, 1);
    blockLayout->addWidget(m_min, 1, 2);
    blockLayout->addWidget(m_maxLabel, 1, 3);
    blockLayout->addWidget(m_max, 1, 4);
    blockLayout->setColumnStretch(5, 1);

    auto* sequence = new QGroupBox(Show(Text("IDS_GROUPSEQ")), this);
    sequence->setObjectName(Name(IDC_GROUP_SEQUENCE));
    const char* captions[3] = {"IDS_RADIOSEQRANDOM", "IDS_RADIOSEQPREDEFINED", "IDS_RADIOSEQNORMAL"};
    for (int s = 0; s < 3; ++s) {
        m_sequence[s] = new QRadioButton(Show(Text(captions[s])), sequence);
        // IDC_RANDOM + s gives 1094, 1095, 1096 in caption order; index s is also the Sequence
        // value that OnRadioSequence passes and UpdateData indexes by, so captions must stay in
        // the enum's order.
        m_sequence[s]->setObjectName(Name(IDC_RANDOM + s));
    }
    m_randomButton = new QPushButton(Show(Text("IDS_BUTTONRANDOM")), sequence);
    m_randomButton->setObjectName(Name(IDC_RANDOM_BUTTON));
    // Not auto-default, so focusing it does not make Enter press Random instead of the wizard's
    // button.
    m_randomButton->setAutoDefault(false);
    m_list = new QLineEdit(sequence);
    m_list->setObjectName(Name(IDC_LIST));
    auto* sequenceLayout = new QGridLayout(sequence);
    sequenceLayout->addWidget(m_sequence[0], 0, 0);
    sequenceLayout->addWidget(m_sequence[1], 1, 0);
    sequenceLayout->addWidget(m_randomButton, 1, 1);
    sequenceLayout->addWidget(m_list, 1, 2);
    sequenceLayout->addWidget(m_sequence[2], 2, 0);
    sequenceLayout->setColumnStretch(2, 1);

    Body()->addWidget(block);
    Body()->addWidget(sequence);
    Body()->addStretch(1);

    // The returned groups are not kept: UpdateData reaches them through m_all->group() and
    // m_sequence[0]->group().
    Exclusive(this, {m_all, m_selection});
    Exclusive(this, {m_sequence[0], m_sequence[1], m_sequence[2]});
    connect(m_all, &QRadioButton::clicked, this, &PageScriptKeyTrialOrder::OnRadioAllTrials);
    connect(m_selection, &QRadioButton::clicked, this, &PageScriptKeyTrialOrder::OnRadioSelection);
    // s is captured by value, so each radio passes its own index 0, 1 or 2.
    for (int s = 0; s < 3; ++s) connect(m_sequence[s], &QRadioButton::clicked, this, [this, s] { OnRadioSequence(s); });
    connect(m_randomButton, &QPushButton::clicked, this, &PageScriptKeyTrialOrder::OnButtonRandom);
}

PageScriptKeyTrialOrder::~PageScriptKeyTrialOrder() = default;

// A title matching neither text gives -1, and the page then loads the trial order definition.
bool PageScriptKeyTrialOrder::IsTraining() const {
    // The trial order first: when both texts are equal, both pages edit it.
    return FindKeyByTitle({"IDS_RADIOTRIALORDER", "IDS_RADIOTRAININGORDER"}) == 1;
}

// A title matching neither text gives nullptr, and WriteKey then writes nothing yet lets the
// wizard go on.
ScriptKeyTrialOrder* PageScriptKeyTrialOrder::KeyOf(ScriptSectionSettings& settings) const {
    switch (FindKeyByTitle({"IDS_RADIOTRIALORDER", "IDS_RADIOTRAININGORDER"})) {
        case 0:
            return settings.GetTrialOrderKey();
        case 1:
            return settings.GetTrainingOrderKey();
        default:
            return nullptr;
    }
}

// Runs once, from the base's first showing; Settings() is the page's own copy of the group.
void PageScriptKeyTrialOrder::OnInitDialog() {
    std::string definition;
    int first = 0, last = 0;
    if (IsTraining())
        Settings().GetTrainingOrderDefinition(definition, &first, &last);
    else
        Settings().GetTrialOrderDefinition(definition, &first, &last);
    m_choice.Load(definition, first, last);
    UpdateData(false);
}

void PageScriptKeyTrialOrder::UpdateData(bool read) {
    if (read) {
        // Only Min, Max and the list are read back; block and sequence change only through the
        // Choose... calls, never from the radios' state.
        m_choice.min = platform::AtoI(m_min->text().toStdString().c_str());
        m_choice.max = platform::AtoI(m_max->text().toStdString().c_str());
        // The list goes into file bytes, UTF-8 or Windows-1252 as the wizard set.
        m_choice.list = Bytes(m_list->text());
        return;
    }
    // A block that is neither value leaves both radios unchecked.
    Check(m_all->group(), m_choice.block == TrialOrderChoice::kAllTrials   ? m_all
                          : m_choice.block == TrialOrderChoice::kSelection ? m_selection
                                                                           : nullptr);
    // A sequence outside 0..2 leaves all three radios unchecked.
    Check(m_sequence[0]->group(),
          m_choice.sequence >= 0 && m_choice.sequence < 3 ? m_sequence[m_choice.sequence] : nullptr);
    m_min->setText(QString::number(m_choice.min));
    m_max->setText(QString::number(m_choice.max));
    m_list->setText(Show(m_choice.list));
    const bool selection = m_choice.block == TrialOrderChoice::kSelection;
    for (QWidget* w : std::initializer_list<QWidget*>{m_minLabel, m_min, m_maxLabel, m_max}) w->setVisible(selection);
    const bool predefined = m_choice.sequence == TrialOrderChoice::kPredefined;
    m_randomButton->setVisible(predefined);
    m_list->setVisible(predefined);
}

// Like the base's Message, but with a warning icon when exclamation is true.
void PageScriptKeyTrialOrder::Warn(const std::string& text, bool exclamation) const {
    platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(), platform::DecodeForDisplay(text),
                               platform::PromptButtons::Ok,
                               exclamation ? platform::PromptIcon::Warning : platform::PromptIcon::None);
}

void PageScriptKeyTrialOrder::OnRadioAllTrials() {
    // Reading first keeps typed Min, Max and list from being overwritten by the write-back; on a
    // refusal the write-back re-checks the radio the choice still holds, undoing the click.
    UpdateData(true);
    if (!m_choice.ChooseAllTrials()) Warn(Text("IDS_MSG_CAPTURE_DATA"), false);
    UpdateData(false);
}

void PageScriptKeyTrialOrder::OnRadioSelection() {
    UpdateData(true);
    if (!m_choice.ChooseSelection()) Warn(Text("IDS_MSG_CAPTURE_DATA"), false);
    UpdateData(false);
}

void PageScriptKeyTrialOrder::OnRadioSequence(int sequence) {
    UpdateData(true);
    // The cast relies on s matching the Sequence values, as set up in the constructor.
    if (!m_choice.ChooseSequence(static_cast<TrialOrderChoice::Sequence>(sequence))) Warn(Text("IDS_MSG7"), false);
    UpdateData(false);
}

void PageScriptKeyTrialOrder::OnButtonRandom() {
    UpdateData(true);
    const char* message = nullptr;
    // DrawRandomList names the message key; only IDS_MSG8 gets the warning icon.
    if (!m_choice.DrawRandomList(m_random, &message)) Warn(Text(message), std::string(message) == "IDS_MSG8");
    UpdateData(false);
}

bool PageScriptKeyTrialOrder::WriteKey(ScriptSectionSettings& settings) {
    UpdateData(true);
    using R = TrialOrderChoice::Refusal;
    const R refusal = m_choice.Check();
    // The suffix is " N." after the message, e.g. trialCount 40 gives " 40.".
    std::string count(1, ' ');
    count += std::to_string(m_choice.trialCount);
    count += '.';
    switch (refusal) {
        case R::None:
            break;
        case R::CaptureData:
            Warn(Text("IDS_MSG_CAPTURE_DATA"), false);
            break;
        case R::MinNotBelowMax:
            Warn(Text("IDS_MSG3"), true);
            break;
        case R::MaxOutside:
            Warn(Text("IDS_MSG4") + count, false);
            break;
        case R::MinOutside:
            Warn(Text("IDS_MSG5") + count, false);
            break;
        case R::ListAboveCount:
            Warn(Text("IDS_MSG6") + count, true);
            break;
    }
    // Min gets focus for MinNotBelowMax and MinOutside, Max for MaxOutside; false keeps the wizard
    // on this page and the script unchanged.
    if (refusal != R::None) {
        if (refusal == R::MinNotBelowMax || refusal == R::MinOutside) m_min->setFocus();
        if (refusal == R::MaxOutside) m_max->setFocus();
        UpdateData(false);
        return false;
    }
    UpdateData(false);
    ScriptKeyTrialOrder* key = KeyOf(settings);
    // A missing key or an unchanged choice leaves the key as loaded, and Next still proceeds.
    if (!key || m_choice.KeepsTheLoadedValue()) return true;
    // The page shows the first block only: the others go only when the user
    // says so.
    if (key->GetParamCount() > 1 && m_choice.sequence != TrialOrderChoice::kNoSequence &&
        platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(),
                                   platform::DecodeForDisplay(Text("IDS_MSG_ORDER_BLOCKS")),
                                   platform::PromptButtons::YesNo, platform::PromptIcon::Question) != platform::IDYES)
        return true;
    // Reached with a single-block key, with no sequence, or after a Yes.
    m_choice.Write(*key);
    return true;
}
