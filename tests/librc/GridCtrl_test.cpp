/*
 * Tests a grid control through its own calls and through simulated keys and clicks: cell text set
 * and read in grid numbers, fixed rows and columns that become Qt's header sections, a model that
 * holds only filled cells, editing, deleting, selecting and pasting. Fixed rows and columns shift
 * the numbering, so model index (r, c) is grid cell (r + fixed rows, c + fixed columns).
 * TypeIntoCell, Fill and Dump build and read the grids; each test that sends input shows its grid
 * and waits until it is exposed first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "GridCtrl.h"
#include "UiHarness.h"

namespace {

// Types into a cell as a user does: the first key opens the cell's editor,
// the rest goes to the editor.
QLineEdit* TypeIntoCell(GridCtrl& grid, int row, int column, const QString& text) {
    // A cell that cannot be made current, such as a fixed one, ends the typing with no editor.
    if (!grid.SetCurrentCell(row, column)) return nullptr;
    QTest::keyClick(&grid, text.at(0).toLatin1());
    // A read-only grid opens no editor, so the rest of the text is dropped and nullptr comes back.
    auto* editor = qobject_cast<QLineEdit*>(grid.GetCellEditor());
    if (editor != nullptr) QTest::keyClicks(editor, text.mid(1));
    return editor;
}

class GridCtrlTest : public ::testing::Test {
protected:
    // Widgets need an application object, so every test makes sure one exists before it builds a
    // grid.
    void SetUp() override { uitest::EnsureApplication(); }
};

// Cells as "text" or "-" for empty, row by row, columns separated by '|'.
std::string Dump(const GridCtrl& grid) {
    // A filled 2 x 2 grid dumps as "a0|a1/b0|b1"; a grid with no rows dumps as "".
    std::string out;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        if (r > 0) out += "/";
        for (int c = 0; c < grid.GetColumnCount(); ++c) {
            if (c > 0) out += "|";
            QString text = grid.GetItemText(r, c);
            out += text.isEmpty() ? "-" : text.toStdString();
        }
    }
    return out;
}

// Each cell gets its row letter and column number, so (1, 2) holds "b2"; tests can then tell where
// a cell moved after deletes or header changes.
void Fill(GridCtrl& grid, int rows, int columns) {
    grid.SetRowCount(rows);
    grid.SetColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) grid.SetItemText(r, c, QStringLiteral("%1%2").arg(QChar('a' + r)).arg(c));
}

TEST_F(GridCtrlTest, LargeGridHoldsOnlyTheCellsThatHaveText) {
    GridCtrl grid;
    grid.SetRowCount(1001);
    grid.SetColumnCount(301);
    grid.SetFixedColumnCount(1);
    EXPECT_EQ(grid.GetModel()->GetFilledCellCount(), 0);
    // Qt's view sees the body; the fixed column is its row header.
    EXPECT_EQ(grid.GetModel()->rowCount(), 1001);
    // 301 grid columns less the one fixed column leaves 300 model columns.
    EXPECT_EQ(grid.GetModel()->columnCount(), 300);
    // (1000, 300) is the last cell of the grid, the far corner of both counts.
    EXPECT_TRUE(grid.SetItemText(1000, 300, QStringLiteral("last")));
    EXPECT_TRUE(grid.SetItemText(5, 0, QStringLiteral("Row 5")));
    EXPECT_EQ(grid.GetModel()->GetFilledCellCount(), 2);
    EXPECT_EQ(grid.GetItemText(1000, 300), QStringLiteral("last"));
    // With no fixed row, grid row 5 is vertical header section 5, and its column 0 text is that
    // section's label.
    EXPECT_EQ(grid.GetModel()->headerData(5, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Row 5"));
    // Emptying a cell forgets it; cells outside the grid are refused.
    EXPECT_TRUE(grid.SetItemText(1000, 300, QString()));
    EXPECT_EQ(grid.GetModel()->GetFilledCellCount(), 1);
    EXPECT_FALSE(grid.SetItemText(1001, 0, QStringLiteral("x")));
    EXPECT_FALSE(grid.SetItemText(0, 301, QStringLiteral("x")));
    EXPECT_FALSE(grid.SetItemText(-1, 0, QStringLiteral("x")));
    EXPECT_EQ(grid.GetItemText(2000, 2000), QString());
    // A smaller grid drops the cells outside it.
    grid.SetRowCount(5);
    // Only "Row 5" was left, and row 5 lies outside rows 0 to 4, so nothing stays filled.
    EXPECT_EQ(grid.GetModel()->GetFilledCellCount(), 0);
}

TEST_F(GridCtrlTest, FixedRowAndColumnAreTheHeadersAndCannotBeResized) {
    GridCtrl grid;
    Fill(grid, 3, 3);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    EXPECT_FALSE(grid.horizontalHeader()->isHidden());
    EXPECT_FALSE(grid.verticalHeader()->isHidden());
    // With one fixed row and column, horizontal section 1 shows grid (0, 2) "a2", vertical section
    // 0 shows grid (1, 0) "b0", and model (0, 0) is grid (1, 1) "b1".
    EXPECT_EQ(grid.GetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("a2"));
    EXPECT_EQ(grid.GetModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("b0"));
    EXPECT_EQ(grid.GetModel()->data(grid.GetModel()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("b1"));
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    grid.SetFixedRowCount(0);
    EXPECT_TRUE(grid.horizontalHeader()->isHidden());
    // Dropping the fixed row gives its row back to the body: the model has 3 rows again.
    EXPECT_EQ(grid.GetModel()->rowCount(), 3);
}

TEST_F(GridCtrlTest, TypingInACellOfAnEditableGridOnly) {
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        GridCtrl grid;
        grid.SetRowCount(4);
        grid.SetColumnCount(4);
        grid.SetFixedColumnCount(1);
        grid.SetEditable(editable);
        grid.resize(400, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // Grid column 3 is body column 2, because column 0 is fixed.
        QLineEdit* editor = TypeIntoCell(grid, 0, 3, QStringLiteral("RT"));
        EXPECT_EQ(editor != nullptr, editable);
        if (editor != nullptr) QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor is written by a queued call
        EXPECT_EQ(grid.GetItemText(0, 3), editable ? QStringLiteral("RT") : QString());
        // Text still being typed is written when the grid is asked to.
        TypeIntoCell(grid, 1, 3, QStringLiteral("100"));
        // No Return is pressed here; CommitEdit alone must write the open editor's "100".
        grid.CommitEdit();
        EXPECT_EQ(grid.GetItemText(1, 3), editable ? QStringLiteral("100") : QString());
    }
}

TEST_F(GridCtrlTest, RemovedRowsAndColumnsCloseUp) {
    struct Case {
        std::vector<int> rows;
        std::vector<int> columns;
        const char* expected;
    };
    // A duplicate index counts once and an index outside the grid is ignored. Removing rows {2, 0,
    // 2} leaves row b, and removing columns {0, 2} then leaves "b1".
    const Case cases[] = {
        {{1}, {}, "a0|a1|a2/c0|c1|c2"},
        {{}, {1}, "a0|a2/b0|b2/c0|c2"},
        {{2, 0, 2}, {0, 2}, "b1"},
        {{0, 1, 2}, {}, ""},
        {{7, -1}, {9}, "a0|a1|a2/b0|b1|b2/c0|c1|c2"},
    };
    for (const Case& c : cases) {
        GridCtrl grid;
        Fill(grid, 3, 3);
        grid.DeleteRows(c.rows);
        grid.DeleteColumns(c.columns);
        EXPECT_EQ(Dump(grid), c.expected);
    }
    GridCtrl grid;
    Fill(grid, 3, 3);
    grid.DeleteRow(0);
    grid.DeleteColumn(2);
    EXPECT_EQ(Dump(grid), "b0|b1/c0|c1");
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetColumnCount(), 2);
}

TEST_F(GridCtrlTest, FilledRowsAndColumnsLeaveTheFixedOnesOut) {
    GridCtrl grid;
    grid.SetRowCount(5);
    grid.SetColumnCount(4);
    grid.SetItemText(0, 2, QStringLiteral("name"));   // header only
    grid.SetItemText(1, 0, QStringLiteral("label"));  // label only
    grid.SetItemText(3, 3, QStringLiteral("x"));
    EXPECT_EQ(grid.GetModel()->FilledRows(1), (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(grid.GetModel()->FilledColumns(1), (std::vector<bool>{true, false, false, true}));
}

TEST_F(GridCtrlTest, SelectionCarriesTheCellInGridNumbers) {
    struct Case {
        int fixedRows;
        int fixedColumns;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}}) {
        // The trace value encodes both counts, so 11 means one fixed row and one fixed column.
        SCOPED_TRACE(c.fixedRows * 10 + c.fixedColumns);
        GridCtrl grid;
        grid.SetRowCount(6);
        grid.SetColumnCount(6);
        grid.SetFixedRowCount(c.fixedRows);
        grid.SetFixedColumnCount(c.fixedColumns);
        grid.SetEditable(false);
        grid.resize(600, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy spy(&grid, &GridCtrl::cellSelected);
        // A click on the body cell in the third row and second column.
        QRect cell = grid.visualRect(grid.GetModel()->index(2, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(spy.count(), 1);
        // The signal reports grid numbers: with one fixed row, body row 2 comes out as 3.
        EXPECT_EQ(spy.at(0).at(0).toInt(), 2 + c.fixedRows);
        EXPECT_EQ(spy.at(0).at(1).toInt(), 1 + c.fixedColumns);
        int row = -1;
        int column = -1;
        EXPECT_TRUE(grid.GetCurrentCell(&row, &column));
        EXPECT_EQ(column, 1 + c.fixedColumns);
        // A fixed cell cannot be made current.
        if (c.fixedColumns > 0) {
            // Grid (3, 0) lies in the fixed column.
            EXPECT_FALSE(grid.SetCurrentCell(3, 0));
        }
    }
}

TEST_F(GridCtrlTest, PasteWritesATabSeparatedBlockAtTheCurrentCell) {
    struct Case {
        const char* block;
        int row;
        int column;
        const char* expected;
        int written;
    };
    // Each grid starts 3 x 3 with "old" in (2, 1).
    const Case cases[] = {
        {"x\ty\nz\tw\n", 1, 1, "-|-|-/-|x|y/-|z|w", 4},
        {"x\ty\r\nz\r\n", 0, 1, "-|x|y/-|z|-/-|old|-", 3},
        // An empty field empties its cell.
        {"\tq", 2, 1, "-|-|-/-|-|-/-|-|q", 2},
        // A block that runs past the end grows the grid: nothing pasted is lost.
        {"1\t2\t3\n4\t5\t6", 2, 1, "-|-|-|-/-|-|-|-/-|1|2|3/-|4|5|6", 6},
        {"", 0, 0, "-|-|-/-|-|-/-|old|-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        GridCtrl grid;
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        grid.SetItemText(2, 1, QStringLiteral("old"));
        ASSERT_TRUE(grid.SetCurrentCell(c.row, c.column));
        // The count covers every field written, empty ones too: "\tq" writes 2. A 2 x 3 block at
        // (2, 1) needs rows 2 to 3 and columns 1 to 3, so the 3 x 3 grid grows to 4 x 4.
        EXPECT_EQ(grid.Paste(QString::fromLatin1(c.block)), c.written);
        EXPECT_EQ(Dump(grid), c.expected);
    }
    // Without a current cell, or into a read-only grid, nothing is pasted.
    GridCtrl grid;
    grid.SetRowCount(3);
    grid.SetColumnCount(3);
    // No cell has been made current yet, so nothing is written.
    EXPECT_EQ(grid.Paste(QStringLiteral("a")), 0);
    ASSERT_TRUE(grid.SetCurrentCell(0, 0));
    grid.SetEditable(false);
    EXPECT_EQ(grid.Paste(QStringLiteral("a")), 0);
    EXPECT_EQ(grid.GetModel()->GetFilledCellCount(), 0);
}

TEST_F(GridCtrlTest, CtrlVPastesTheClipboardIntoAnEditableGridOnly) {
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        GridCtrl grid;
        grid.SetRowCount(3);
        grid.SetColumnCount(3);
        grid.SetEditable(editable);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QApplication::clipboard()->setText(QStringLiteral("p\tq\n"));
        ASSERT_TRUE(grid.SetCurrentCell(1, 0));
        // The clipboard's "p\tq\n" lands at (1, 0) as p and q in row 1; the trailing newline adds
        // no row.
        QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Dump(grid), editable ? "-|-|-/p|q|-/-|-|-" : "-|-|-/-|-|-/-|-|-");
    }
}

}  // namespace
