#pragma once
// The frame every page of the settings wizard shares, and its contract with
// the wizard (SheetSettingCommon) and the script.
//
// A page edits one key of one settings group. It shows the key's title and
// the group it belongs to (read-only edit 500) above its own controls, which
// it puts into Body(). The wizard creates the pages in the order of the
// ticked keys; the page then:
//  - on its first showing takes its own copy of the script's current
//    settings group (Settings()) and loads its key into its controls
//    (OnInitDialog, once; going Back and forward again does not reload);
//  - on Next and Finish takes a fresh copy of the script's current settings
//    group, writes its key into it (WriteKey) and hands it back to the script
//    (ScriptBase::SetSettings), so what the other pages handed over stays,
//    also after Back; a WriteKey that refuses keeps the page open and the
//    script unchanged;
//  - on Finish (offered on the last page only) also stores the group into
//    the script's group list: a new SETTINGS_COMMON goes first, a new group
//    is appended, an existing group is stored into its element.
// Back and Cancel write nothing of the page.
#include <QWizardPage>
#include <initializer_list>
#include <string>

#include "ScriptSectionSettings.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class ScriptBase;

class SettingPage : public QWizardPage {
    Q_OBJECT

public:
    enum Control : int { IDC_GROUP = 500 };

    // pageIndex counts from 1; groupNumber is 0 for SETTINGS_COMMON and n for
    // SETTINGS_GROUPn. templateId names the page ("d" + id) and
    // titleControlId its centred title.
    SettingPage(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber, int templateId,
                int titleControlId, QWidget* parent = nullptr);
    ~SettingPage() override;

    int GetKeyId() const { return m_keyId; }
    int GetGroupNumber() const { return m_groupNumber; }
    // The text of the key's label (bytes of the language file).
    const std::string& GetTitle() const { return m_title; }

    // The element of the script's group list that Finish stores an existing
    // group into; by default the group number when SETTINGS_COMMON is
    // present, else the group number - 1. The wizard sets it.
    void SetGroupElement(int index) { m_groupElement = index; }
    int GetGroupElement() const;
    // How typed text is written into the script (else Windows-1252).
    void SetScriptIsUtf8(bool utf8) { m_utf8 = utf8; }

    // What Next and Finish do (the wizard calls them through validatePage):
    // false keeps the page.
    bool OnWizardNext();
    bool OnWizardFinish();

    // QWizardPage
    void initializePage() final;
    void cleanupPage() final;
    bool validatePage() final;

protected:
    // First showing: Settings() holds the page's copy; load the key into the
    // controls.
    virtual void OnInitDialog() = 0;
    // Next and Finish: write the page's key, and nothing else, into settings
    // (a fresh copy of the script's current group). false refuses: the page
    // has said why in a box and stays.
    virtual bool WriteKey(ScriptSectionSettings& settings) = 0;

    // The page's copy of the group, taken on its first showing.
    ScriptSectionSettings& Settings() { return m_settings; }
    ScriptBase* Script() const { return m_script; }
    // Where the page puts its controls, below the title and the group text.
    QVBoxLayout* Body() const { return m_body; }

    // Index of the first label key whose text equals the page's title; -1
    // when none (pages serving several keys find theirs this way).
    int FindKeyByTitle(std::initializer_list<const char*> labelKeys) const;

    std::string Text(const char* key) const;
    QString Show(const std::string& bytes) const;
    std::string Bytes(const QString& text) const;
    // A box with the text alone and an OK button.
    void Message(const std::string& text) const;

private:
    void StoreGroup();

    int m_keyId;
    bool m_lastPage;
    int m_groupNumber;
    int m_groupElement = -1;
    bool m_utf8 = false;
    bool m_initialised = false;
    std::string m_title;
    std::string m_groupText;
    ScriptSectionSettings m_settings;
    ScriptBase* m_script;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_groupEdit = nullptr;
    QVBoxLayout* m_body = nullptr;
};
