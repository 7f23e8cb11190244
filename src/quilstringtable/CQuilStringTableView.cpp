/*
 * Builds the editor's form and carries the user's choices through it. The language combo switches
 * the config's language and refills the section list. A chosen section fills the grid with its
 * keys and current texts. A chosen row shows the key's caption, its reference text and an editable
 * translation, and Validate hands the typed text to the document. ClearKeyFields runs at each of
 * these changes, so the edit box and Validate act on the row last chosen. The grid's columns are
 * widened to its width at the first update and at each resize.
 */
#include "CQuilStringTableView.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "CQuilStringTableDoc.h"
#include "GridCtrl.h"
#include "LibResourceString.h"
#include "TextCodec.h"

namespace {

QString Name(int id) { return QString("c%1").arg(id); }

}  // namespace

CQuilStringTableView::CQuilStringTableView(CQuilStringTableDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document), m_strings(LibResourceString::GetInstance()) {
    // Each widget's object name is a letter followed by its id, built here and by Name, so the
    // controls can be found by name.
    setObjectName(QString("d%1").arg(IDD));

    m_comboLanguage = new QComboBox(this);
    m_comboLanguage->setObjectName(Name(IDC_COMBO_LANGUAGE));
    m_listSections = new QTreeWidget(this);
    m_listSections->setObjectName(Name(IDC_LIST_SECTIONS));
    m_listSections->setColumnCount(2);
    m_listSections->setRootIsDecorated(false);
    m_listSections->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listSections->setMinimumHeight(110);
    m_caption = new QLabel("...", this);
    m_caption->setObjectName(Name(IDC_CAPTION));
    m_referenceText = new QLabel("...", this);
    m_referenceText->setObjectName(Name(IDC_REFERENCE_TEXT));
    m_referenceText->setTextFormat(Qt::PlainText);
    m_caption->setTextFormat(Qt::PlainText);
    m_editTranslation = new QLineEdit(this);
    m_editTranslation->setObjectName(Name(IDC_EDIT_TRANSLATION));
    m_buttonValidate = new QPushButton(this);
    m_buttonValidate->setObjectName(Name(IDC_VALIDATE));
    m_buttonValidate->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_buttonValidate->setToolTip("validate");
    m_grid = new GridCtrl(this);
    m_grid->setObjectName(Name(IDC_GRID));
    // The view watches the grid's resize events in eventFilter to keep the columns filling it.
    m_grid->installEventFilter(this);

    auto* top = new QGridLayout();
    top->addWidget(m_comboLanguage, 0, 0, Qt::AlignTop);
    top->addWidget(m_listSections, 0, 1, 1, 2);
    top->addWidget(m_caption, 1, 2);
    top->addWidget(m_referenceText, 2, 2);
    top->addWidget(m_buttonValidate, 3, 1, Qt::AlignRight);
    top->addWidget(m_editTranslation, 3, 2);
    top->setColumnStretch(2, 1);
    auto* frame = new QGroupBox(this);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->addWidget(m_grid);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(frame, 1);

    // activated fires only on the user's choice, not on the setCurrentIndex in ChangeLanguage, so
    // a language switch does not loop back here.
    connect(m_comboLanguage, qOverload<int>(&QComboBox::activated), this, &CQuilStringTableView::OnSelchangeLanguage);
    connect(m_listSections, &QTreeWidget::itemSelectionChanged, this, &CQuilStringTableView::OnItemchangedSections);
    connect(m_grid, &GridCtrl::cellSelected, this, [this](int row, int) { OnSelchangedGrid(row); });
    // textEdited ignores the setText calls of OnSelchangedGrid and ClearKeyFields, so only typing
    // enables Validate.
    connect(m_editTranslation, &QLineEdit::textEdited, this, &CQuilStringTableView::OnChangeTranslation);
    connect(m_buttonValidate, &QPushButton::clicked, this, &CQuilStringTableView::OnValidate);
}

// The end of the program ends the stretch of edits.
CQuilStringTableView::~CQuilStringTableView() { m_document->StampIfChanged(); }

QSize CQuilStringTableView::sizeHint() const { return QSize(730, 545); }

// Every text from the language files goes through DecodeForDisplay here before it reaches a
// widget.
QString CQuilStringTableView::Shown(const std::string& bytes) {
    return QString::fromStdString(platform::DecodeForDisplay(bytes));
}

// The grid's fixed set-up runs once, guarded by m_firstUpdate; the language list and the switch
// run on every call, with the codes sorted before they fill the combo.
void CQuilStringTableView::OnInitialUpdate() {
    if (m_firstUpdate) {
        m_firstUpdate = false;
        m_listSections->header()->resizeSection(0, 200);
        m_listSections->header()->resizeSection(1, 350);
        m_listSections->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        m_grid->DeleteAllItems();
        m_grid->SetEditable(false);
        m_grid->SetColumnCount(2);
        m_grid->SetFixedColumnCount(1);
        m_grid->SetSingleRowSelection(true);
        m_grid->SetBackgroundColor(Qt::white);
        // The resize filter stays off until m_firstUpdate is cleared above, so this call gives the
        // columns their first widths.
        FitColumns(m_grid->width());
    }
    m_comboLanguage->clear();
    const int count = m_config.ScanLanguageFiles();
    QStringList codes;
    for (int i = 0; i < count; ++i) codes << QString::fromStdString(m_config.GetLanguageCode(i));
    codes.sort();
    m_comboLanguage->addItems(codes);
    m_language = m_config.GetLanguage();
    ChangeLanguage(m_language);
}

void CQuilStringTableView::ChangeLanguage(const std::string& code) {
    // A pending stamp goes into the file being left.
    m_document->StampIfChanged();
    m_language = code;
    // When the config refuses the code, the view falls back to the language the config keeps, so
    // m_language names the one in use.
    if (!m_config.SetLanguage(code.c_str())) m_language = m_config.GetLanguage();
    RefreshTexts();
    ClearKeyFields();
    // The grid is emptied until a section is chosen again in the refilled list.
    m_grid->SetRowCount(0);
    // findText gives -1 for a code the combo lacks, which leaves no entry shown.
    m_comboLanguage->setCurrentIndex(m_comboLanguage->findText(QString::fromStdString(m_language)));
}

void CQuilStringTableView::RefreshTexts() {
    m_listSections->setHeaderLabels(
        {Shown(m_strings->GetString("IDS_SECTION")), Shown(m_strings->GetString("IDS_TITLE"))});
    m_listSections->headerItem()->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    FillSectionList();
}

void CQuilStringTableView::FillSectionList() {
    // Without the blocker, clearing the list would fire itemSelectionChanged and run
    // OnItemchangedSections in the middle of the fill.
    const QSignalBlocker quiet(m_listSections);
    m_listSections->clear();
    for (int i = 0; i < m_document->GetSectionCount(); ++i) {
        const std::string name = m_document->GetSectionName(i);
        auto* item = new QTreeWidgetItem(m_listSections);
        item->setText(0, Shown(name));
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        // The title is the current language's text under "IDS_" followed by the section name.
        item->setText(1, Shown(m_strings->GetString(("IDS_" + name).c_str())));
        // The raw bytes are kept beside the decoded label, so GetSelectedSection returns the name
        // as the files hold it.
        item->setData(0, Qt::UserRole, QByteArray::fromStdString(name));
    }
}

std::string CQuilStringTableView::GetSelectedSection() const {
    const QList<QTreeWidgetItem*> selected = m_listSections->selectedItems();
    if (selected.isEmpty()) return std::string();
    // The list allows one selected row, so the first selected item is the only one.
    return selected.front()->data(0, Qt::UserRole).toByteArray().toStdString();
}

void CQuilStringTableView::OnItemchangedSections() {
    const std::string section = GetSelectedSection();
    if (section.empty()) return;
    ClearKeyFields();
    FillKeyGrid(section);
}

void CQuilStringTableView::FillKeyGrid(const std::string& section) {
    // Redraw is off while the rows are filled; SetRowCount(0) first drops the previous section's
    // rows.
    m_grid->SetRedraw(false);
    m_grid->SetRowCount(0);
    const int keys = m_document->GetKeyCount(section.c_str());
    m_grid->SetRowCount(keys);
    for (int i = 0; i < keys; ++i) {
        const std::string key = m_document->GetKeyName(section.c_str(), i);
        m_grid->SetItemText(i, 0, Shown(key));
        m_grid->SetItemText(i, 1, Shown(m_document->GetCurrentText(key.c_str(), section.c_str())));
    }
    m_grid->SetRedraw(true);
    m_grid->resizeRowsToContents();
}

// Until a row is chosen the edit is read-only and Validate disabled; OnSelchangedGrid reopens the
// edit.
void CQuilStringTableView::ClearKeyFields() {
    m_key.clear();
    m_caption->clear();
    m_referenceText->clear();
    m_editTranslation->clear();
    m_buttonValidate->setEnabled(false);
    m_editTranslation->setReadOnly(true);
}

void CQuilStringTableView::OnSelchangedGrid(int row) {
    ClearKeyFields();
    m_selectedRow = -1;
    const std::string section = GetSelectedSection();
    // With no section or a negative row, the key fields stay cleared and m_selectedRow stays -1.
    if (section.empty() || row < 0) return;
    m_selectedRow = row;
    m_key = m_grid->GetItemText(row, 0).toStdString();
    m_caption->setText(Shown(CQuilStringTableDoc::CaptionOfKey(m_key)));
    m_referenceText->setText(Shown(m_document->GetReferenceText(m_key.c_str(), section.c_str())));
    std::string translation = m_document->GetCurrentText(m_key.c_str(), section.c_str());
    // A current text starting with '@', such as the "@key@" that CannotSaveText takes for a
    // missing text, is offered as an empty edit.
    if (!translation.empty() && translation[0] == '@') translation.clear();
    m_editTranslation->setText(Shown(translation));
    m_editTranslation->setReadOnly(false);
}

void CQuilStringTableView::OnChangeTranslation() { m_buttonValidate->setEnabled(true); }

// The document checks and writes the text and shows its own box on a refusal, leaving the grid's
// old text. On success the row m_selectedRow takes the typed text and Validate waits for the next
// edit.
void CQuilStringTableView::OnValidate() {
    const std::string section = GetSelectedSection();
    const QString typed = m_editTranslation->text();
    if (!m_document->ValidateTranslation(typed.toStdString(), m_key.c_str(), section.c_str())) return;
    m_grid->SetItemText(m_selectedRow, 1, typed);
    m_grid->resizeRowsToContents();
    m_buttonValidate->setEnabled(false);
}

void CQuilStringTableView::OnSelchangeLanguage(int index) {
    ChangeLanguage(m_comboLanguage->itemText(index).toStdString());
}

void CQuilStringTableView::FitColumns(int gridWidth) {
    // What the grid's width leaves beside the columns is shared equally, the
    // odd pixels going to the first ones. The width is the grid's own, not its
    // viewport's: the viewport follows the key column's width only later.
    QScrollBar* bar = m_grid->verticalScrollBar();
    const int client = gridWidth - 2 * m_grid->frameWidth() - (bar && bar->isVisible() ? bar->width() : 0);
    const int widths[] = {KEY_COLUMN_WIDTH, TEXT_COLUMN_WIDTH};
    const int spare = std::max(0, client - KEY_COLUMN_WIDTH - TEXT_COLUMN_WIDTH);
    // Example: a grid 401 px wide, frame 1, no scroll bar: client 399, spare 49, so the key column
    // gets 100+24+1 = 125 and the text column 250+24 = 274. Below 350 px of client the base widths
    // stay.
    for (int c = 0; c < 2; ++c) m_grid->SetColumnWidth(c, widths[c] + spare / 2 + (c < spare % 2 ? 1 : 0));
}

bool CQuilStringTableView::eventFilter(QObject* watched, QEvent* event) {
    // The columns keep filling the grid when the window changes size.
    if (watched == m_grid && event->type() == QEvent::Resize && !m_firstUpdate)
        FitColumns(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}
