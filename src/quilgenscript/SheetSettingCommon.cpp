/*
 * Page types map to factories in one function-static table holding the five built-in pages;
 * RegisterPageType adds or replaces entries. The wizard asks CreatePage for one page per ticked
 * key, numbering them from 1, and skips types without a page. SetGroupElement and SetScriptIsUtf8
 * pass values on to the pages made, and DoModal picks the start page and turns the dialog result
 * into ID_WIZFINISH or IDCANCEL.
 */
#include "SheetSettingCommon.h"

#include <QAbstractButton>
#include <map>

#include "PageScriptKeyBase.h"
#include "PageScriptKeyDisplayFmt.h"
#include "PageScriptKeyFeedback.h"
#include "PageScriptKeyInput.h"
#include "PageScriptKeyTrialOrder.h"
#include "Prompt.h"
#include "ScriptBase.h"
#include "SettingDisplay.h"
#include "TextCodec.h"

namespace {

std::map<int, SheetSettingCommon::PageFactory>& Factories() {
    // Built on first call, so registrations go into the same table the wizard later reads; each
    // lambda upcasts so all entries share PageFactory's signature.
    static std::map<int, SheetSettingCommon::PageFactory> factories{
        {PAGE_TYPE_BASE,
         [](ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber) {
             return static_cast<SettingPage*>(new PageScriptKeyBase(script, pageCount, pageIndex, keyId, groupNumber));
         }},
        {PAGE_TYPE_TRIAL_ORDER,
         [](ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber) {
             return static_cast<SettingPage*>(
                 new PageScriptKeyTrialOrder(script, pageCount, pageIndex, keyId, groupNumber));
         }},
        {PAGE_TYPE_DISPLAY_FMT,
         [](ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber) {
             return static_cast<SettingPage*>(
                 new PageScriptKeyDisplayFmt(script, pageCount, pageIndex, keyId, groupNumber));
         }},
        {PAGE_TYPE_INPUT,
         [](ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber) {
             return static_cast<SettingPage*>(new PageScriptKeyInput(script, pageCount, pageIndex, keyId, groupNumber));
         }},
        {PAGE_TYPE_FEEDBACK, [](ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber) {
             return static_cast<SettingPage*>(
                 new PageScriptKeyFeedback(script, pageCount, pageIndex, keyId, groupNumber));
         }}};
    return factories;
}

}  // namespace

void SheetSettingCommon::RegisterPageType(int pageType, PageFactory factory) {
    // An existing entry, built-in ones included, is replaced; an empty factory makes CreatePage
    // return nullptr for that type.
    Factories()[pageType] = std::move(factory);
}

SettingPage* SheetSettingCommon::CreatePage(int pageType, ScriptBase* script, int pageCount, int pageIndex, int keyId,
                                            int groupNumber) {
    const auto found = Factories().find(pageType);
    // An unknown type and an empty factory both give nullptr.
    if (found == Factories().end() || !found->second) return nullptr;
    return found->second(script, pageCount, pageIndex, keyId, groupNumber);
}

SheetSettingCommon::SheetSettingCommon(int groupNumber, ScriptBase* script, const int* keyIds, const int* pageTypes,
                                       int pageCount, const std::string& caption, QWidget* parent, int selectPage)
    : QWizard(parent), m_startPage(selectPage) {
    setObjectName(QStringLiteral("SheetSettingCommon"));
    setWindowTitle(QString::fromStdString(platform::DecodeForDisplay(caption)));
    setWizardStyle(QWizard::ClassicStyle);
    // Back shows on the start page too, and Finish appears only on the last page.
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
    setOption(QWizard::NoDefaultButton, false);
    for (int i = 0; i < pageCount; ++i) {
        // pageIndex counts from 1; pageCount is the number of ticked keys passed in.
        SettingPage* page = CreatePage(pageTypes[i], script, pageCount, i + 1, keyIds[i], groupNumber);
        if (!page) continue;
        m_pages.push_back(page);
        addPage(page);
    }
    // The buttons carry their numbers, as the property sheet's had.
    button(QWizard::BackButton)->setObjectName(QStringLiteral("c12323"));
    button(QWizard::NextButton)->setObjectName(QStringLiteral("c12324"));
    button(QWizard::FinishButton)->setObjectName(QStringLiteral("c12325"));
    button(QWizard::CancelButton)->setObjectName(QStringLiteral("c2"));
    resize(560, 480);
}

SheetSettingCommon::~SheetSettingCommon() = default;

void SheetSettingCommon::SetGroupElement(int index) {
    // Only pages already created get the value, so call this after construction and before
    // DoModal.
    for (SettingPage* page : m_pages) page->SetGroupElement(index);
}

void SheetSettingCommon::SetScriptIsUtf8(bool utf8) {
    for (SettingPage* page : m_pages) page->SetScriptIsUtf8(utf8);
}

int SheetSettingCommon::DoModal() {
    // With no pages the wizard is not shown and the result is cancel.
    if (m_pages.empty()) return platform::IDCANCEL;
    const QList<int> ids = pageIds();
    // selectPage counts from 0 among the pages added; e.g. 2 with four pages starts on the third,
    // while 0 or an index past the end keeps the first.
    if (m_startPage > 0 && m_startPage < ids.size()) setStartId(ids.at(m_startPage));
    // Accepted follows only a Finish whose OnWizardFinish returned true.
    return exec() == QDialog::Accepted ? ID_WIZFINISH : platform::IDCANCEL;
}
