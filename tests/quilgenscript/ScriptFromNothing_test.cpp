// A script written from nothing through the editor's window, as a new user
// writes it: the information, the trial data, the trial events, the common
// settings and one group with every key set on its page, response keys
// captured by pressing them, Save As. The file must be the script the main
// runner is given in its own test, byte for byte, whatever language the
// editor speaks.
#include <QPlainTextEdit>
#include <QWizard>

#include <functional>

#include "CColorBtn.h"
#include "ColorPalette.h"
#include "EditorTestSupport.h"
#include "QtTranslation.h"

namespace {

using namespace editortest;

enum KeyId : int {
    INSTRUCTION_FORMAT = 0,
    FINAL_MESSAGE_FORMAT,
    PAUSE,
    TRIAL_ORDER,
    TRAINING_ORDER,
    IMAGE_FORMAT,
    TEXT_FORMAT,
    CORRECT,
    TEXT_FEEDBACK,
    DISPLAY_FEEDBACK,
    SOUND_FEEDBACK,
    INPUT,
    RESPONSE_FORMAT,
};

// Palette slots of the colour button.
constexpr int kBlack = 0;
constexpr int kNavy = 4;
constexpr int kSilver = 7;
constexpr int kYellow = 15;
constexpr int kWhite = 19;

std::filesystem::path Fixtures() { return testsupport::FixturesDir() / "quilgenscript"; }

// The language files as built beside the test program.
std::string BuiltLanguageFile(const std::string& code) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("PackageString." + code)).string();
}

// The parameter: the language file the editor starts with ("" for the
// environment's file without texts).
class ScriptFromNothing : public EditorTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        m_languageFile = Env().programFolder + "PackageString.FRA";
        m_keyless = testsupport::ReadAll(m_languageFile);
        if (*GetParam()) {
            const std::string built = testsupport::ReadAll(BuiltLanguageFile(GetParam()));
            ASSERT_FALSE(built.empty()) << BuiltLanguageFile(GetParam());
            testsupport::WriteAll(m_languageFile, built);
        }
        ColorPalette::Instance().Reset();
    }
    void TearDown() override {
        EditorTest::TearDown();
        testsupport::WriteAll(m_languageFile, m_keyless);
    }

    std::string Stimulus(const std::string& name) const { return (Fixtures() / "lexical_decision" / name).string(); }

    // Lets `answer` work in the modal dialog that the click on `button` opens.
    static void InDialog(const std::function<void()>& click, const std::function<void(QWidget*)>& answer) {
        uitest::ModalAnswer modal([&](QWidget* dialog) {
            answer(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "still open: " << dialog->objectName().toStdString();
                if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
            }
        });
        click();
        ASSERT_TRUE(modal.Answered());
    }
    static void Press(QWidget* page, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = page->focusWidget() ? page->focusWidget() : page;
        QTest::keyClick(target, key, modifiers);
    }
    template <class T = QWidget>
    static T* On(QWizard* wizard, int id) {
        return uitest::Control<T>(wizard->currentPage(), id);
    }
    static void Next(QWizard* wizard) { QTest::mouseClick(wizard->button(QWizard::NextButton), Qt::LeftButton); }
    // A colour picked in the palette of the colour button.
    static void PickColour(QWizard* wizard, int button, int slot) {
        InDialog([&] { QTest::mouseClick(On(wizard, button), Qt::LeftButton); },
                 [&](QWidget* palette) {
                     auto* swatch = palette->findChild<QAbstractButton*>(QStringLiteral("c%1").arg(169 + slot));
                     ASSERT_NE(swatch, nullptr);
                     QTest::mouseClick(swatch, Qt::LeftButton);
                 });
    }
    // A display format as a user sets it: the file through the chooser,
    // font and size typed, colours picked, position radios clicked.
    void SetFormat(QWizard* wizard, const char* file, const char* font, const char* size, int background, int text,
                   int horizontal, int vertical) {
        if (file) {
            m_chooser.Answer(Stimulus(file));
            ClickOn(wizard->currentPage(), 1170);
        }
        if (font) TypeInto(On(wizard, 1140), QString::fromLatin1(font));
        if (size) TypeInto(On(wizard, 1141), QString::fromLatin1(size));
        if (background >= 0) PickColour(wizard, 1145, background);
        if (text >= 0) PickColour(wizard, 1144, text);
        if (horizontal) ClickOn(wizard->currentPage(), horizontal);
        if (vertical) ClickOn(wizard->currentPage(), vertical);
    }
    void FeedbackFiles(QWizard* wizard, const char* positive, const char* negative) {
        m_chooser.AnswerMany({Stimulus(positive)});
        ClickOn(wizard->currentPage(), 1161);
        m_chooser.AnswerMany({Stimulus(negative)});
        ClickOn(wizard->currentPage(), 1164);
    }
    // Keys captured in the key-choice dialog, each pressed in its capture.
    static void CaptureKeys(QWizard* wizard, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys) {
        InDialog([&] { ClickOn(wizard->currentPage(), 1104); },
                 [&](QWidget* choice) {
                     // The binding is copied into the capture: clang before
                     // 16 cannot capture a structured binding.
                     for (const auto& [key, modifiers] : keys)
                         InDialog([&] { ClickOn(choice, 1105); },
                                  [&, key = key, modifiers = modifiers](QWidget* capture) {
                                      Press(capture, key, modifiers);
                                      ClickOn(capture, 1);
                                  });
                     ClickOn(choice, 1);
                 });
    }

    void CommonPages(QWizard* wizard) {
        // The wizard's own buttons are Qt's, in the language the settings
        // name (French here) where Qt's catalogue for it is installed; the
        // clicks below find them by their role, whatever they read.
        const bool french = QtTranslation().Install("FRA") == QtTranslation::Result::Installed;
        const auto shown = [wizard](QWizard::WizardButton button) {
            return QString(wizard->button(button)->text()).remove('&').toStdString();
        };
        EXPECT_EQ(shown(QWizard::NextButton), french ? "Suivant >" : "Next >");
        EXPECT_EQ(shown(QWizard::FinishButton), french ? "Terminer" : "Finish");
        SetFormat(wizard, "intro.txt", "Arial", "24", kBlack, kWhite, 1147, 1151);
        Next(wizard);
        SetFormat(wizard, "fin.txt", "Times New Roman", "20", kNavy, kYellow, 1146, 1150);
        Next(wizard);
        TypeInto(On(wizard, 1205), "300");
        Next(wizard);
        // The picture format starts from the instructions' colour and place.
        SetFormat(wizard, nullptr, nullptr, nullptr, kSilver, -1, 0, 1150);
        Next(wizard);
        // So does the text format, which gets its own size.
        EXPECT_EQ(On<QComboBox>(wizard, 1140)->currentText(), QStringLiteral("Arial"));
        SetFormat(wizard, nullptr, nullptr, "36", -1, -1, 0, 0);
        Next(wizard);
        TypeInto(On(wizard, 1162), "Bravo");
        TypeInto(On(wizard, 1165), "Faux");
        Next(wizard);
        FeedbackFiles(wizard, "bravo.bmp", "faux.bmp");
        Next(wizard);
        FeedbackFiles(wizard, "bravo.wav", "faux.wav");
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    }

    void GroupPages(QWizard* wizard) {
        ClickOn(wizard->currentPage(), 1090);
        ClickOn(wizard->currentPage(), 1096);
        Next(wizard);
        ClickOn(wizard->currentPage(), 1090);
        ClickOn(wizard->currentPage(), 1095);
        TypeInto(On(wizard, 1098), "2");
        Next(wizard);
        TypeInto(On(wizard, 1183), "#ANSWER");
        Next(wizard);
        auto* categories = On<QListWidget>(wizard, 1103);
        for (const char* category : {"YES", "NO"}) {
            TypeInto(On(wizard, 1100), QString::fromLatin1(category));
            ClickOn(wizard->currentPage(), 1101);
        }
        ChooseItem(categories, "YES");
        CaptureKeys(wizard, {{Qt::Key_Y, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}});
        ChooseItem(categories, "NO");
        CaptureKeys(wizard, {{Qt::Key_N, Qt::NoModifier}, {Qt::Key_Shift, Qt::NoModifier}});
        QStringList items;
        for (int i = 0; i < categories->count(); ++i) items << categories->item(i)->text();
        EXPECT_EQ(items, (QStringList{"NO CK_N VK_LSHIFT", "YES CK_Y VK_NUMPADENTER"}));
        Next(wizard);
        auto* choices = On<QListWidget>(wizard, 1200);
        const QString column = Shown("IDS_LISTRESPONSENUMCOLUMN") + " 'WORD'";
        for (const QString& choice : {Shown("IDS_LISTRESPONSENAMESUBJECT"), Shown("IDS_LISTRESPONSENUMTRIAL"), column,
                                      Shown("IDS_LISTRESPONSERESPONSESUBJECT"), Shown("IDS_LISTRESPONSEERRORRESPONSE"),
                                      Shown("IDS_LISTRESPONSETIMERESPONSE"), Shown("IDS_LISTRESPONSETEXT")}) {
            ChooseItem(choices, choice);
            ClickOn(wizard->currentPage(), 1201);
        }
        DoubleClickRow(On<QListWidget>(wizard, 1204), 6);
        QTest::keyClicks(On(wizard, 1205), "e2e");
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    }

    // The keys ticked in the settings dialog, then Parameters and the pages.
    void DefineGroup(QWidget* dialog, const std::vector<int>& keys, int questions,
                     const std::function<void(QWizard*)>& pages) {
        for (int key : keys) ClickOn(dialog, 1035 + key);
        // The required keys left unticked come from the other section.
        for (int i = 0; i < questions; ++i) m_prompt.Answer(platform::IDYES);
        InDialog([&] { ClickOn(dialog, 1010); },
                 [&](QWidget* widget) {
                     auto* wizard = qobject_cast<QWizard*>(widget);
                     ASSERT_NE(wizard, nullptr);
                     pages(wizard);
                 });
    }

    std::string m_languageFile;
    std::string m_keyless;
};

TEST_P(ScriptFromNothing, IsWrittenThroughTheWindowAsTheRunnersScript) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Doc()->GetPathName().empty());
    // The texts are the language file's (the settings dialog's title here).
    EXPECT_EQ(Shown("IDS_BUTTONSETTINGS").startsWith('@'), !*GetParam());

    Type(1003, "lab7");
    Type(1004, "Lexical decision");
    Type(1005, QStringLiteral("d\u00e9cision lexicale"));
    Type(1006, "three words");

    InDialog([&] { Click(1007); },
             [&](QWidget* dialog) {
                 auto* grid = uitest::Control<GridCtrl>(dialog, 1022);
                 const char* rows[4][2] = {{"WORD", "ANSWER"}, {"chat", "YES"}, {"brol", "NO"}, {"chien", "YES"}};
                 for (int r = 0; r < 4; ++r)
                     for (int c = 0; c < 2; ++c) TypeCell(grid, r, c + 1, QString::fromLatin1(rows[r][c]));
                 ClickOn(dialog, 1);
             });

    InDialog([&] { Click(1008); },
             [&](QWidget* dialog) {
                 auto* commands = uitest::Control<QListWidget>(dialog, 1030);
                 auto* events = uitest::Control<QListWidget>(dialog, 1034);
                 ChooseItem(commands, Shown("IDS_LISTDISPLAYTEXT"));
                 ClickOn(dialog, 1031);
                 ChooseItem(commands, Shown("IDS_LISTDELAYRESPONSE"));
                 ClickOn(dialog, 1031);
                 ClickRow(events, 0);
                 TypeInto(uitest::Control(dialog, 1040), "#1");
                 m_prompt.Answer(platform::IDYES);  // keep the text before the next event
                 ClickRow(events, 1);
                 TypeInto(uitest::Control(dialog, 1040), "2000");
                 m_prompt.Answer(platform::IDYES);
                 ClickOn(dialog, 1);
             });

    InDialog([&] { Click(1009); },
             [&](QWidget* dialog) {
                 m_prompt.Answer(platform::IDYES);  // the first section is SETTINGS_COMMON
                 ClickOn(dialog, 1136);
                 DefineGroup(dialog,
                             {INSTRUCTION_FORMAT, FINAL_MESSAGE_FORMAT, PAUSE, IMAGE_FORMAT, TEXT_FORMAT, TEXT_FEEDBACK,
                              DISPLAY_FEEDBACK, SOUND_FEEDBACK},
                             3, [&](QWizard* wizard) { CommonPages(wizard); });
                 ClickOn(dialog, 1136);
                 DefineGroup(dialog, {TRIAL_ORDER, TRAINING_ORDER, CORRECT, INPUT, RESPONSE_FORMAT}, 1,
                             [&](QWizard* wizard) { GroupPages(wizard); });
                 ClickOn(dialog, 1);
             });

    // Only questions were asked: nothing was refused on the way.
    for (const auto& box : m_prompt.Boxes()) EXPECT_EQ(box.icon, platform::PromptIcon::Question) << box.text;
    EXPECT_TRUE(Doc()->IsModified());

    const std::string path = m_dir.file("lexical_decision.spt");
    m_chooser.Answer(path);
    uitest::Command(Frame(), 57604)->trigger();
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_FALSE(Doc()->IsModified());
    const std::string fixture = testsupport::ReadAll((Fixtures() / "lexical_decision.spt").string());
    EXPECT_EQ(testsupport::ReadAll(path), fixture);

    // Opened again and saved unchanged, it stays the same file.
    m_app.reset();
    Open(fixture);
    Doc()->SetModifiedFlag();
    EXPECT_EQ(Saved(), fixture);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptFromNothing, ::testing::Values("", "FRA"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "NoTexts");
                         });

}  // namespace
