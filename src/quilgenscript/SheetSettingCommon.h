#pragma once
// The settings wizard: one page per key the user ticked in the settings
// dialog, in the order of the setting-key table, each editing one key of one
// settings group of the script (see SettingPage for what a page does on
// Next, Back and Finish). Finish is offered on the last page only; a page
// that refuses Next or Finish stays. DoModal gives ID_WIZFINISH when the
// user ended with Finish (the pages have then stored the group), IDCANCEL
// otherwise.
#include <QWizard>
#include <functional>
#include <string>
#include <vector>

class ScriptBase;
class SettingPage;

class SheetSettingCommon : public QWizard {
    Q_OBJECT

public:
    static constexpr int ID_WIZFINISH = 12325;

    // Makes the page of a page type for (script, pageCount, pageIndex from 1,
    // keyId, groupNumber); nullptr for none.
    using PageFactory =
        std::function<SettingPage*(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber)>;

    // keyIds[i] and pageTypes[i] (i below pageCount) are the id and page type
    // of the i-th ticked key; groupNumber is 0 for SETTINGS_COMMON and n for
    // SETTINGS_GROUPn. A page type without a page adds no page.
    SheetSettingCommon(int groupNumber, ScriptBase* script, const int* keyIds, const int* pageTypes, int pageCount,
                       const std::string& caption, QWidget* parent = nullptr, int selectPage = 0);
    ~SheetSettingCommon() override;

    // The element of the group list that Finish stores an existing group
    // into (the settings dialog knows it; by default the pages reckon it
    // from the group number). Given to every page.
    void SetGroupElement(int index);
    // How typed text is written into the script. Given to every page.
    void SetScriptIsUtf8(bool utf8);

    int DoModal();

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    SettingPage* GetPage(int i) const { return m_pages.at(static_cast<std::size_t>(i)); }

    // The page of each type (PAGE_TYPE_... of the setting-key table). The
    // generic page (type 0) is built in; the others register here.
    static void RegisterPageType(int pageType, PageFactory factory);
    static SettingPage* CreatePage(int pageType, ScriptBase* script, int pageCount, int pageIndex, int keyId,
                                   int groupNumber);

private:
    std::vector<SettingPage*> m_pages;
    int m_startPage;
};
