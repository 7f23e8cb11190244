/*
 * Drives the trial-data dialog of the script editor through its OK, Cancel and spreadsheet
 * buttons. It checks what reaches the script in memory and the saved file. Each test opens a
 * script in the editor fixture, clicks button 1007 and works in the modal dialog through a
 * callback. RunDialog rejects the dialog if the callback left it open, so the modal loop always
 * ends. In the grid, row 0 holds column names and column 0 holds row labels, so cell (1,1) is the
 * first trial's first field.
 */
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sstream>

#include "DlgQuilTrialData.h"
#include "EditorTestSupport.h"
#include "GridCtrl.h"
#include "LibRegistry.h"
#include "LogExperiment.h"
#include "Process.h"
#include "ScriptZandrel.h"

namespace {

using editortest::EditorTest;

using editortest::F1;

using editortest::Lines;
using editortest::Section;

class TrialDataTest : public EditorTest {
protected:
    // Clicks the trial-data button and lets `answer` work in the dialog.
    bool RunDialog(const std::function<void(DlgQuilTrialData*)>& answer) {
        // The callback asserts that the modal is the trial-data dialog named d132 before handing
        // it on. A failed ASSERT inside the lambda only returns from the lambda.
        uitest::ModalAnswer modal([&](QWidget* widget) {
            auto* dialog = qobject_cast<DlgQuilTrialData*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(widget->objectName(), QStringLiteral("d132"));
            answer(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        Click(1007);
        // False if no modal dialog appeared after the click.
        return modal.Answered();
    }
    static GridCtrl* Grid(DlgQuilTrialData* dialog) { return uitest::Control<GridCtrl>(dialog, 1022); }
    static void TypeCell(DlgQuilTrialData* dialog, int row, int column, const QString& text) {
        editortest::TypeCell(Grid(dialog), row, column, text);
    }
    static void TypeRemark(DlgQuilTrialData* dialog, const QString& text) {
        auto* remark = uitest::Control<QLineEdit>(dialog, 1138);
        remark->setFocus();
        QTest::keyClicks(remark, text);
    }
    static void PressOk(DlgQuilTrialData* dialog) {
        QTest::mouseClick(uitest::Control<QPushButton>(dialog, 1), Qt::LeftButton);
    }
    ScriptBase* Script() { return Doc()->GetDoc().GetScript(); }
    // The first entry holds the field names, each wrapped in <>, and one entry follows per trial.
    // GetTrialDataCell takes the column before the row.
    std::vector<std::string> TrialDataInMemory() {
        std::vector<std::string> out;
        std::string names;
        for (int i = 0; i < Script()->GetTrialDataFieldCount(); ++i)
            names += "<" + Script()->GetTrialDataFieldName(i) + ">";
        out.push_back(names);
        for (int r = 0; r < Script()->GetTrialDataRowCount(); ++r) {
            std::string row;
            for (int c = 0; c < Script()->GetTrialDataColumnCount(); ++c)
                row += "<" + Script()->GetTrialDataCell(c, r) + ">";
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(TrialDataTest, ANewColumnTypedInIsSavedAndNothingElseChanges) {
    Open(F1());
    ASSERT_TRUE(RunDialog([](DlgQuilTrialData* dialog) {
        EXPECT_EQ(uitest::Control<QLabel>(dialog, 1121)->text(), QStringLiteral("@IDS_BUTTONTRIALDATA@"));
        // Column 3 is the first free data column after WORD and ANSWER; row 0 gets its name and
        // rows 1 and 2 the two trials' values.
        TypeCell(dialog, 0, 3, QStringLiteral("RT"));
        TypeCell(dialog, 1, 3, QStringLiteral("100"));
        TypeCell(dialog, 2, 3, QStringLiteral("200"));
        TypeRemark(dialog, QStringLiteral("r1"));
        PressOk(dialog);
        EXPECT_FALSE(dialog->isVisible());
    }));
    // No box was shown, so the table was accepted as typed.
    EXPECT_TRUE(m_prompt.Texts().empty());
    EXPECT_TRUE(Doc()->IsModified());
    const std::string saved = Saved();
    EXPECT_EQ(Section(saved, "TRIAL_DATA"),
              (std::vector<std::string>{"REM=r1", "FIELDS=<WORD><ANSWER><RT>", "TRIAL1=<chat><YES><100>",
                                        "TRIAL2=<chien><NO><200>"}));
    // Every other line is as it was, but the editor's stamp.
    std::vector<std::string> before = Lines(F1());
    std::vector<std::string> after = Lines(saved);
    // Keeps the lines outside [TRIAL_DATA], its header included, and drops empty lines and the
    // DATE and VERSION stamps. The rest is sorted, so only content is compared and order is not.
    auto outside = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        bool inTrialData = false;
        for (const std::string& line : lines) {
            // Every section header resets the flag, so only lines up to the next header count as
            // trial data.
            if (!line.empty() && line[0] == '[') inTrialData = line == "[TRIAL_DATA]";
            if (!inTrialData && !line.empty() && line.rfind("DATE=", 0) != 0 && line.rfind("VERSION=", 0) != 0)
                kept.push_back(line);
        }
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    EXPECT_EQ(outside(after), outside(before));
    // The saved stamps are present with the values the test environment expects.
    EXPECT_NE(std::find(after.begin(), after.end(), "DATE=07/03/2016"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), "VERSION=9.9.9.9"), after.end());
}

TEST_F(TrialDataTest, RefusedAndCancelledTablesLeaveTheScript) {
    // Each case edits the grid and ends the dialog its own way. It names the warning expected, or
    // an empty text when none is.
    struct Case {
        const char* what;
        std::function<void(DlgQuilTrialData*)> edit;
        const char* message;
    };
    const Case cases[] = {
        {"a name with a blank",
         [](DlgQuilTrialData* d) {
             TypeCell(d, 0, 3, QStringLiteral("R T"));
             TypeCell(d, 1, 3, QStringLiteral("100"));
             PressOk(d);
         },
         "@IDS_MSG_SPACE_NOT_AUTORISED@"},
        {"one trial",
         [](DlgQuilTrialData* d) {
             // Clearing the second trial's cells leaves a single trial, which is refused.
             TypeCell(d, 2, 1, QString());
             TypeCell(d, 2, 2, QString());
             PressOk(d);
         },
         "@IDS_MSG_CAPTURE_DATA@"},
        {"cancel",
         [](DlgQuilTrialData* d) {
             TypeCell(d, 1, 1, QStringLiteral("dog"));
             TypeRemark(d, QStringLiteral("r1"));
             QTest::mouseClick(uitest::Control<QPushButton>(d, 2), Qt::LeftButton);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(F1());
        const std::vector<std::string> before = TrialDataInMemory();
        bool stayed = false;
        ASSERT_TRUE(RunDialog([&](DlgQuilTrialData* dialog) {
            c.edit(dialog);
            stayed = dialog->isVisible();
        }));
        // A refused OK leaves the dialog open, so the dialog stayed exactly when a warning text is
        // expected.
        EXPECT_EQ(stayed, *c.message != '\0');
        const std::vector<std::string> texts = m_prompt.Texts();
        if (*c.message) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.message);
            EXPECT_EQ(m_prompt.Boxes()[0].icon, platform::PromptIcon::Warning);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        // Neither a refusal nor Cancel may touch the rows, the remark or the modified flag.
        EXPECT_EQ(TrialDataInMemory(), before);
        EXPECT_EQ(Script()->GetTrialDataRem(), "");
        EXPECT_FALSE(Doc()->IsModified());
        // Prompts are cleared and the editor dropped, so the next case opens F1 afresh.
        m_prompt.Clear();
        m_app.reset();
    }
}

TEST_F(TrialDataTest, EmptyRowsAndColumnsGoAndEmptyCellsKeepTheirColumn) {
    // stored lists the FIELDS entry and then each trial, as TrialDataInMemory gives them.
    struct Case {
        const char* what;
        std::function<void(DlgQuilTrialData*)> edit;
        std::vector<std::string> stored;  // FIELDS, then the rows
    };
    const Case cases[] = {
        {"filled columns 1 and 3",
         [](DlgQuilTrialData* d) {
             // Both ANSWER cells are cleared, so that column goes even though it keeps its name,
             // and RT moves into its place.
             TypeCell(d, 1, 2, QString());
             TypeCell(d, 2, 2, QString());
             TypeCell(d, 0, 3, QStringLiteral("RT"));
             TypeCell(d, 1, 3, QStringLiteral("100"));
             TypeCell(d, 2, 3, QStringLiteral("200"));
             TypeCell(d, 0, 4, QStringLiteral("NOTHING"));  // a name without data goes
         },
         {"<WORD><RT>", "<chat><100>", "<chien><200>"}},
        {"filled rows 1 and 3",
         [](DlgQuilTrialData* d) {
             // Row 2 is emptied and row 3 filled, so the stored trials close up to two.
             TypeCell(d, 2, 1, QString());
             TypeCell(d, 2, 2, QString());
             TypeCell(d, 3, 1, QStringLiteral("loup"));
             TypeCell(d, 3, 2, QStringLiteral("NO"));
         },
         {"<WORD><ANSWER>", "<chat><YES>", "<loup><NO>"}},
        {"empty cells inside a row",
         [](DlgQuilTrialData* d) {
             // Here each row keeps a value, so the emptied cells stay as empty fields in their own
             // column.
             TypeCell(d, 0, 3, QStringLiteral("C"));
             TypeCell(d, 1, 2, QString());
             TypeCell(d, 1, 3, QStringLiteral("b"));
             TypeCell(d, 2, 1, QString());
             TypeCell(d, 2, 3, QStringLiteral("e"));
         },
         {"<WORD><ANSWER><C>", "<chat><><b>", "<><NO><e>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(F1());
        int rows = 0;
        int columns = 0;
        ASSERT_TRUE(RunDialog([&](DlgQuilTrialData* dialog) {
            c.edit(dialog);
            PressOk(dialog);
            // After OK the counts are those of the stored table. The expected column count is the
            // number of '<' in the FIELDS entry, e.g. 2 for <WORD><RT>.
            rows = dialog->GetRowCount();
            columns = dialog->GetColumnCount();
        }));
        EXPECT_TRUE(m_prompt.Texts().empty());
        EXPECT_EQ(TrialDataInMemory(), c.stored);
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(columns, std::count(c.stored[0].begin(), c.stored[0].end(), '<'));
        m_app.reset();
    }
}

TEST_F(TrialDataTest, ARowWithAnEmptyCellIsSavedWholeAndTheRunnerReadsIt) {
    Open(F1());
    ASSERT_TRUE(RunDialog([](DlgQuilTrialData* dialog) {
        // Trial 1 gets an empty ANSWER between two values, and trial 2 only gets a new third
        // value.
        TypeCell(dialog, 0, 3, QStringLiteral("C"));
        TypeCell(dialog, 1, 1, QStringLiteral("a"));
        TypeCell(dialog, 1, 2, QString());
        TypeCell(dialog, 1, 3, QStringLiteral("b"));
        TypeCell(dialog, 2, 3, QStringLiteral("x"));
        PressOk(dialog);
    }));
    const std::string saved = Saved();
    const std::vector<std::string> data = Section(saved, "TRIAL_DATA");
    EXPECT_NE(std::find(data.begin(), data.end(), "TRIAL1=<a><><b>"), data.end());
    EXPECT_NE(std::find(data.begin(), data.end(), "TRIAL2=<chien><NO><x>"), data.end());
    // The editor is dropped before the runner opens the same saved file.
    m_app.reset();

    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    // Clears the ini cache before the runner opens the saved file at m_path.
    platform::IniFile::ClearCache();
    ScriptZandrel runner;
    // The runner must read three columns, the empty cell included, and must write no log line that
    // starts with '!'.
    EXPECT_TRUE(runner.Open(m_path.c_str(), 1, false));
    EXPECT_EQ(runner.GetTrialDataColumnCount(), 3);
    for (const std::string& line : Lines(testsupport::ReadAll(log.GetPath())))
        EXPECT_NE(line.rfind("!", 0), 0u) << line;
}

TEST_F(TrialDataTest, NamesTypedInAnEarlierRunAreShownBeforeTheyAreSaved) {
    Open(F1());
    ASSERT_TRUE(RunDialog([](DlgQuilTrialData* dialog) {
        // The first run renames column 1 to NOUN and adds RT, with a value for trial 1 only.
        TypeCell(dialog, 0, 1, QStringLiteral("NOUN"));
        TypeCell(dialog, 0, 3, QStringLiteral("RT"));
        TypeCell(dialog, 1, 3, QStringLiteral("100"));
        PressOk(dialog);
    }));
    ASSERT_TRUE(RunDialog([](DlgQuilTrialData* dialog) {
        GridCtrl* grid = Grid(dialog);
        // The second run shows the names stored by the first. Column 4 stays empty, and a row
        // label is the text resource followed by the trial number.
        EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("NOUN"));
        EXPECT_EQ(grid->GetItemText(0, 2), QStringLiteral("ANSWER"));
        EXPECT_EQ(grid->GetItemText(0, 3), QStringLiteral("RT"));
        EXPECT_EQ(grid->GetItemText(0, 4), QString());
        EXPECT_EQ(grid->GetItemText(1, 0), QStringLiteral("@IDS_GRIDNAMEROW@ 1"));
        EXPECT_EQ(grid->GetItemText(2, 3), QString());
        EXPECT_EQ(grid->GetItemText(3, 0), QString());  // rows after the trials carry no label
        dialog->reject();
    }));
}

TEST_F(TrialDataTest, ScriptWithoutNamesShowsNumberedColumnsThatOkStores) {
    // Removing the FIELDS line leaves the script with data but no names.
    std::string text = F1();
    const std::string fields = "FIELDS=<WORD><ANSWER>\r\n";
    text.erase(text.find(fields), fields.size());
    Open(text);
    ASSERT_TRUE(RunDialog([](DlgQuilTrialData* dialog) {
        GridCtrl* grid = Grid(dialog);
        // The grid has 1000 data rows and 300 data columns, plus the label row and column, and
        // unnamed columns are numbered from 1.
        EXPECT_EQ(grid->GetRowCount(), 1001);
        EXPECT_EQ(grid->GetColumnCount(), 301);
        EXPECT_EQ(grid->GetItemText(0, 1), QStringLiteral("@IDS_GRIDNAMECOLUMN@1"));
        EXPECT_EQ(grid->GetItemText(0, 300), QStringLiteral("@IDS_GRIDNAMECOLUMN@300"));
        EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("chien"));
        PressOk(dialog);
    }));
    // OK keeps only the two columns that hold data and stores their numbered headers as names.
    EXPECT_EQ(TrialDataInMemory()[0], "<@IDS_GRIDNAMECOLUMN@1><@IDS_GRIDNAMECOLUMN@2>");
}

TEST_F(TrialDataTest, ATableLargerThanTheGridKeepsEveryTrialAndColumn) {
    struct Case {
        int rows;
        int columns;
    };
    // One table taller than the default grid and one wider.
    for (Case c : {Case{1500, 2}, Case{2, 320}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        // The script is built from TRIALn lines whose cells read v<row>_<column>, e.g. <v3_2> for
        // trial 3's second field.
        std::string text = "[INFORMATION]\r\nAUTHOR=lab7\r\n[TRIAL_DATA]\r\n";
        for (int r = 1; r <= c.rows; ++r) {
            text += "TRIAL" + std::to_string(r) + "=";
            for (int col = 1; col <= c.columns; ++col)
                text += "<v" + std::to_string(r) + "_" + std::to_string(col) + ">";
            text += "\r\n";
        }
        text += "[TRIAL_EVENTS]\r\nX10=BEGIN\r\nX20=END\r\n";
        Open(text);
        ASSERT_EQ(Script()->GetTrialDataRowCount(), c.rows);
        ASSERT_TRUE(RunDialog([c](DlgQuilTrialData* dialog) {
            // The grid grows to the table plus its label row or column, and never goes below the
            // default 1001 by 301.
            EXPECT_EQ(Grid(dialog)->GetRowCount(), std::max(1001, c.rows + 1));
            EXPECT_EQ(Grid(dialog)->GetColumnCount(), std::max(301, c.columns + 1));
            PressOk(dialog);
        }));
        const std::vector<std::string> data = Section(Saved(), "TRIAL_DATA");
        int trials = 0;
        for (const std::string& line : data)
            if (line.rfind("TRIAL", 0) == 0) ++trials;
        EXPECT_EQ(trials, c.rows);
        EXPECT_EQ(Script()->GetTrialDataColumnCount(), c.columns);
        // The last cell, e.g. column 1 of row 1499 for 1500 x 2, shows that nothing was cut off on
        // save.
        EXPECT_EQ(Script()->GetTrialDataCell(c.columns - 1, c.rows - 1),
                  "v" + std::to_string(c.rows) + "_" + std::to_string(c.columns));
        m_app.reset();
    }
}

TEST_F(TrialDataTest, SpreadsheetButtonStartsTheConfiguredProgramAlone) {
    Open(F1());
    std::vector<std::vector<std::string>> started;
    // The launcher is replaced by one that records each argv and reports success, so no program
    // actually starts.
    platform::Launcher previous = platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int*) {
        started.push_back(argv);
        return true;
    });
    auto press = [this] {
        return RunDialog([](DlgQuilTrialData* dialog) {
            QTest::mouseClick(uitest::Control<QPushButton>(dialog, 1020), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible());
        });
    };
    // With no setting the first press starts EXCEL. Once the setting is written, the whole command
    // string is passed as one argument and is not split at its blank.
    ASSERT_TRUE(press());
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteSettingString("Spreadsheet", "libreoffice --calc"));
    ASSERT_TRUE(press());
    // Restored before the last press, so the real launcher tries the missing program.
    platform::SetLauncherForTests(previous);
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"EXCEL"}, {"libreoffice --calc"}}));
    EXPECT_TRUE(m_prompt.Texts().empty());

    // A program that cannot be found: the fixed text, its name and the error.
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteSettingString("Spreadsheet", "zandrel-no-such-spreadsheet"));
    ASSERT_TRUE(press());
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    // The one box shown holds the fixed text, the program name and ENOENT from the failed start.
    // The dialog stays open and the document stays unmodified.
    EXPECT_EQ(m_prompt.Texts()[0],
              "Erreur de lancement de l\xE2\x80\x99"
              "application:\n"
              "zandrel-no-such-spreadsheet Erreur n\xC2\xB0:" +
                  std::to_string(ENOENT));
    EXPECT_FALSE(Doc()->IsModified());
}

}  // namespace
