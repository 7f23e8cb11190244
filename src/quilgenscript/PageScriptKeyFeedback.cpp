/*
 * Builds the feedback page: two rows of caption, "..." button and line edit, for the positive and
 * the negative items, above a grid of the trial-data columns. eventFilter records the last focused
 * line in m_target. A grid click appends a column reference to that line, and choosing files makes
 * their line the target too. OnInitDialog fills both lines from the key the page title selects.
 * WriteKey refuses only when neither line holds an item and otherwise writes both to that key.
 */
#include "PageScriptKeyFeedback.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FeedbackItems.h"
#include "FileChooser.h"
#include "GridCtrl.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "TextCodec.h"
#include "TrialDataGrid.h"

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Indexed by the position FindKeyByTitle returns, so the title list in KeyId must keep the same
// order.
constexpr int kKeyIds[3] = {8, 9, 10};  // TEXT_FEEDBACK, DISPLAY_FEEDBACK, SOUND_FEEDBACK

}  // namespace

PageScriptKeyFeedback::PageScriptKeyFeedback(ScriptBase* script, int pageCount, int pageIndex, int keyId,
                                             int groupNumber)
    : SettingPage(script, pageCount, pageIndex, keyId, groupNumber, IDD, IDC_TITLE) {
    auto* rows = new QGridLayout;
    // Each row's edit gets the page as its event filter so its focus can be tracked. The button
    // passes whether it belongs to the positive row, decided by the edit's id.
    auto addRow = [&](int row, const char* labelKey, int labelId, int buttonId, int boxId) {
        auto* label = new QLabel(Show(Text(labelKey)), this);
        label->setObjectName(Name(labelId));
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(Name(buttonId));
        button->setAutoDefault(false);
        auto* box = new QLineEdit(this);
        box->setObjectName(Name(boxId));
        box->installEventFilter(this);
        rows->addWidget(label, row, 0);
        rows->addWidget(button, row, 1);
        rows->addWidget(box, row, 2);
        const bool positive = boxId == IDC_POSITIVE;
        connect(button, &QPushButton::clicked, this, [this, positive] { OnButtonFiles(positive); });
        return box;
    };
    m_positive = addRow(0, "IDS_CHECKPOSITIVEFEEDBACK", IDC_POSITIVE_LABEL, IDC_POSITIVE_FILES, IDC_POSITIVE);
    m_negative = addRow(1, "IDS_CHECKNEGATIVEFEEDBACK", IDC_NEGATIVE_LABEL, IDC_NEGATIVE_FILES, IDC_NEGATIVE);
    rows->setColumnStretch(2, 1);
    m_grid = new GridCtrl(this);
    m_grid->setObjectName(Name(IDC_GRID));
    Body()->addLayout(rows);
    Body()->addWidget(m_grid, 1);
    connect(m_grid, &GridCtrl::cellSelected, this, &PageScriptKeyFeedback::OnGridCellSelected);
}

PageScriptKeyFeedback::~PageScriptKeyFeedback() = default;

int PageScriptKeyFeedback::KeyId() const {
    const int found = FindKeyByTitle({"IDS_RADIOTEXTFEEDBACK", "IDS_RADIODISPLAYFEEDBACK", "IDS_RADIOSOUNDFEEDBACK"});
    // A title that matches none gives -1; the display-feedback title, position 1, gives 9.
    return found < 0 ? -1 : kKeyIds[found];
}

ScriptKeyFeedback* PageScriptKeyFeedback::KeyOf(ScriptSectionSettings& settings) const {
    switch (KeyId()) {
        case 8:
            return settings.GetTextFeedbackKey();
        case 9:
            return settings.GetDisplayFeedbackKey();
        case 10:
            return settings.GetSoundFeedbackKey();
        default:
            return nullptr;
    }
}

// With no matching key both lines stay empty, but the grid is still filled.
void PageScriptKeyFeedback::OnInitDialog() {
    // The items as the script holds them: a reference stays a reference.
    if (ScriptKeyFeedback* key = KeyOf(Settings())) {
        m_positive->setText(Show(feedbackitems::BoxOf(*key, LIST_POSITIVE)));
        m_negative->setText(Show(feedbackitems::BoxOf(*key, LIST_NEGATIVE)));
    }
    FillTrialDataGrid(*m_grid, *Script());
}

bool PageScriptKeyFeedback::eventFilter(QObject* watched, QEvent* event) {
    // Only FocusIn on the two lines moves the target. Until one has had focus or been filled from
    // files, m_target is null and grid clicks are ignored. The event is always passed on.
    if (event->type() == QEvent::FocusIn && (watched == m_positive || watched == m_negative))
        m_target = static_cast<QLineEdit*>(watched);
    return SettingPage::eventFilter(watched, event);
}

void PageScriptKeyFeedback::OnButtonFiles(bool positive) {
    QLineEdit* box = positive ? m_positive : m_negative;
    SettingDisplay table;
    const int id = KeyId();
    // With no key, the extension and the title are empty. With an extension x, the filter reads
    // the title followed by "(.x) (*.x)".
    const char* extension = id >= 0 ? table.GetExtension(id) : "";
    const char* titleKey = id < 0 ? "" : positive ? table.GetOpenTitlePositive(id) : table.GetOpenTitleNegative(id);
    // An empty title key is not looked up, and the caption stays empty.
    const std::string title = *titleKey ? platform::DecodeForDisplay(Text(titleKey)) : std::string();
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::OpenMany;
    request.caption = title;
    request.filter = title + "(." + extension + ") (*." + extension + ")";
    request.defaultExtension = extension;
    request.parent = this;
    std::vector<std::string> paths;
    if (!GetFileChooser().Choose(request, paths)) return;
    std::string names;
    std::string blankName;
    // A name holding a blank is refused with a message naming it, and the line is left unchanged.
    if (!feedbackitems::FileNames(paths, names, &blankName)) {
        // A blank separates two items: such a name would become two.
        std::string text = Text("IDS_MSG_FILE_NAME_BLANK");
        text += " '";
        text += blankName;
        text += "'";
        Message(text);
        return;
    }
    // The names are appended to what the line already holds. The line becomes the target because
    // focus was on the button, so later grid clicks go to it.
    box->setText(Show(feedbackitems::Append(Bytes(box->text()), names)));
    m_target = box;
}

void PageScriptKeyFeedback::OnGridCellSelected(int row, int column) {
    (void)row;
    if (!m_target) return;
    // Only the column counts; the reference is built from its FIELDS name and its number.
    const std::string reference = feedbackitems::ColumnReference(Script()->GetTrialDataFieldName(column), column);
    m_target->setText(Show(feedbackitems::Append(Bytes(m_target->text()), reference)));
}

bool PageScriptKeyFeedback::WriteKey(ScriptSectionSettings& settings) {
    const std::string positive = Bytes(m_positive->text());
    const std::string negative = Bytes(m_negative->text());
    // Both lines must be checked for items, because one empty list is allowed but two are not.
    if (feedbackitems::ItemsOf(positive).empty() && feedbackitems::ItemsOf(negative).empty()) {
        Message(Text("IDS_MSG13"));
        return false;
    }
    // If the title matches no key, nothing is written and the page still passes.
    if (ScriptKeyFeedback* key = KeyOf(settings)) feedbackitems::Write(*key, positive, negative);
    return true;
}
