#pragma once
// The settings page of INPUT (template 155): the response categories, one
// entry per category with its key names, sorted; ">>" adds the category
// typed into 1100, "X" deletes the selected one, 1104 chooses its keys in the
// key-choice dialog. Next and Finish write INPUT in the list's order, and
// refuse a list that cannot be written whole, naming what is wrong.
#include "InputCategories.h"
#include "SettingPage.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class PageScriptKeyInput : public SettingPage {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 155,
        IDC_TITLE = 1128,
        IDC_CHOICE = 1100,
        IDC_ADD = 1101,
        IDC_DELETE = 1102,
        IDC_LIST = 1103,
        IDC_KEYS = 1104,
        IDC_CHOICE_LABEL = 1147,
    };

    PageScriptKeyInput(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber);
    ~PageScriptKeyInput() override;

    void OnButtonAddChoice();
    void OnButtonDeleteChoice();
    void OnButtonKeys();

protected:
    void OnInitDialog() override;
    bool WriteKey(ScriptSectionSettings& settings) override;

private:
    void ShowList(int selected);

    InputCategories m_categories;
    QLineEdit* m_choice = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_keys = nullptr;
};
