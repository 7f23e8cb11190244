/*
 * Edits a copy of the script's event section, which is handed back to the script only when OK
 * succeeds. Each command of the copy carries a serial number in m_serials, kept at the same index
 * as the command. Each item of the event list stores its serial, so a list position leads to a
 * command index through that serial. Selecting an event shows its parameters in up to six slots,
 * and SaveEvent writes them back. Add, Insert and Delete change the copy, m_serials and the list
 * together. accept checks the "#" references, makes sure BEGIN and END are present, and stores the
 * copy.
 */
#include "DlgQuilTrialEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "CColorBtn.h"
#include "ExpeCommands.h"
#include "FileChooser.h"
#include "GridCtrl.h"
#include "LibResourceString.h"
#include "Numbers.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "ScriptKeyBase.h"
#include "TextCodec.h"
#include "TrialDataGrid.h"
#include "WaitCursor.h"

namespace {

// Object names are "c" followed by the control id, so Name(1030) gives "c1030". OK and Cancel get
// the ids 1 and 2 below.
QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Scripts hold 0xRRGGBB; the colour buttons work with 0x00BBGGRR.
COLORREF SwapRedBlue(COLORREF c) { return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); }

}  // namespace

DlgQuilTrialEvents::DlgQuilTrialEvents(ScriptBase* script, QWidget* parent, bool scriptIsUtf8)
    : QDialog(parent), m_script(script), m_utf8(scriptIsUtf8), m_working(script->CopyEventSection()) {
    m_msg18 = Text("IDS_MSG18");
    m_msg19 = Text("IDS_MSG19");
    m_msg20 = Text("IDS_MSG20");
    m_msg22 = Text("IDS_MSG22");
    m_msg23 = Text("IDS_MSG23");
    m_msg23bis = Text("IDS_MSG23BIS");
    m_msg25 = Text("IDS_MSG25");
    // Serials start at 1, so 0 is free to mean "no event shown" in m_shown. These initial serials
    // follow the copy's command order.
    for (int i = 0; i < m_working.GetCommandCount(); ++i) m_serials.push_back(m_nextSerial++);

    setObjectName(QStringLiteral("d%1").arg(IDD));
    const std::string title = Text("IDS_BUTTONTRIALEVENTS");
    setWindowTitle(Show(title));
    resize(820, 640);
    m_title = new QLabel(Show(title), this);
    m_title->setObjectName(Name(IDC_TITLE));
    m_title->setAlignment(Qt::AlignCenter);
    m_commandList = new QListWidget(this);
    m_commandList->setObjectName(Name(IDC_COMMANDS));
    m_eventList = new QListWidget(this);
    m_eventList->setObjectName(Name(IDC_EVENTS));
    m_add = new QPushButton(Show(Text("IDS_BUTTONADD")), this);
    m_add->setObjectName(Name(IDC_ADD));
    m_insert = new QPushButton(Show(Text("IDS_BUTTONINSERT")), this);
    m_insert->setObjectName(Name(IDC_INSERT));
    m_delete = new QPushButton(Show(Text("IDS_BUTTONDELETE")), this);
    m_delete->setObjectName(Name(IDC_DELETE));
    m_ok = new QPushButton(Show(Text("IDS_BUTTONOK")), this);
    m_ok->setObjectName(Name(1));
    m_cancel = new QPushButton(Show(Text("IDS_BUTTONCANCEL")), this);
    m_cancel->setObjectName(Name(2));
    // No button is auto-default, so pressing Return in a parameter field presses none of them.
    for (QPushButton* b : {m_add, m_insert, m_delete, m_ok, m_cancel}) b->setAutoDefault(false);
    m_grid = new GridCtrl(this);
    m_grid->setObjectName(Name(IDC_GRID));

    auto* buttons = new QGridLayout;
    buttons->addWidget(new QLabel(QStringLiteral("<<"), this), 0, 0);
    buttons->addWidget(m_add, 0, 1);
    buttons->addWidget(new QLabel(QStringLiteral("<<"), this), 1, 0);
    buttons->addWidget(m_insert, 1, 1);
    buttons->addWidget(m_delete, 2, 1);
    buttons->addWidget(new QLabel(QStringLiteral(">>"), this), 2, 2);
    buttons->setRowStretch(3, 1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_eventList, 1);
    lists->addLayout(buttons);
    lists->addWidget(m_commandList, 1);

    auto* slotGrid = new QGridLayout;
    for (int k = 0; k < kSlots; ++k) {
        m_captionLabels[k] = new QLabel(this);
        m_captionLabels[k]->setObjectName(Name(kCaptions[k]));
        m_fieldEdits[k] = new QLineEdit(this);
        m_fieldEdits[k]->setObjectName(Name(kFields[k]));
        // The filter records which slot's field last gained focus. A click on the grid then writes
        // into that slot, even though the click has moved the focus away from it.
        m_fieldEdits[k]->installEventFilter(this);
        m_browseButtons[k] = new QPushButton(QStringLiteral("..."), this);
        m_browseButtons[k]->setObjectName(Name(kBrowse[k]));
        m_browseButtons[k]->setAutoDefault(false);
        m_colourButtons[k] = new CColorBtn(this);
        m_colourButtons[k]->setObjectName(Name(kColours[k]));
        m_colourButtons[k]->setAutoDefault(false);
        slotGrid->addWidget(m_captionLabels[k], k, 0);
        slotGrid->addWidget(m_fieldEdits[k], k, 1);
        slotGrid->addWidget(m_browseButtons[k], k, 2);
        slotGrid->addWidget(m_colourButtons[k], k, 3);
        slotGrid->setRowMinimumHeight(k, 26);
        // textEdited fires only on typing, not on setText. Texts placed by code therefore never
        // mark the event as changed; the handlers that place them set m_unchanged themselves.
        connect(m_fieldEdits[k], &QLineEdit::textEdited, this, &DlgQuilTrialEvents::OnFieldEdited);
        // The lambda captures the slot index, so one handler serves all six rows.
        connect(m_browseButtons[k], &QPushButton::clicked, this, [this, k] { OnBrowse(k); });
        // Connected after the button's own handler: the popup has closed.
        connect(m_colourButtons[k], &QPushButton::clicked, this, [this, k] { OnColour(k); });
    }
    slotGrid->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(lists, 2);
    layout->addLayout(slotGrid);
    layout->addWidget(m_grid, 2);
    layout->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, &DlgQuilTrialEvents::OnAdd);
    connect(m_insert, &QPushButton::clicked, this, &DlgQuilTrialEvents::OnInsert);
    connect(m_delete, &QPushButton::clicked, this, &DlgQuilTrialEvents::OnDelete);
    // User selection changes reach OnSelectEvent. Every change of the row made by code is wrapped
    // in a QSignalBlocker so that it does not prompt or redraw the slots.
    connect(m_eventList, &QListWidget::currentRowChanged, this, [this] { OnSelectEvent(); });
    connect(m_grid, &GridCtrl::cellSelected, this, &DlgQuilTrialEvents::OnGridCellSelected);
    connect(m_ok, &QPushButton::clicked, this, &DlgQuilTrialEvents::accept);
    connect(m_cancel, &QPushButton::clicked, this, &DlgQuilTrialEvents::reject);

    // Run last, once every widget exists, because it fills the lists and hides the slots.
    OnInitDialog();
}

DlgQuilTrialEvents::~DlgQuilTrialEvents() = default;

int DlgQuilTrialEvents::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

std::string DlgQuilTrialEvents::Text(const char* key) const { return LibResourceString::GetInstance()->GetString(key); }

QString DlgQuilTrialEvents::Show(const std::string& bytes) const {
    return QString::fromStdString(platform::DecodeForDisplay(bytes));
}

// Typed text goes into the script in the encoding chosen by scriptIsUtf8.
std::string DlgQuilTrialEvents::Bytes(const QString& text) const {
    return platform::EncodeForFile(text.toStdString(), m_utf8);
}

int DlgQuilTrialEvents::Box(const std::string& text, int buttons, int icon) const {
    return platform::GetPrompt().Show(QCoreApplication::applicationName().toStdString(),
                                      platform::DecodeForDisplay(text), static_cast<platform::PromptButtons>(buttons),
                                      static_cast<platform::PromptIcon>(icon));
}

// A command counts as listed only when its id is valid, it has a non-empty list label, and that
// label's resource text is non-empty. Other commands stay in m_working but get no list item.
bool DlgQuilTrialEvents::IsListed(int command) {
    const int id = m_working.GetCommandId(command);
    const char* label = id >= 0 ? m_commands.GetListLabel(id) : nullptr;
    if (!label || !*label) return false;
    const std::string key = label;
    return !Text(key.c_str()).empty();
}

int DlgQuilTrialEvents::CommandOfPosition(int position) const {
    if (position < 0 || position >= m_eventList->count()) return -1;
    // The item's UserRole data is a serial, and the serial leads to the command index. It returns
    // -1 for a position outside the list.
    return CommandOfSerial(m_eventList->item(position)->data(Qt::UserRole).toInt());
}

int DlgQuilTrialEvents::CommandOfSerial(int serial) const {
    // Linear search. The index found in m_serials is also the command's index in m_working,
    // because every insert and erase touches both at the same index.
    const auto found = std::find(m_serials.begin(), m_serials.end(), serial);
    return found == m_serials.end() ? -1 : static_cast<int>(found - m_serials.begin());
}

int DlgQuilTrialEvents::PositionOfSerial(int serial) const {
    // Returns -1 when no list item carries the serial, for instance when the command is not
    // listed.
    for (int p = 0; p < m_eventList->count(); ++p)
        if (m_eventList->item(p)->data(Qt::UserRole).toInt() == serial) return p;
    return -1;
}

// m_offered gets one id per item added to the command list, so a row of that list indexes
// m_offered directly. The id is read from ExpeCommandTable at the same index i as the label.
void DlgQuilTrialEvents::OnInitDialog() {
    WaitCursor wait;
    for (int i = 0; i < m_commands.GetCommandCount(); ++i) {
        const char* label = m_commands.GetListLabelAt(i);
        if (!label || !*label) continue;
        const std::string key = label;
        m_offered.push_back(ExpeCommandTable[i].id);
        m_commandList->addItem(Show(Text(key.c_str())));
    }
    for (int i = 0; i < m_working.GetCommandCount(); ++i) {
        if (!IsListed(i)) continue;
        const std::string key = m_commands.GetListLabel(m_working.GetCommandId(i));
        auto* item = new QListWidgetItem(Show(Text(key.c_str())));
        item->setData(Qt::UserRole, m_serials[static_cast<std::size_t>(i)]);
        m_eventList->addItem(item);
    }
    // No event starts selected, so the slots stay hidden until the user picks one.
    m_eventList->setCurrentRow(-1);

    m_columnCount = m_script->GetTrialDataColumnCount();
    for (int c = 0; c < m_columnCount; ++c) m_fieldNames.push_back(m_script->GetTrialDataFieldName(c));
    FillTrialDataGrid(*m_grid, *m_script);
    for (int k = 0; k < kSlots; ++k) m_colourButtons[k]->SetColor(0);
    HideSlots();
}

void DlgQuilTrialEvents::HideSlots() {
    for (int k = 0; k < kSlots; ++k) {
        m_captionLabels[k]->hide();
        m_fieldEdits[k]->hide();
        m_browseButtons[k]->hide();
        m_colourButtons[k]->hide();
    }
}

void DlgQuilTrialEvents::ShowEvent(int position) {
    // Every slot is hidden and emptied first. A command with fewer parameters than the one shown
    // before therefore leaves no stale rows.
    HideSlots();
    for (int k = 0; k < kSlots; ++k) {
        const QSignalBlocker block(m_fieldEdits[k]);
        m_fieldEdits[k]->clear();
        m_captionLabels[k]->clear();
    }
    const int command = CommandOfPosition(position);
    // m_shown follows the event now displayed. It becomes 0 when the position holds no command,
    // and SaveEvent then does nothing.
    m_shown = command >= 0 ? m_serials[static_cast<std::size_t>(command)] : 0;
    if (command < 0) return;
    const int id = m_working.GetCommandId(command);
    // Only the first six parameters get a slot; SaveEvent writes only these.
    const int m = std::min(m_commands.GetParamCount(id), kSlots);
    std::vector<std::string> keywords;
    for (int k = 0; k < m; ++k) keywords.emplace_back(m_commands.GetParamKeyword(id, k));

    // A parameter that starts with the keyword of one of the command's
    // parameters belongs to that parameter's field, wherever it stands in
    // the line (an empty parameter before it was dropped when the line was
    // written).
    std::vector<std::string> texts(static_cast<std::size_t>(m));
    std::vector<bool> filled(static_cast<std::size_t>(m), false);
    std::vector<std::string> unplaced;
    const int count = m_working.GetCommandParamCount(command);
    std::vector<std::pair<int, std::string>> positional;
    // Example: keywords {"", "SIZE", ""} and parameters {"SIZE 12", "b"}. "SIZE 12" matches slot
    // 1, which gets "12". "b" has no blank, so it is positional at index 1. Slot 1 is taken, so
    // "b" goes to slot 0, the first free slot without a keyword.
    for (int j = 0; j < count; ++j) {
        std::string t;
        m_working.GetCommandParam(t, command, j);
        const std::size_t blank = t.find(' ');
        int owner = -1;
        if (blank != std::string::npos) {
            const std::string word = t.substr(0, blank);
            for (int k = 0; k < m && owner < 0; ++k)
                if (!keywords[static_cast<std::size_t>(k)].empty() && word == keywords[static_cast<std::size_t>(k)])
                    owner = k;
            // The keyword is stripped before the check below. A second parameter with the same
            // keyword therefore becomes positional without its keyword.
            if (owner >= 0) t = t.substr(blank + 1);
        }
        if (owner >= 0 && !filled[static_cast<std::size_t>(owner)]) {
            texts[static_cast<std::size_t>(owner)] = t;
            filled[static_cast<std::size_t>(owner)] = true;
        } else {
            positional.emplace_back(j, t);
        }
    }
    for (const auto& [j, t] : positional) {
        // A parameter without keyword keeps its place when that field is
        // free, else takes the first free field without keyword.
        int k = j < m && !filled[static_cast<std::size_t>(j)] ? j : -1;
        for (int f = 0; f < m && k < 0; ++f)
            if (!filled[static_cast<std::size_t>(f)] && keywords[static_cast<std::size_t>(f)].empty()) k = f;
        // A parameter that finds no free slot is not shown.
        if (k < 0) continue;
        texts[static_cast<std::size_t>(k)] = t;
        filled[static_cast<std::size_t>(k)] = true;
    }

    for (int k = 0; k < m; ++k) {
        const std::string caption = m_commands.GetParamLabel(id, k);
        m_captionLabels[k]->setText(Show(Text(caption.c_str())));
        m_captionLabels[k]->show();
        m_fieldEdits[k]->show();
        const int type = m_commands.GetParamType(id, k);
        if (type == EXPE_PARAM_COLOR) {
            m_colourButtons[k]->show();
            int value = 0;
            // A text that does not scan as an integer, such as a "#" reference or an empty field,
            // shows as colour 0.
            if (!platform::ScanInt(texts[static_cast<std::size_t>(k)].c_str(), &value)) value = 0;
            // The swap turns the script's 0xRRGGBB into the button's order. For example, a value
            // of 0x112233 reaches the button as 0x332211.
            m_colourButtons[k]->SetColor(SwapRedBlue(static_cast<COLORREF>(value)));
        } else if (type == EXPE_PARAM_FILE) {
            m_browseButtons[k]->show();
        }
        const QSignalBlocker block(m_fieldEdits[k]);
        m_fieldEdits[k]->setText(Show(texts[static_cast<std::size_t>(k)]));
    }
    // The focus lands in the first field, so the event filter sets m_focus to 0. A grid click
    // right after selecting an event therefore fills that field.
    if (m > 0) m_fieldEdits[0]->setFocus();
}

// Matches a non-empty FIELDS name, or a 1-based column number written exactly as std::to_string
// prints it. With 3 columns, "2" and "3" match, while "0", "4" and "02" do not.
bool DlgQuilTrialEvents::IsColumnReference(const std::string& reference) const {
    for (int c = 0; c < m_columnCount; ++c) {
        const std::string& name = m_fieldNames[static_cast<std::size_t>(c)];
        if ((!name.empty() && reference == name) || reference == std::to_string(c + 1)) return true;
    }
    return false;
}

int DlgQuilTrialEvents::SaveEvent() {
    const int command = CommandOfSerial(m_shown);
    if (command < 0) return 0;
    const int id = m_working.GetCommandId(command);
    const int m = std::min(m_commands.GetParamCount(id), kSlots);
    std::vector<std::string> texts;
    // Each field is converted to the script's encoding and then trimmed, so a field holding only
    // blanks counts as empty.
    for (int k = 0; k < m; ++k) texts.push_back(ScriptKeyBase::Trim(Bytes(m_fieldEdits[k]->text())));
    // Every reference is checked before anything is written.
    for (const std::string& t : texts)
        if (!t.empty() && t[0] == '#' && !IsColumnReference(t.substr(1))) return -1;
    // An empty field is written as an empty parameter without its keyword. A filled one becomes
    // "KEYWORD text" when the parameter has a keyword.
    for (int k = 0; k < m; ++k) {
        std::string t = texts[static_cast<std::size_t>(k)];
        if (!t.empty()) {
            const std::string keyword = m_commands.GetParamKeyword(id, k);
            if (!keyword.empty()) t = keyword + " " + t;
        }
        m_working.SetCommandParam(command, k, t.c_str());
    }
    return 1;
}

void DlgQuilTrialEvents::SelectPositionQuietly(int position) {
    // The blocker keeps OnSelectEvent from running again. A position of -1 clears the current row.
    const QSignalBlocker block(m_eventList);
    m_eventList->setCurrentRow(position);
}

void DlgQuilTrialEvents::OnSelectEvent() {
    // The new row is read before the prompt; the prompt does not change it.
    const int s = m_eventList->currentRow();
    // Answering No drops the pending edits, and the newly selected event is shown.
    if (!m_unchanged) {
        if (Box(m_msg22, static_cast<int>(platform::PromptButtons::YesNo),
                static_cast<int>(platform::PromptIcon::Question)) == platform::IDYES) {
            if (SaveEvent() < 0) {
                Box(m_msg25, static_cast<int>(platform::PromptButtons::Ok),
                    static_cast<int>(platform::PromptIcon::Warning));
                // Back to the event whose texts the fields still hold.
                SelectPositionQuietly(PositionOfSerial(m_shown));
                return;
            }
        }
        m_unchanged = true;
    }
    ShowEvent(s);
}

void DlgQuilTrialEvents::OnAdd() {
    const int choice = m_commandList->currentRow();
    // currentRow can be set while nothing is selected, so both conditions are required.
    if (choice < 0 || m_commandList->selectedItems().isEmpty()) {
        Box(m_msg18, static_cast<int>(platform::PromptButtons::Ok), static_cast<int>(platform::PromptIcon::Warning));
        return;
    }
    const std::string name = ExpeCommands::GetCommandName(m_offered[static_cast<std::size_t>(choice)]);
    // After the last command, but before a closing END.
    int at = m_working.GetCommandCount();
    // Example: commands {BEGIN, X, END} give at = 3, which is lowered to 2, so the new command
    // goes before END and END moves to index 3.
    if (at > 0 && m_working.GetCommandId(at - 1) == ExpeCommands::GetCommandId("END")) --at;
    m_working.InsertCommand(at, name.c_str());
    const int serial = m_nextSerial++;
    m_serials.insert(m_serials.begin() + at, serial);
    auto* item = new QListWidgetItem(m_commandList->item(choice)->text());
    item->setData(Qt::UserRole, serial);
    // The new item is appended without changing the selection or the event shown.
    const QSignalBlocker block(m_eventList);
    m_eventList->addItem(item);
}

void DlgQuilTrialEvents::OnInsert() {
    const int choice = m_commandList->currentRow();
    const int e = m_eventList->currentRow();
    if (choice < 0 || m_commandList->selectedItems().isEmpty() || e < 0 || m_eventList->selectedItems().isEmpty()) {
        Box(m_msg20, static_cast<int>(platform::PromptButtons::Ok), static_cast<int>(platform::PromptIcon::Warning));
        return;
    }
    const std::string name = ExpeCommands::GetCommandName(m_offered[static_cast<std::size_t>(choice)]);
    // The new command goes directly before the selected event's command, in the copy and in the
    // list alike.
    const int at = CommandOfPosition(e);
    m_working.InsertCommand(at, name.c_str());
    const int serial = m_nextSerial++;
    m_serials.insert(m_serials.begin() + at, serial);
    auto* item = new QListWidgetItem(m_commandList->item(choice)->text());
    item->setData(Qt::UserRole, serial);
    const QSignalBlocker block(m_eventList);
    m_eventList->insertItem(e, item);
    // The selected event has moved down one row. Reselecting it at e + 1 under the blocker keeps
    // the selection, m_shown and the fields' texts pointing at the same event.
    m_eventList->setCurrentRow(e + 1);
}

void DlgQuilTrialEvents::OnDelete() {
    const int e = m_eventList->currentRow();
    if (e < 0 || m_eventList->selectedItems().isEmpty()) {
        Box(m_msg19, static_cast<int>(platform::PromptButtons::Ok), static_cast<int>(platform::PromptIcon::Warning));
        return;
    }
    // The slots are hidden in every case. When another event was shown, m_shown still names it, so
    // its pending edits can still be saved on the next selection.
    HideSlots();
    const int command = CommandOfPosition(e);
    // The serial is read before the erase below, so that it can be compared with m_shown.
    const int serial = m_serials[static_cast<std::size_t>(command)];
    m_working.RemoveCommand(command);
    m_serials.erase(m_serials.begin() + command);
    if (serial == m_shown) {
        // The texts of a deleted event can only be dropped.
        m_shown = 0;
        m_unchanged = true;
    }
    const QSignalBlocker block(m_eventList);
    // takeItem removes the item from the list, and delete frees it.
    delete m_eventList->takeItem(e);
    m_eventList->setCurrentRow(-1);
    m_eventList->clearSelection();
}

// Only records focus, and passes every event on unchanged.
bool DlgQuilTrialEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        for (int k = 0; k < kSlots; ++k)
            if (watched == m_fieldEdits[k]) m_focus = k;
    }
    return QDialog::eventFilter(watched, event);
}

void DlgQuilTrialEvents::OnBrowse(int slot) {
    const int command = CommandOfSerial(m_shown);
    if (command < 0) return;
    const int id = m_working.GetCommandId(command);
    // The dialog title and the filter both come from the parameter's title key. For example, a
    // title "Images" with extension "bmp" gives the filter "Images (*.bmp)".
    const std::string title = Text(std::string(m_commands.GetParamDialogTitle(id, slot)).c_str());
    const std::string ext = m_commands.GetParamExtension(id, slot);
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.caption = platform::DecodeForDisplay(title);
    request.filter = platform::DecodeForDisplay(title) + " (*." + ext + ")";
    request.defaultExtension = ext;
    request.parent = this;
    std::vector<std::string> paths;
    // A cancelled chooser or an empty result leaves the field as it was.
    if (!GetFileChooser().Choose(request, paths) || paths.empty()) return;
    const QSignalBlocker block(m_fieldEdits[slot]);
    m_fieldEdits[slot]->setText(Show(paths.front()));
    // setText does not emit textEdited, so the change is marked here.
    m_unchanged = false;
}

void DlgQuilTrialEvents::OnColour(int slot) {
    // The button holds 0x00BBGGRR. A button colour of 0x00332211 becomes 0x112233 and is written
    // as "0x112233".
    const COLORREF colour = SwapRedBlue(m_colourButtons[slot]->GetColor());
    const QSignalBlocker block(m_fieldEdits[slot]);
    m_fieldEdits[slot]->setText(QString::fromStdString(platform::FormatC("0x%06x", static_cast<unsigned>(colour))));
    m_unchanged = false;
}

void DlgQuilTrialEvents::OnGridCellSelected(int row, int column) {
    (void)row;
    // Nothing is written unless a slot has had the focus and that slot's field is currently shown.
    // The row does not matter; only the column is used.
    if (column < 0 || m_focus < 0 || !m_fieldEdits[m_focus]->isVisible()) return;
    const std::string name = column < m_columnCount ? m_fieldNames[static_cast<std::size_t>(column)] : std::string();
    // The column is 0-based: the third column with no FIELDS name gives "#3". A column past the
    // known count gets a number that IsColumnReference later rejects.
    const std::string ref = "#" + (name.empty() ? std::to_string(column + 1) : name);
    const QSignalBlocker block(m_fieldEdits[m_focus]);
    m_fieldEdits[m_focus]->setText(Show(ref));
    m_unchanged = false;
}

void DlgQuilTrialEvents::accept() {
    WaitCursor wait;
    // Unlike a change of selection, answering No here keeps the dialog open with the edits
    // pending.
    if (!m_unchanged) {
        if (Box(m_msg22, static_cast<int>(platform::PromptButtons::YesNo),
                static_cast<int>(platform::PromptIcon::Question)) != platform::IDYES)
            return;
        if (SaveEvent() < 0) {
            Box(m_msg25, static_cast<int>(platform::PromptButtons::Ok),
                static_cast<int>(platform::PromptIcon::Warning));
            return;
        }
    }
    // Every reference stored in a listed event names a column.
    for (int p = 0; p < m_eventList->count(); ++p) {
        const int command = CommandOfPosition(p);
        for (int j = 0; j < m_working.GetCommandParamCount(command); ++j) {
            std::string t;
            m_working.GetCommandParam(t, command, j);
            // The "#" is searched anywhere in the stored text, because a keyword may stand before
            // it, as in "SIZE #2".
            const std::size_t hash = t.find('#');
            if (hash == std::string::npos || IsColumnReference(t.substr(hash + 1))) continue;
            // The language file trims its texts: the blanks around the numbers
            // are ours to put.
            const std::string text =
                m_msg23 + " " + std::to_string(j + 1) + " " + m_msg23bis + " " + std::to_string(p + 1) + ".";
            if (Box(text, static_cast<int>(platform::PromptButtons::OkCancel),
                    static_cast<int>(platform::PromptIcon::Warning)) == platform::IDOK) {
                // Under OK, the dialog stays open on the offending event. Under Cancel, the check
                // goes on, and the section can be stored with that reference.
                SelectPositionQuietly(p);
                m_unchanged = true;
                ShowEvent(p);
                return;
            }
        }
    }
    // BEGIN and END where they are missing, never over a command.
    const int begin = ExpeCommands::GetCommandId("BEGIN");
    const int end = ExpeCommands::GetCommandId("END");
    // Example: an empty section first gets BEGIN. Its last command is then BEGIN, not END, so END
    // is added, which gives {BEGIN, END}.
    if (m_working.GetCommandCount() == 0 || m_working.GetCommandId(0) != begin) {
        m_working.InsertCommand(0, "BEGIN");
        m_serials.insert(m_serials.begin(), m_nextSerial++);
    }
    // The section holds at least BEGIN here, so the index of the last command is valid.
    if (m_working.GetCommandId(m_working.GetCommandCount() - 1) != end) {
        m_working.AddCommand("END");
        m_serials.push_back(m_nextSerial++);
    }
    m_script->SetEventSection(m_working);
    // Closing as Accepted makes DoModal return IDOK.
    QDialog::accept();
}
