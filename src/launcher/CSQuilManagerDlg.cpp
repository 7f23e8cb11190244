/*
 * Builds the launcher's window once, then moves texts between QString members and widgets:
 * FillTexts reads the string file and each program's version block into members, and
 * UpdateData(false) pushes them into widgets found by object name, while UpdateData(true) reads
 * back only the two combo boxes. The language lists are filled on the first non-spontaneous show.
 * Picking a text language reloads the string file, refills the members and emits languageChanged.
 * Program buttons start a detached process and minimise the window; the string-table editor runs
 * as a child QProcess while the window stays disabled, and the widgets are refreshed when it ends.
 */
#include "CSQuilManagerDlg.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "AboutBox.h"
#include "LibPath.h"
#include "LibResourceString.h"
#include "Process.h"
#include "Prompt.h"
#include "SplashORVIKabout.h"
#include "SystemAppVersion.h"
#include "TextCodec.h"

namespace {

// Every text taken from the string file or the package configuration goes through the platform
// decoder before it reaches a widget.
QString Display(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// Gives the object name that every findChild lookup here depends on, e.g. 1027 gives "c1027".
QString ControlName(int id) { return QStringLiteral("c%1").arg(id); }

// The button is the icon plus a 6-pixel margin on each side, e.g. 48 gives a fixed 60x60 button.
QPushButton* PictureButton(QWidget* parent, int id, QStyle::StandardPixmap picture, int size) {
    auto* button = new QPushButton(parent);
    button->setObjectName(ControlName(id));
    button->setIcon(parent->style()->standardIcon(picture));
    button->setIconSize(QSize(size, size));
    button->setFixedSize(size + 12, size + 12);
    // Keeps a focused picture button from becoming the dialog's default button, so Enter does not
    // start a program.
    button->setAutoDefault(false);
    return button;
}

QLabel* TextLabel(QWidget* parent, int id, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(ControlName(id));
    label->setAlignment(alignment);
    return label;
}

// The entry that begins with the code, without regard to case; -1 when none
// does (an empty code selects nothing).
int EntryStartingWith(const QComboBox* box, const QString& code) {
    // setCurrentIndex(-1) then leaves the box with no selection.
    if (code.isEmpty()) return -1;
    // The first match in list order wins: with the sorted entries "DE" and "DE-CH", the code "de"
    // selects "DE".
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(code, Qt::CaseInsensitive)) return i;
    return -1;
}

}  // namespace

CSQuilManagerDlg::CSQuilManagerDlg(bool showSplash, QWidget* parent)
    : QDialog(parent), m_strings(LibResourceString::GetInstance()), m_showSplash(showSplash) {
    // With TEMPLATE_ID 102 the object name is "d102".
    setObjectName(QStringLiteral("d%1").arg(TEMPLATE_ID));
    setWindowTitle(QString::fromLatin1(DISPLAY_NAME));
    // A plain window with a title, a system menu, minimise and close buttons, and no maximise
    // button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // FillTexts must run before BuildWidgets, because the help and tools group boxes take their
    // titles from the members when they are built; UpdateData then fills the labels.
    FillTexts();
    BuildWidgets();
    UpdateData(false);
}

CSQuilManagerDlg::~CSQuilManagerDlg() {
    // The launcher waits for the editor it started, as long as it runs: ending
    // here must not end the editor with it.
    if (m_editor && m_editor->state() != QProcess::NotRunning) m_editor->waitForFinished(-1);
}

void CSQuilManagerDlg::BuildWidgets() {
    auto* top = new QHBoxLayout;
    auto* upperLeft = new QVBoxLayout;
    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setObjectName(QStringLiteral("description"));
    m_descriptionLabel->setWordWrap(true);
    m_manualLinkLabel = new QLabel(this);
    m_manualLinkLabel->setObjectName(QStringLiteral("manualLink"));
    m_manualLinkLabel->setTextFormat(Qt::RichText);
    // Activating the link opens the same help index as the help button; the link's href is not
    // used.
    connect(m_manualLinkLabel, &QLabel::linkActivated, this, [this] { OnClickedHelp(); });
    upperLeft->addWidget(m_descriptionLabel);
    upperLeft->addWidget(m_manualLinkLabel);

    auto* choices = new QHBoxLayout;
    m_languageBox = new QComboBox(this);
    m_languageBox->setObjectName(ControlName(IDC_LANGUAGE));
    // activated fires only on a user's choice, so the setCurrentIndex calls in UpdateData do not
    // start a language change.
    connect(m_languageBox, &QComboBox::activated, this, [this] { OnSelChangeLanguage(); });
    choices->addWidget(m_languageBox, 0, Qt::AlignBottom);
    auto* helpGroup = new QGroupBox(m_helpGroupTitle, this);
    helpGroup->setObjectName(ControlName(IDC_HELP_GROUP));
    auto* helpLayout = new QHBoxLayout(helpGroup);
    QPushButton* help = PictureButton(this, IDC_HELP, QStyle::SP_DialogHelpButton, 24);
    connect(help, &QPushButton::clicked, this, [this] { OnClickedHelp(); });
    m_manualLanguageBox = new QComboBox(this);
    m_manualLanguageBox->setObjectName(ControlName(IDC_MANUAL_LANGUAGE));
    connect(m_manualLanguageBox, &QComboBox::activated, this, [this] { OnSelChangeManualLanguage(); });
    helpLayout->addWidget(help);
    helpLayout->addWidget(m_manualLanguageBox);
    choices->addWidget(helpGroup);
    choices->addStretch();
    upperLeft->addStretch();
    upperLeft->addLayout(choices);
    top->addLayout(upperLeft, 1);
    // The about button is 96 pixels, so it is 108x108.
    QPushButton* about = PictureButton(this, IDC_ABOUT, QStyle::SP_MessageBoxInformation, 96);
    connect(about, &QPushButton::clicked, this, [this] { OnClickedAbout(); });
    top->addWidget(about, 0, Qt::AlignTop);

    // One row per program: its button, its name, its version(s).
    struct Row {
        int button;
        QStyle::StandardPixmap picture;
        int label;
        std::vector<int> versions;
    };
    auto group = [this](const QString& title, int id, const std::vector<Row>& rows) {
        auto* box = new QGroupBox(title, this);
        if (id) box->setObjectName(ControlName(id));
        auto* grid = new QGridLayout(box);
        int line = 0;
        for (const Row& row : rows) {
            QPushButton* button = PictureButton(this, row.button, row.picture, 48);
            grid->addWidget(button, line, 0, static_cast<int>(row.versions.size()), 1);
            grid->addWidget(TextLabel(this, row.label), line, 1, static_cast<int>(row.versions.size()), 1);
            for (size_t v = 0; v < row.versions.size(); ++v)
                grid->addWidget(TextLabel(this, row.versions[v], Qt::AlignRight | Qt::AlignVCenter),
                                line + static_cast<int>(v), 2);
            line += static_cast<int>(row.versions.size());
        }
        // The name column takes the spare width, which keeps the versions against the right edge.
        grid->setColumnStretch(1, 1);
        return box;
    };
    // The ZANDREL and MORVATH titles are fixed; only the tools group takes its title from the
    // string file.
    QGroupBox* zandrel = group(
        QStringLiteral("ZANDREL"), 0,
        {{IDC_CONFIG, QStyle::SP_FileDialogDetailedView, IDC_LABEL_CONFIG, {IDC_VERSION_CONFIG, IDC_VERSION_RUNNER}},
         {IDC_GENSCRIPT, QStyle::SP_FileDialogContentsView, IDC_LABEL_GENSCRIPT, {IDC_VERSION_GENSCRIPT}}});
    QGroupBox* morvath = group(QStringLiteral("MORVATH"), 0,
                               {{IDC_SECOND_CONFIG,
                                 QStyle::SP_DriveNetIcon,
                                 IDC_LABEL_SECOND_CONFIG,
                                 {IDC_VERSION_SECOND_CONFIG, IDC_VERSION_WEB_RUNNER}}});
    QGroupBox* tools = group(
        m_toolsGroupTitle, IDC_TOOLS,
        {{IDC_STRINGTABLE, QStyle::SP_FileDialogInfoView, IDC_LABEL_STRINGTABLE, {IDC_VERSION_STRINGTABLE}},
         {IDC_POSTPROCESSING, QStyle::SP_FileDialogListView, IDC_LABEL_POSTPROCESSING, {IDC_VERSION_POSTPROCESSING}}});

    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(zandrel);
    page->addWidget(morvath);
    page->addWidget(tools);

    // The buttons are looked up by object name, so this has to run after the groups above have
    // created them.
    auto clicked = [this](int id, auto handler) {
        connect(findChild<QPushButton*>(ControlName(id)), &QPushButton::clicked, this, handler);
    };
    // Index 0 and index 1 choose the first and the second configuration program in the package
    // configuration.
    clicked(IDC_CONFIG, [this] { LaunchProgram(m_config.GetConfigProgramPath(0)); });
    clicked(IDC_GENSCRIPT, [this] { LaunchProgram(m_config.GetGenScriptProgramPath()); });
    clicked(IDC_SECOND_CONFIG, [this] { LaunchProgram(m_config.GetConfigProgramPath(1)); });
    clicked(IDC_POSTPROCESSING, [this] { LaunchProgram(m_config.GetPostProcessingProgramPath()); });
    // The string-table editor is started apart from the other programs: it is waited for, and the
    // window is not minimised.
    clicked(IDC_STRINGTABLE, [this] { StartStringTableEditor(); });
}

void CSQuilManagerDlg::FillTexts() {
    auto text = [this](const char* key) { return Display(m_strings->GetString(key)); };
    m_labelConfig = text("IDS_APPSQUILCONFIG");
    m_labelGenScript = text("IDS_APPQUILGENSCRIPT");
    // The second configuration program has no text of its own.
    m_labelSecondConfig = text("IDS_APPSQUILCONFIG");
    m_labelPostProcessing = text("IDS_APPQUILPOSTPROCESSING");
    m_labelStringTable = text("IDS_APPQUILSTRINGTABLE");
    m_description = text("IDS_MANAGER_DESCRIPTION");
    m_helpGroupTitle = text("IDS_GROUP_HELP");
    m_toolsGroupTitle = text("IDS_GROUP_TOOLS");
    // The translated text is HTML-escaped, so markup characters in a translation show as they are
    // inside the rich-text label.
    m_manualLink = QStringLiteral("<a href=\"index.htm\">%1</a>").arg(text("IDS_MANAGER_MANUAL").toHtmlEscaped());

    // The version lines are read from the program files each time FillTexts runs, that is at
    // construction and after each change of the text language.
    m_versionConfig = Display(BuildVersionText(m_config.GetConfigProgramPath(0)));
    // The runner versions come from the experiment program paths, and each is shown as the second
    // version line under its configuration button.
    m_versionRunner = Display(BuildVersionText(m_config.GetExperimentProgramPath(0)));
    m_versionGenScript = Display(BuildVersionText(m_config.GetGenScriptProgramPath()));
    m_versionSecondConfig = Display(BuildVersionText(m_config.GetConfigProgramPath(1)));
    m_versionWebRunner = Display(BuildVersionText(m_config.GetExperimentProgramPath(1)));
    m_versionPostProcessing = Display(BuildVersionText(m_config.GetPostProcessingProgramPath()));
    m_versionStringTable = Display(BuildVersionText(m_config.GetLanguageManagerProgramPath()));
}

std::string CSQuilManagerDlg::BuildVersionText(const std::string& path) const {
    // The line always begins with the file title; only the version part depends on the block.
    const std::string name = LibPath(path.c_str()).GetFileTitle();
    // When the file is missing or carries no valid block, the not-available text of the current
    // language stands in the version part.
    std::string version = m_strings->GetString("IDS_NON_AVAILABLE");
    SystemAppVersion block(path.c_str());
    if (block.IsValid()) version = block.GetProductVersion(4);
    return name + " " + version;
}

void CSQuilManagerDlg::UpdateData(bool fromWidgets) {
    // Only the two combo boxes are read back; the labels only receive text.
    if (fromWidgets) {
        m_language = m_languageBox->currentText();
        m_manualLanguage = m_manualLanguageBox->currentText();
        return;
    }
    auto set = [this](int id, const QString& text) {
        // An id with no matching widget is passed over without any message.
        if (auto* label = findChild<QLabel*>(ControlName(id))) label->setText(text);
    };
    set(IDC_LABEL_STRINGTABLE, m_labelStringTable);
    set(IDC_LABEL_CONFIG, m_labelConfig);
    set(IDC_LABEL_GENSCRIPT, m_labelGenScript);
    set(IDC_LABEL_SECOND_CONFIG, m_labelSecondConfig);
    set(IDC_LABEL_POSTPROCESSING, m_labelPostProcessing);
    set(IDC_VERSION_STRINGTABLE, m_versionStringTable);
    set(IDC_VERSION_CONFIG, m_versionConfig);
    set(IDC_VERSION_RUNNER, m_versionRunner);
    set(IDC_VERSION_GENSCRIPT, m_versionGenScript);
    set(IDC_VERSION_SECOND_CONFIG, m_versionSecondConfig);
    set(IDC_VERSION_WEB_RUNNER, m_versionWebRunner);
    set(IDC_VERSION_POSTPROCESSING, m_versionPostProcessing);
    m_descriptionLabel->setText(m_description);
    m_manualLinkLabel->setText(m_manualLink);
    for (const auto& [id, title] :
         {std::pair{IDC_HELP_GROUP, &m_helpGroupTitle}, std::pair{IDC_TOOLS, &m_toolsGroupTitle}})
        if (auto* box = findChild<QGroupBox*>(ControlName(id))) box->setTitle(*title);
    // Each label's button carries the program's name too.
    const std::pair<int, const QString*> buttons[] = {{IDC_CONFIG, &m_labelConfig},
                                                      {IDC_GENSCRIPT, &m_labelGenScript},
                                                      {IDC_SECOND_CONFIG, &m_labelSecondConfig},
                                                      {IDC_STRINGTABLE, &m_labelStringTable},
                                                      {IDC_POSTPROCESSING, &m_labelPostProcessing}};
    for (const auto& [id, text] : buttons)
        if (auto* button = findChild<QPushButton*>(ControlName(id))) button->setToolTip(*text);
    // The selection follows the stored code; when no entry starts with it, the box ends with no
    // selection.
    m_languageBox->setCurrentIndex(EntryStartingWith(m_languageBox, m_language));
    m_manualLanguageBox->setCurrentIndex(EntryStartingWith(m_manualLanguageBox, m_manualLanguage));
}

void CSQuilManagerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, so the language lists and the splash are set up only once, on the first show
    // caused by show().
    if (!m_initialised && !event->spontaneous()) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CSQuilManagerDlg::OnInitDialog() {
    if (m_showSplash) {
        // The splash text is the display name followed by a newline.
        m_splash = std::make_unique<SplashORVIKabout>((std::string(DISPLAY_NAME) + "\n").c_str());
        // The splash is shown only if Create succeeds, but the object is kept either way until
        // done().
        if (m_splash->Create()) {
            m_splash->show();
            // Paints the splash at once, because the scans below run before the event loop gets a
            // chance to paint it.
            m_splash->repaint();
        }
    }

    // The boxes list the codes sorted.
    std::vector<QString> codes;
    // ScanLanguageFiles returns the count that bounds GetLanguageCode's index.
    const int count = m_config.ScanLanguageFiles();
    for (int i = 0; i < count; ++i) codes.push_back(Display(m_config.GetLanguageCode(i)));
    // The codes are sorted by QString ordering, which is case-sensitive.
    std::sort(codes.begin(), codes.end());
    m_languageBox->clear();
    for (const QString& code : codes) m_languageBox->addItem(code);
    m_language = Display(m_config.GetLanguage());

    codes.clear();
    const int manuals = m_config.ScanHelpLanguages();
    for (int i = 0; i < manuals; ++i) codes.push_back(Display(m_config.GetHelpLanguageCode(i)));
    std::sort(codes.begin(), codes.end());
    m_manualLanguageBox->clear();
    for (const QString& code : codes) m_manualLanguageBox->addItem(code);
    // When no manual is found, m_manualLanguage keeps its earlier value, which is empty on the
    // first show, so nothing is selected.
    if (manuals > 0) m_manualLanguage = Display(m_config.GetHelpLanguage());

    UpdateData(false);
}

void CSQuilManagerDlg::done(int result) {
    // The splash goes with the window (a window of its own still open closes).
    m_splash.reset();
    QDialog::done(result);
}

void CSQuilManagerDlg::ShowCannotStart(const std::string& path) {
    // The message is the localised text, " : ", then the path.
    platform::GetPrompt().Show(DISPLAY_NAME, m_strings->GetString("IDS_CANNOT_FIND_APPLICATION") + " : " + path,
                               platform::PromptButtons::Ok, platform::PromptIcon::Error);
}

void CSQuilManagerDlg::LaunchProgram(const std::string& path) {
    // The path alone is the whole argument vector: blanks or quotes in it
    // never make it a command line.
    if (platform::StartProgram({path})) {
        // The window is minimised only after a successful start; on failure it stays up and shows
        // the box.
        showMinimized();
        return;
    }
    ShowCannotStart(path);
}

void CSQuilManagerDlg::StartStringTableEditor() {
    // Only one editor runs at a time; while it runs, any further request is ignored.
    if (m_editor) return;
    m_editorPath = m_config.GetLanguageManagerProgramPath();
    m_editor = new QProcess(this);
    // The editor's output and input go to the launcher's own terminal.
    m_editor->setProcessChannelMode(QProcess::ForwardedChannels);
    m_editor->setInputChannelMode(QProcess::ForwardedInputChannel);
    // A normal end and a failed start both lead to OnEditorFinished, which returns at once when
    // the process has already been dropped.
    connect(m_editor, &QProcess::finished, this, [this] { OnEditorFinished(); });
    connect(m_editor, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other process errors, such as a crash, are left to the finished signal that QProcess
        // emits after them.
        if (error != QProcess::FailedToStart) return;
        ShowCannotStart(m_editorPath);
        OnEditorFinished();
    });
    // Disabled, not frozen: the window repaints and answers the foreground
    // request while the editor runs.
    setEnabled(false);
    // The path bytes are decoded as a file name in the local encoding; the editor gets no
    // arguments.
    m_editor->start(QFile::decodeName(QByteArray::fromStdString(m_editorPath)), QStringList());
}

void CSQuilManagerDlg::OnEditorFinished() {
    if (!m_editor) return;
    // deleteLater is needed because this can run inside the QProcess's own signal.
    m_editor->deleteLater();
    m_editor = nullptr;
    setEnabled(true);
    // Re-enables the window and pushes the members into the widgets again.
    UpdateData(false);
}

bool CSQuilManagerDlg::IsWaitingForEditor() const { return m_editor != nullptr; }

void CSQuilManagerDlg::OnSelChangeLanguage() {
    // The chosen code is read into m_language first, and this method takes it from there.
    UpdateData(true);
    const std::string code = m_language.toStdString();
    // The file path is asked for after the code is set, so it names the new language's file.
    m_config.SetLanguage(code.c_str());
    const std::string path = m_config.GetLanguageFilePath();
    // On success the members are refilled and the widgets refreshed, and the signal hands the code
    // on so that Qt's own texts follow as well.
    if (m_strings->Init(nullptr, path.c_str())) {
        FillTexts();
        UpdateData(false);
        emit languageChanged(QString::fromStdString(code));
        return;
    }
    // On failure the old texts stay on screen, while the configuration keeps the code that was
    // already set.
    platform::GetPrompt().Show(DISPLAY_NAME, "Ressource file not found " + path, platform::PromptButtons::Ok,
                               platform::PromptIcon::None);
}

void CSQuilManagerDlg::OnSelChangeManualLanguage() {
    UpdateData(true);
    const std::string code = m_manualLanguage.toStdString();
    // The manual language is only stored in the configuration; nothing is redrawn.
    m_config.SetHelpLanguage(code.c_str());
}

void CSQuilManagerDlg::OnClickedHelp() { m_config.OpenHelp(PackageConfig::HELP_INDEX); }

void CSQuilManagerDlg::OnClickedAbout() {
    AboutBox box(4, "", "", this);
    box.DoModal();
}

void CSQuilManagerDlg::OnForegroundRequest() {
    // Each request is counted, and GetRaiseCount reads the count.
    ++m_raiseCount;
    // A minimised window is restored first, so that raising and activating it make it visible.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}
