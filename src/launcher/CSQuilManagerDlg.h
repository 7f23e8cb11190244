#pragma once
// The launcher's only window: one picture button per program of the suite with
// the program's name and version, the language of the texts and of the
// manuals for the whole suite, the help and the about box.
//
// Programs start detached with their path as their whole argument vector and
// the window minimises. The string-table editor is waited for: the window is
// disabled while it runs (it still repaints) and comes back when it ends, so
// that a language it created is offered at once.
#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "PackageConfig.h"

class LibResourceString;
class QComboBox;
class QLabel;
class QProcess;
class QPushButton;
class SplashORVIKabout;

class CSQuilManagerDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int TEMPLATE_ID = 102;
    // Controls, by their resource numbers (object names "c" + number).
    static constexpr int IDC_LANGUAGE = 1002;
    static constexpr int IDC_LABEL_STRINGTABLE = 1003;
    static constexpr int IDC_LABEL_CONFIG = 1004;
    static constexpr int IDC_LABEL_GENSCRIPT = 1005;
    static constexpr int IDC_LABEL_POSTPROCESSING = 1006;
    static constexpr int IDC_LABEL_SECOND_CONFIG = 1007;
    static constexpr int IDC_MANUAL_LANGUAGE = 1008;
    static constexpr int IDC_VERSION_CONFIG = 1009;
    static constexpr int IDC_VERSION_GENSCRIPT = 1010;
    static constexpr int IDC_VERSION_SECOND_CONFIG = 1011;
    static constexpr int IDC_VERSION_STRINGTABLE = 1012;
    static constexpr int IDC_VERSION_POSTPROCESSING = 1013;
    static constexpr int IDC_VERSION_WEB_RUNNER = 1014;
    static constexpr int IDC_TOOLS = 1015;
    static constexpr int IDC_VERSION_RUNNER = 1016;
    static constexpr int IDC_HELP_GROUP = 1020;
    static constexpr int IDC_GENSCRIPT = 1026;
    static constexpr int IDC_CONFIG = 1027;
    static constexpr int IDC_ABOUT = 1028;
    static constexpr int IDC_STRINGTABLE = 1029;
    static constexpr int IDC_POSTPROCESSING = 1030;
    static constexpr int IDC_SECOND_CONFIG = 1031;
    static constexpr int IDC_HELP = 1032;

    // The name the about box and the splash show.
    static constexpr const char* DISPLAY_NAME = "Zandrel Package Manager";

    // showSplash: the splash window when the dialog first shows (tests of the
    // buttons leave it out, since it takes the first click).
    explicit CSQuilManagerDlg(bool showSplash = true, QWidget* parent = nullptr);
    ~CSQuilManagerDlg() override;

    // "<file title> <version>", the version being the product version with its
    // four parts, or the text of IDS_NON_AVAILABLE when the file is missing or
    // carries no version block.
    std::string BuildVersionText(const std::string& path) const;

    // A later launcher asked this one to come to the front.
    void OnForegroundRequest();
    int GetRaiseCount() const { return m_raiseCount; }

    // True while the string-table editor started from here runs.
    bool IsWaitingForEditor() const;

    const QString& GetLanguage() const { return m_language; }
    const QString& GetManualLanguage() const { return m_manualLanguage; }
    SplashORVIKabout* GetSplash() const { return m_splash.get(); }

signals:
    // The texts were read again in the language of the code given.
    void languageChanged(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildWidgets();
    void FillTexts();
    void OnInitDialog();
    // Members to widgets (FALSE) or widgets to members (TRUE).
    void UpdateData(bool fromWidgets);

    void LaunchProgram(const std::string& path);
    void StartStringTableEditor();
    void OnEditorFinished();
    void ShowCannotStart(const std::string& path);
    void OnSelChangeLanguage();
    void OnSelChangeManualLanguage();
    void OnClickedHelp();
    void OnClickedAbout();

    PackageConfig m_config;
    LibResourceString* m_strings = nullptr;
    bool m_showSplash = true;
    bool m_initialised = false;
    int m_raiseCount = 0;

    QString m_language;
    QString m_manualLanguage;
    // Labels 1003, 1004, 1005, 1007, 1006.
    QString m_labelStringTable, m_labelConfig, m_labelGenScript, m_labelSecondConfig, m_labelPostProcessing;
    // Versions 1012, 1009, 1016, 1010, 1011, 1014, 1013.
    QString m_versionStringTable, m_versionConfig, m_versionRunner, m_versionGenScript, m_versionSecondConfig,
        m_versionWebRunner, m_versionPostProcessing;
    QString m_description;
    QString m_manualLink;
    // Titles of the group boxes 1020 and 1015.
    QString m_helpGroupTitle, m_toolsGroupTitle;

    QComboBox* m_languageBox = nullptr;
    QComboBox* m_manualLanguageBox = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_manualLinkLabel = nullptr;

    std::unique_ptr<SplashORVIKabout> m_splash;
    QProcess* m_editor = nullptr;
    std::string m_editorPath;
};
