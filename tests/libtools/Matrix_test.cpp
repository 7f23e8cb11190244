/*
 * Checks the grid containers. Create sizes a grid once, filled with zero values, and a second
 * Create is refused. GetAt and SetAt take the column before the row and refuse indexes outside the
 * grid, and Free allows a new Create. The string table fills its cells row by row once it has a
 * column count.
 */
#include <gtest/gtest.h>

#include "ByteMatrix.h"
#include "FloatMatrix.h"
#include "IntMatrix.h"
#include "StringMatrix.h"

namespace {

TEST(Matrix, IntGridLayout) {
    IntMatrix m;
    // Width comes first: 3 columns and 2 rows, so GetAt(col, row) below visits all six cells.
    ASSERT_TRUE(m.Create(3, 2));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(m.GetAt(col, row), 0);
    EXPECT_TRUE(m.SetAt(7, 2, 1));
    EXPECT_EQ(m.GetAt(2, 1), 7);
    ASSERT_NE(m.GetRow(1), nullptr);
    EXPECT_EQ(m.GetRow(1)[2], 7);
    EXPECT_EQ(m.GetRow(0)[2], 0);
}

TEST(Matrix, WrongIndexesAndSecondCreateAreRefused) {
    FloatMatrix m;
    ASSERT_TRUE(m.Create(2, 2));
    EXPECT_FALSE(m.Create(4, 4));
    EXPECT_EQ(m.GetWidth(), 2u);
    EXPECT_FALSE(m.SetAt(1.5f, 2, 0));
    EXPECT_FALSE(m.SetAt(1.5f, 0, -1));
    EXPECT_EQ(m.GetAt(-1, 0), 0.0f);
    EXPECT_EQ(m.GetAt(0, 2), 0.0f);
    EXPECT_EQ(m.GetRow(2), nullptr);
    m.Free();
    EXPECT_EQ(m.GetWidth(), 0u);
    EXPECT_EQ(m.GetRow(0), nullptr);
    EXPECT_TRUE(m.Create(4, 1));
    EXPECT_TRUE(m.SetAt(2.25f, 3, 0));
    EXPECT_EQ(m.GetAt(3, 0), 2.25f);
}

TEST(Matrix, HugeGridIsRefused) {
    ByteMatrix bytes;
    // 2^15 by 2^15 is 2^30 cells, and 0xFFFFFFFF squared does not fit in 32 bits; both are refused
    // and the width stays 0.
    EXPECT_FALSE(bytes.Create(1u << 15, 1u << 15));  // 2^30 elements
    EXPECT_FALSE(bytes.Create(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(bytes.GetWidth(), 0u);
    EXPECT_TRUE(bytes.Create(300, 2));
    EXPECT_TRUE(bytes.SetAt(255, 299, 1));
    EXPECT_EQ(bytes.GetAt(299, 1), 255);
}

TEST(Matrix, StringTableRows) {
    StringMatrix m;
    EXPECT_FALSE(m.Add("no columns yet"));
    EXPECT_EQ(m.GetRowCount(), 0);
    m.SetColumnCount(3);
    const char* cells[] = {"a", "b", "c", "d", "e", "f", "g"};
    // Cells fill row by row: a to c in row 0, d to f in row 1, and g in column 0 of row 2.
    for (const char* cell : cells) EXPECT_TRUE(m.Add(cell));
    EXPECT_EQ(m.GetRowCount(), 2);
    EXPECT_STREQ(m.GetAt(0, 2), "g");
    EXPECT_STREQ(m.GetAt(2, 1), "f");
    EXPECT_STREQ(m.GetAt(1, 2), "");  // beyond the cells
    EXPECT_STREQ(m.GetAt(3, 0), "");  // beyond the columns
    m.RemoveAll();
    EXPECT_EQ(m.GetRowCount(), 0);
    EXPECT_EQ(m.GetColumnCount(), 3);
}

}  // namespace
