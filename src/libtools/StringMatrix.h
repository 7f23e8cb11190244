#pragma once
// A table of strings filled row by row: cells are added one after the other
// and read back by column and row once the column count is set.
#include <string>
#include <vector>

class StringMatrix {
public:
    StringMatrix();
    virtual ~StringMatrix();

    void SetColumnCount(int columns);
    int GetColumnCount() const { return m_columns; }
    // Appends one cell; false (nothing added) while the column count is not set.
    bool Add(const char* text);
    // The cell (col, row), valid until the next GetAt; "" for a cell outside
    // the table or while the column count is not set.
    const char* GetAt(int col, int row);
    // Whole rows only.
    int GetRowCount() const;
    void RemoveAll();

private:
    int m_columns = 0;
    std::vector<std::string> m_cells;
    std::string m_current;
};
