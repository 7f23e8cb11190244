/*
 * Builds the display-format page and moves its values between the script and the controls. The
 * constructor lays out a font and a size combo, two colour buttons, a file row and two rows of
 * three radio buttons in a grid of picture, caption and field columns. It then shows or hides each
 * group by the key's six show flags. OnInitDialog picks the key from the page title and loads the
 * member values, either from that key's settings or from the script's resolved text or image
 * display, and ShowValues copies them into the controls. WriteKey reads the controls back into the
 * members and writes only the fields the chosen key takes.
 */
#include "PageScriptKeyDisplayFmt.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "CColorBtn.h"
#include "DisplayPosition.h"
#include "FileChooser.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "TextCodec.h"

namespace {

// Object names are "c" plus the control id, so 1140 gives "c1140" and each control can be looked
// up by its template id.
QString Name(int id) { return QStringLiteral("c%1").arg(id); }

// Returns a label showing a 16×16 standard icon of the parent's style, named by id; it only
// decorates a row and takes no input.
QLabel* Picture(QWidget* parent, int id, QStyle::StandardPixmap pixmap) {
    auto* label = new QLabel(parent);
    label->setObjectName(Name(id));
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(16, 16));
    return label;
}

// Checks the button whose group id equals id and unchecks the rest. An exclusive group will not
// uncheck its checked button, so exclusivity is lifted for the loop. An id that matches no button,
// such as -1, leaves every button unchecked.
void Select(QButtonGroup* group, int id) {
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == id);
    group->setExclusive(true);
}

}  // namespace

PageScriptKeyDisplayFmt::PageScriptKeyDisplayFmt(ScriptBase* script, int pageCount, int pageIndex, int keyId,
                                                 int groupNumber)
    : SettingPage(script, pageCount, pageIndex, keyId, groupNumber, IDD, IDC_TITLE) {
    // Editable with NoInsert: a typed name stays the edit text that WriteKey reads through
    // currentText, and the list never grows.
    m_fontBox = new QComboBox(this);
    m_fontBox->setObjectName(Name(IDC_FONT));
    m_fontBox->setEditable(true);
    m_fontBox->setInsertPolicy(QComboBox::NoInsert);
    m_fontBox->addItems({"Arial", "Courier New", "Times New Roman"});
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(Name(IDC_SIZE));
    m_sizeBox->setEditable(true);
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    // Only offers common sizes; since the box is editable, a typed size outside this list still
    // reaches SizeOf in WriteKey.
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_sizeBox->addItem(QString::number(size));
    m_bkButton = new CColorBtn(this);
    m_bkButton->setObjectName(Name(IDC_BK_COLOR));
    m_txtButton = new CColorBtn(this);
    m_txtButton->setObjectName(Name(IDC_TEXT_COLOR));
    // autoDefault is off so this button never becomes the default that Enter would press; the same
    // holds on the other pages' buttons.
    m_fileButton = new QPushButton(QStringLiteral("..."), this);
    m_fileButton->setObjectName(Name(IDC_FILE_BUTTON));
    m_fileButton->setAutoDefault(false);
    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setObjectName(Name(IDC_FILE));
    QLabel* bkPicture = Picture(this, IDC_BK_PICTURE, QStyle::SP_DesktopIcon);
    QLabel* txtPicture = Picture(this, IDC_TEXT_PICTURE, QStyle::SP_FileIcon);
    QLabel* hPicture = Picture(this, IDC_H_PICTURE, QStyle::SP_ArrowRight);
    QLabel* vPicture = Picture(this, IDC_V_PICTURE, QStyle::SP_ArrowDown);

    // Each field has its caption, in the language of the texts; a caption
    // names its field as the label's buddy and goes with it when hidden.
    auto caption = [this](const char* key, QWidget* buddy) {
        // Show(Text(key)) looks the caption up by its text key and converts it for display.
        auto* label = new QLabel(Show(Text(key)), this);
        label->setBuddy(buddy);
        return label;
    };
    QLabel* fontCaption = caption("IDS_FONT", m_fontBox);
    QLabel* sizeCaption = caption("IDS_FMT_SIZE", m_sizeBox);
    QLabel* bkCaption = caption("IDS_BKCOLOR", m_bkButton);
    QLabel* txtCaption = caption("IDS_TXTCOLOR", m_txtButton);
    QLabel* fileCaption = caption("IDS_FMT_TEXT_FILE", m_fileEdit);

    m_horizontal = new QButtonGroup(this);
    m_vertical = new QButtonGroup(this);
    auto* hRow = new QHBoxLayout;
    auto* vRow = new QHBoxLayout;
    const char* horizontal[3] = {"IDS_FMT_LEFT", "IDS_FMT_HCENTER", "IDS_FMT_RIGHT"};
    const char* vertical[3] = {"IDS_FMT_TOP", "IDS_FMT_VCENTER", "IDS_FMT_BOTTOM"};
    // Button i gets group id i (0 left or top, 1 centre, 2 right or bottom) and the object name
    // IDC_LEFT+i or IDC_TOP+i, so i = 2 gives "c1148" and "c1152". These group ids are what
    // checkedId hands to PositionOf in WriteKey.
    for (int i = 0; i < 3; ++i) {
        auto* h = new QRadioButton(Show(Text(horizontal[i])), this);
        h->setObjectName(Name(IDC_LEFT + i));
        m_horizontal->addButton(h, i);
        hRow->addWidget(h);
        auto* v = new QRadioButton(Show(Text(vertical[i])), this);
        v->setObjectName(Name(IDC_TOP + i));
        m_vertical->addButton(v, i);
        vRow->addWidget(v);
    }
    hRow->addStretch(1);
    vRow->addStretch(1);
    // A row of radio buttons has no single field, so each caption takes the row's first button as
    // its buddy.
    QLabel* hCaption = caption("IDS_FMT_HORIZONTAL", m_horizontal->button(0));
    QLabel* vCaption = caption("IDS_FMT_VERTICAL", m_vertical->button(0));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileButton);
    fileRow->addWidget(m_fileEdit, 1);
    // Column 0 holds the right-aligned picture, 1 the caption and 2 the field, and only column 2
    // stretches. The font, size and file rows have no picture.
    auto* grid = new QGridLayout;
    grid->addWidget(fontCaption, 0, 1);
    grid->addWidget(m_fontBox, 0, 2);
    grid->addWidget(sizeCaption, 1, 1);
    grid->addWidget(m_sizeBox, 1, 2);
    grid->addWidget(bkPicture, 2, 0, Qt::AlignRight);
    grid->addWidget(bkCaption, 2, 1);
    grid->addWidget(m_bkButton, 2, 2);
    grid->addWidget(txtPicture, 3, 0, Qt::AlignRight);
    grid->addWidget(txtCaption, 3, 1);
    grid->addWidget(m_txtButton, 3, 2);
    grid->addWidget(fileCaption, 4, 1);
    grid->addLayout(fileRow, 4, 2);
    grid->addWidget(hPicture, 5, 0, Qt::AlignRight);
    grid->addWidget(hCaption, 5, 1);
    grid->addLayout(hRow, 5, 2);
    grid->addWidget(vPicture, 6, 0, Qt::AlignRight);
    grid->addWidget(vCaption, 6, 1);
    grid->addLayout(vRow, 6, 2);
    grid->setColumnStretch(2, 1);
    Body()->addLayout(grid);
    Body()->addStretch(1);

    // The key's show flags choose the controls.
    SettingDisplay table;
    const std::vector<std::vector<QWidget*>> byFlag = {
        {m_fontBox, fontCaption},
        {m_sizeBox, sizeCaption},
        {m_bkButton, bkPicture, bkCaption},
        {m_txtButton, txtPicture, txtCaption},
        {m_fileButton, m_fileEdit, fileCaption},
        {hPicture, vPicture, hCaption, vCaption},
    };
    const int flags[6] = {table.GetShowFlag0(keyId), table.GetShowFlag1(keyId), table.GetShowFlag2(keyId),
                          table.GetShowFlag3(keyId), table.GetShowFlag4(keyId), table.GetShowFlag5(keyId)};
    // A group shows only when its flag is exactly 1; any other value hides it. Index f of byFlag
    // pairs with flags[f], so the two lists must stay in the same order.
    for (std::size_t f = 0; f < byFlag.size(); ++f)
        for (QWidget* widget : byFlag[f]) widget->setVisible(flags[f] == 1);
    // The radio buttons sit inside the row layouts rather than in byFlag, so flag 5, which already
    // hides the pictures and captions of both rows, is applied to them here.
    for (QButtonGroup* group : {m_horizontal, m_vertical})
        for (QAbstractButton* button : group->buttons()) button->setVisible(flags[5] == 1);

    connect(m_fileButton, &QPushButton::clicked, this, &PageScriptKeyDisplayFmt::OnButtonTextFile);
}

PageScriptKeyDisplayFmt::~PageScriptKeyDisplayFmt() = default;

PageScriptKeyDisplayFmt::Key PageScriptKeyDisplayFmt::GetKey() const {
    // The case numbers are the positions in this title list, so reordering the list changes which
    // key a page loads and writes; any other result gives None.
    switch (FindKeyByTitle({"IDS_RADIOINSTRUCTION", "IDS_RADIOFINALMESSAGE", "IDS_RADIOTEXT", "IDS_RADIOIMAGE"})) {
        case 0:
            return Key::Instruction;
        case 1:
            return Key::FinalMessage;
        case 2:
            return Key::Text;
        case 3:
            return Key::Image;
        default:
            return Key::None;
    }
}

// For Key::None the members keep their declared starting values: white background, black text,
// position 0, size 0, empty font and file.
void PageScriptKeyDisplayFmt::OnInitDialog() {
    const Key key = GetKey();
    if (key == Key::Instruction || key == Key::FinalMessage) {
        // What the key holds; the rest keeps the page's starting values.
        const ScriptKeyDisplayFmt* format =
            key == Key::Instruction ? Settings().GetInstructionFormatKey() : Settings().GetFinalMessageFormatKey();
        format->GetFile(m_file);
        format->GetPosition(m_position);
        format->GetBkColor(m_bkColor);
        format->GetTxtColor(m_txtColor);
        format->GetFont(m_font);
        format->GetSize(m_size);
    } else if (key == Key::Text) {
        // What the runner would use: TEXT_FORMAT, else INSTRUCTION_FORMAT,
        // else white on black, centred.
        DISPLAY_FORMAT format;
        Script()->GetTextDisplay(&format);
        m_file = format.file;
        m_position = format.position;
        m_bkColor = format.bkColor;
        m_txtColor = format.txtColor;
        m_font = format.font;
        m_size = format.size;
    } else if (key == Key::Image) {
        // An image format carries only a background colour and a position, so the text colour,
        // font, size and file keep their starting values; WriteKey writes only these two fields
        // for Image.
        DISPLAY_FORMAT format;
        Script()->GetImageDisplay(&format);
        m_bkColor = format.bkColor;
        m_position = format.position;
    }
    ShowValues();
}

// The size is shown as a plain number, so an unset size of 0 shows "0".
void PageScriptKeyDisplayFmt::ShowValues() {
    m_bkButton->SetColor(m_bkColor);
    m_txtButton->SetColor(m_txtColor);
    m_fontBox->setEditText(Show(m_font));
    m_sizeBox->setEditText(QString::number(m_size));
    m_fileEdit->setText(Show(m_file));
    int horizontal = -1, vertical = -1;
    // The radio buttons change only when ChoicesOf maps the position to a pair; otherwise they
    // keep their current state, which at first is none checked.
    if (displayposition::ChoicesOf(m_position, horizontal, vertical)) {
        Select(m_horizontal, horizontal);
        Select(m_vertical, vertical);
    }
}

// Asks for one existing .txt file. A cancelled or empty choice leaves the edit as it was.
void PageScriptKeyDisplayFmt::OnButtonTextFile() {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.filter = "(.txt) (*.txt)";
    request.defaultExtension = "txt";
    request.parent = this;
    std::vector<std::string> paths;
    if (!GetFileChooser().Choose(request, paths) || paths.empty()) return;
    // The runners take text files from the stimuli folder: the name alone.
    m_fileEdit->setText(QString::fromStdString(platform::DecodeForDisplay(displayposition::FileNameOf(paths[0]))));
}

// Reads every control back into the members before writing, so values the page started with are
// replaced even when their controls are hidden.
bool PageScriptKeyDisplayFmt::WriteKey(ScriptSectionSettings& settings) {
    // checkedId is -1 when no button in a row is checked. A negative result keeps the loaded
    // m_position, so a position with no radio pair survives an unchanged page.
    const int position = displayposition::PositionOf(m_horizontal->checkedId(), m_vertical->checkedId());
    if (position >= 0) m_position = position;
    m_size = displayposition::SizeOf(m_sizeBox->currentText().toStdString());
    m_bkColor = m_bkButton->GetColor();
    m_txtColor = m_txtButton->GetColor();
    m_font = Bytes(m_fontBox->currentText());
    m_file = Bytes(m_fileEdit->text());
    // A nonzero group number writes the key as the group's; zero writes it as the common one.
    const int source = GetGroupNumber() != 0 ? SOURCE_GROUP : SOURCE_COMMON;
    switch (GetKey()) {
        case Key::Instruction:
            settings.SetInstructionFormat(m_file.c_str(), m_position, m_bkColor, m_txtColor, m_font.c_str(), m_size,
                                          source);
            break;
        case Key::FinalMessage:
            settings.SetFinalMessageFormat(m_file.c_str(), m_position, m_bkColor, m_txtColor, m_font.c_str(), m_size,
                                           source);
            break;
        // TEXT_FORMAT takes no file, and IMAGE_FORMAT only position and background. Key::None
        // writes nothing, yet the page still passes.
        case Key::Text:
            settings.SetTextFormat(m_position, m_bkColor, m_txtColor, m_font.c_str(), m_size, source);
            break;
        case Key::Image:
            settings.SetImageFormat(m_position, m_bkColor, source);
            break;
        case Key::None:
            break;
    }
    return true;
}
