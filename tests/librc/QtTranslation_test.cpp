/*
 * Tests that the language code taken from a language file's name picks a Qt catalogue, and that
 * installing it through a QtTranslation changes the texts Qt draws on its own Yes/No box and
 * wizard buttons. Installing English, or destroying the object, brings the English texts back.
 * ShownTexts reads the buttons through QtPrompt's boxShown signal, so the fixture's SetUp must
 * create the application first.
 */
#include "QtTranslation.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWizard>
#include <string>

#include "QtPrompt.h"
#include "TestSupport.h"
#include "UiHarness.h"

namespace {

class QtTranslationTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::EnsureApplication(); }
};

// A button's text without its mnemonic mark.
std::string Shown(const QAbstractButton* button) {
    // Removing '&' turns "&Yes" into "Yes"; a null button gives "(no button)", so a missing button
    // fails the comparison with a readable value instead of a crash.
    return button ? QString(button->text()).remove('&').toStdString() : std::string("(no button)");
}

TEST_F(QtTranslationTest, LanguageOfALanguageFileAndQtsNameForIt) {
    struct Case {
        const char* path;
        const char* code;
        const char* qt;
    } cases[] = {
        {"/lab/suite/PackageString.FRA", "FRA", "fr"},
        {"/lab/suite/PackageString.ENG", "ENG", ""},
        {"PackageString.FRA", "FRA", "fr"},
        // A code the suite has no Qt catalogue for keeps Qt's texts.
        {"/lab/suite/PackageString.DEU", "DEU", ""},
        // A dot in a folder is not the file's.
        {"/lab/v1.2/PackageString", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QtTranslation::LanguageOfFile(c.path), c.code);
        EXPECT_EQ(QtTranslation::QtLanguage(c.code), c.qt);
    }
}

// What a Yes/No question and a wizard show once the language is set; English
// texts when the translation is gone again.
struct QtTexts {
    std::string yes, no, next, finish;
};

QtTexts ShownTexts() {
    QtTexts texts;
    QtPrompt prompt;
    // Runs while the box is shown: it records both texts, then queues a click on No with a
    // zero-delay timer, so the blocking Show call below returns IDNO instead of waiting for a
    // user.
    QObject::connect(&prompt, &QtPrompt::boxShown, [&](QMessageBox* box) {
        texts.yes = Shown(box->button(QMessageBox::Yes));
        texts.no = Shown(box->button(QMessageBox::No));
        QTimer::singleShot(0, box->button(QMessageBox::No), &QAbstractButton::click);
    });
    const int answer = platform::GetPrompt().Show("Caption", "Question?", platform::PromptButtons::YesNo,
                                                  platform::PromptIcon::Question);
    EXPECT_EQ(answer, platform::IDNO);
    // The wizard is made after the catalogue is installed, so its buttons take their texts from
    // the translation in place at that moment.
    QWizard wizard;
    texts.next = Shown(wizard.button(QWizard::NextButton));
    texts.finish = Shown(wizard.button(QWizard::FinishButton));
    return texts;
}

TEST_F(QtTranslationTest, QtsButtonsFollowTheLanguageOfTheTexts) {
    const QtTexts english = ShownTexts();
    EXPECT_EQ(english.yes, "Yes");
    EXPECT_EQ(english.no, "No");
    EXPECT_EQ(english.next, "Next >");
    EXPECT_EQ(english.finish, "Finish");
    {
        QtTranslation translation;
        EXPECT_EQ(translation.Install("ENG"), QtTranslation::Result::NotNeeded);
        const QtTexts shown = ShownTexts();
        EXPECT_EQ(shown.yes, english.yes);
        EXPECT_EQ(shown.next, english.next);
    }
    {
        QtTranslation translation;
        // Where no French Qt catalogue is installed on the machine, the test is skipped, not
        // failed; Describe's message names what is missing.
        if (translation.Install("FRA") != QtTranslation::Result::Installed)
            GTEST_SKIP() << QtTranslation::Describe(QtTranslation::Result::Missing, "FRA");
        const QtTexts french = ShownTexts();
        EXPECT_EQ(french.yes, "Oui");
        EXPECT_EQ(french.no, "Non");
        EXPECT_EQ(french.next, "Suivant >");
        EXPECT_EQ(french.finish, "Terminer");
        // Installing English afterwards takes the French catalogue out.
        EXPECT_EQ(translation.Install("ENG"), QtTranslation::Result::NotNeeded);
        EXPECT_EQ(ShownTexts().yes, "Yes");
        // French goes back in so that the block ends with it installed; the check after the block
        // then shows that destroying the object, not the English install, removes it.
        translation.Install("FRA");
    }
    // Gone with its object: the next program part sees English again.
    EXPECT_EQ(ShownTexts().yes, "Yes");
}

TEST_F(QtTranslationTest, AMissingCatalogueLeavesQtsEnglishTexts) {
    testsupport::TempDir empty;
    QtTranslation translation;
    // The second argument points the lookup at an empty folder, so no catalogue is found and
    // Missing is returned.
    EXPECT_EQ(translation.Install("FRA", empty.path().string()), QtTranslation::Result::Missing);
    EXPECT_EQ(ShownTexts().yes, "Yes");
    // For FRA, the message names the file Qt would load, qtbase_fr.qm.
    EXPECT_NE(QtTranslation::Describe(QtTranslation::Result::Missing, "FRA").find("qtbase_fr.qm"), std::string::npos);
}

}  // namespace
