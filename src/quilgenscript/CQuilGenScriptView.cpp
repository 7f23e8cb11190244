/*
 * Shows a script's INFORMATION section in six fields beside three buttons that open modal editors.
 * FillInformation fills the fields through SetField, which keeps both the script's bytes and the
 * text the control then shows. At each save, the document's aboutToSave signal stamps the version
 * and date into their fields, then UpdateScriptInformation writes all six back; FieldBytes returns
 * the kept bytes for any field whose text is unchanged. Typing, or a dialog that reports OK or a
 * change, marks the document modified. The trial-events and settings buttons check the trial data
 * first, and the event commands too for settings, and show a message instead when they fall short.
 */
#include "CQuilGenScriptView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>

#include "CMainFrame.h"
#include "GenScriptDocument.h"
#include "LibResourceString.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "TextCodec.h"

namespace {

// Returns the text of a line or plain-text edit, and an empty string for any other widget.
QString Shown(QWidget* control) {
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(control)) return text->toPlainText();
    return QString();
}

// The blocker keeps textChanged and textEdited quiet while the text is set, so filling a field
// never counts as an edit.
void Show(QWidget* control, const QString& text) {
    const QSignalBlocker block(control);
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text);
        // A text longer than the field shows its start, not its end.
        line->setCursorPosition(0);
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) edit->setPlainText(text);
}

}  // namespace

CQuilGenScriptView::CQuilGenScriptView(GenScriptDocument* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    // Object names are built from the form's control numbers, so the form and each control can be
    // found by number.
    setObjectName(QString("d%1").arg(IDD_FORM));
    // Both messages are read once here and reused by every button press that refuses.
    m_missingDataMessage = Text("IDS_MSG_CAPTURE_DATA");
    m_missingEventsMessage = Text("IDS_MSG_CAPTURE_EVENTS");

    auto* grid = new QGridLayout(this);
    const char* labels[] = {"IDS_DATE", "IDS_VERSION", "IDS_AUTHOR", "IDS_TITLE", "IDS_PURPOSE", "IDS_REM"};
    // One label per field in column 1, rows 0 to 5, named from IDC_LABEL_FIRST upward in the same
    // order as the fields.
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QString::fromStdString(platform::DecodeForDisplay(Text(labels[i]))), this);
        label->setObjectName(QString("c%1").arg(IDC_LABEL_FIRST + i));
        grid->addWidget(label, i, 1);
    }
    // Only editable fields are connected, and textEdited fires for typing alone, not for setText,
    // so filling marks nothing modified.
    auto makeLine = [&](int id, int row, bool editable) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString("c%1").arg(id));
        edit->setEnabled(editable);
        grid->addWidget(edit, row, 2);
        if (editable) connect(edit, &QLineEdit::textEdited, this, [this] { OnChangeInformation(); });
        return edit;
    };
    // DATE and VERSION are disabled; their values come from the script or from SetVersionDate at
    // save.
    m_dateEdit = makeLine(IDC_DATE, 0, false);
    m_versionEdit = makeLine(IDC_VERSION, 1, false);
    m_authorEdit = makeLine(IDC_AUTHOR, 2, true);
    m_titleEdit = makeLine(IDC_TITLE, 3, true);
    m_purposeEdit = makeLine(IDC_PURPOSE, 4, true);
    m_dateEdit->setMaximumWidth(120);
    m_versionEdit->setMaximumWidth(120);
    m_remEdit = new QPlainTextEdit(this);
    m_remEdit->setObjectName(QString("c%1").arg(IDC_REM));
    m_remEdit->setTabChangesFocus(true);
    m_remEdit->setMinimumHeight(70);
    grid->addWidget(m_remEdit, 5, 2);
    // textChanged also fires on setPlainText, so the m_filling guard keeps a fill from marking the
    // document modified.
    connect(m_remEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling) OnChangeInformation();
    });
    auto* information = new QLabel(this);
    information->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    // The icon spans the six field rows in column 0.
    grid->addWidget(information, 0, 0, 6, 1, Qt::AlignTop);

    const struct {
        int id;
        const char* text;
        QStyle::StandardPixmap picture;
        void (CQuilGenScriptView::*handler)();
    } buttons[] = {
        {IDC_BUTTON_TRIALDATA, "IDS_BUTTONTRIALDATA", QStyle::SP_FileDialogListView,
         &CQuilGenScriptView::OnButtonTrialData},
        {IDC_BUTTON_TRIALEVENTS, "IDS_BUTTONTRIALEVENTS", QStyle::SP_MediaPlay,
         &CQuilGenScriptView::OnButtonTrialEvents},
        {IDC_BUTTON_SETTINGS, "IDS_BUTTONSETTINGS", QStyle::SP_FileDialogContentsView,
         &CQuilGenScriptView::OnButtonSettings},
    };
    // The buttons take rows 6 to 8 below the fields, each with its picture in column 0 and
    // spanning columns 1 and 2.
    int row = 6;
    for (const auto& b : buttons) {
        auto* picture = new QLabel(this);
        picture->setPixmap(style()->standardIcon(b.picture).pixmap(32, 32));
        grid->addWidget(picture, row, 0);
        auto* button = new QPushButton(QString::fromStdString(platform::DecodeForDisplay(Text(b.text))), this);
        button->setObjectName(QString("c%1").arg(b.id));
        button->setMinimumHeight(36);
        grid->addWidget(button, row, 1, 1, 2);
        // The member pointer is copied out because b belongs to the loop; the lambda calls it on
        // this when clicked.
        auto handler = b.handler;
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        ++row;
    }
    // Only column 2 stretches, so the fields take the extra width.
    grid->setColumnStretch(2, 1);

    // The fields live here until a save takes them, with the editor's stamp
    // shown in place of the file's.
    connect(
        m_document, &DocumentBase::aboutToSave, this,
        [this] {
            // The direct connection runs this inside the emit, so the script holds the fields
            // before the save goes on. SetVersionDate goes first so that UpdateScriptInformation
            // writes the new stamp, byte for byte, since SetField recorded it as shown.
            SetVersionDate(Doc().GetVersion(), Doc().GetDate());
            UpdateScriptInformation();
        },
        Qt::DirectConnection);
}

CQuilGenScriptView::~CQuilGenScriptView() = default;

CQuilGenScriptDoc* CQuilGenScriptView::GetDocument() const { return &m_document->GetDoc(); }

CQuilGenScriptDoc& CQuilGenScriptView::Doc() const { return m_document->GetDoc(); }

std::string CQuilGenScriptView::Text(const char* key) const { return LibResourceString::GetInstance()->GetString(key); }

// The frame is fitted only when the window is a CMainFrame. m_script is then taken again so the
// fields come from the current document's script.
void CQuilGenScriptView::OnInitialUpdate() {
    if (auto* frame = qobject_cast<CMainFrame*>(window())) {
        frame->RecalcLayout();
        frame->FitToView();
    }
    m_script = Doc().GetScript();
    FillInformation();
}

// m_filling stays set for the whole fill, so the REM handler ignores the textChanged it triggers.
void CQuilGenScriptView::SetField(Field& field, QWidget* control, const std::string& bytes) {
    m_filling = true;
    field.bytes = bytes;
    Show(control, QString::fromStdString(Doc().ToDisplay(bytes)));
    // What the control shows, read back: a field nobody touched compares
    // equal even when the control normalised its text.
    field.shown = Shown(control);
    m_filling = false;
}

// An untouched field returns its original bytes unchanged. Typed "a\r\nb" becomes "a b" before
// FromDisplay converts it back to the script's bytes.
std::string CQuilGenScriptView::FieldBytes(const Field& field, QWidget* control) const {
    QString now = Shown(control);
    if (now == field.shown) return field.bytes;
    // A value is one line of the script: typed line breaks become blanks.
    now.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
    return Doc().FromDisplay(now.toStdString());
}

// m_script is fetched here when OnInitialUpdate has not yet set it.
void CQuilGenScriptView::FillInformation() {
    if (!m_script) m_script = Doc().GetScript();
    ScriptSectionInformation* info = m_script->GetInformation();
    SetField(m_author, m_authorEdit, info->GetAuthor());
    SetField(m_title, m_titleEdit, info->GetTitle());
    SetField(m_purpose, m_purposeEdit, info->GetPurpose());
    SetField(m_remark, m_remEdit, info->GetRem());
    SetField(m_version, m_versionEdit, info->GetVersion());
    SetField(m_date, m_dateEdit, info->GetDate());
}

// Each setter gets the bytes FieldBytes derives, unchanged ones included.
void CQuilGenScriptView::UpdateScriptInformation() {
    if (!m_script) m_script = Doc().GetScript();
    ScriptSectionInformation* info = m_script->GetInformation();
    info->SetDate(FieldBytes(m_date, m_dateEdit).c_str());
    info->SetVersion(FieldBytes(m_version, m_versionEdit).c_str());
    info->SetAuthor(FieldBytes(m_author, m_authorEdit).c_str());
    info->SetTitle(FieldBytes(m_title, m_titleEdit).c_str());
    info->SetPurpose(FieldBytes(m_purpose, m_purposeEdit).c_str());
    info->SetRem(FieldBytes(m_remark, m_remEdit).c_str());
}

// Both go through SetField, so the new values count as untouched on the next read.
void CQuilGenScriptView::SetVersionDate(const std::string& version, const std::string& date) {
    SetField(m_version, m_versionEdit, version);
    SetField(m_date, m_dateEdit, date);
}

void CQuilGenScriptView::SetDocumentModified() { m_document->SetModifiedFlag(true); }

void CQuilGenScriptView::OnChangeInformation() {
    // What is typed is part of the script: closing without saving asks.
    SetDocumentModified();
}

// The message uses the document's application title and a single OK button.
void CQuilGenScriptView::ShowMessage(const std::string& text) {
    platform::GetPrompt().Show(m_document->GetAppTitle(), platform::DecodeForDisplay(text), platform::PromptButtons::Ok,
                               platform::PromptIcon::None);
}

// An unset dialog does nothing and leaves the flag alone. The document is marked modified on IDOK
// or whenever the dialog reports a change, even if it was cancelled.
void CQuilGenScriptView::RunDialog(const ScriptDialog& dialog) {
    if (!dialog) return;
    const DialogOutcome outcome = dialog(Doc().GetScript(), window());
    if (outcome.result == platform::IDOK || outcome.changed) SetDocumentModified();
}

void CQuilGenScriptView::OnButtonTrialData() { RunDialog(m_trialDataDialog); }

// rows - 1 < 1 holds for any count under two: 1 row gives 0 < 1 and shows the message, 2 rows open
// the dialog.
void CQuilGenScriptView::OnButtonTrialEvents() {
    const int rows = Doc().GetScript()->GetTrialDataRowCount();
    if (rows - 1 < 1) {
        ShowMessage(m_missingDataMessage);
        return;
    }
    RunDialog(m_trialEventsDialog);
}

// Trial data is checked before events, so with both short only the data message shows. An event
// command count of 2 is refused and 3 opens the dialog.
void CQuilGenScriptView::OnButtonSettings() {
    ScriptBase* script = Doc().GetScript();
    if (script->GetTrialDataRowCount() < 2) {
        ShowMessage(m_missingDataMessage);
        return;
    }
    if (script->GetEventCommandCount() <= 2) {
        ShowMessage(m_missingEventsMessage);
        return;
    }
    RunDialog(m_settingsDialog);
}
