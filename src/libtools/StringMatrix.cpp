/*
 * Stores the cells in one flat vector, row after row, so cell (col, row) sits at col + row ×
 * columns. With 3 columns, (1, 2) is index 7, and 7 cells make 2 whole rows.
 */
#include "StringMatrix.h"

StringMatrix::StringMatrix() = default;
StringMatrix::~StringMatrix() { RemoveAll(); }

// The cells are not moved, so a new count reads the same cells on a different grid.
void StringMatrix::SetColumnCount(int columns) { m_columns = columns; }

bool StringMatrix::Add(const char* text) {
    if (m_columns <= 0) return false;
    m_cells.emplace_back(text ? text : "");
    return true;
}

const char* StringMatrix::GetAt(int col, int row) {
    m_current.clear();
    if (m_columns <= 0 || col < 0 || row < 0 || col >= m_columns) return m_current.c_str();
    size_t index = static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(m_columns);
    if (index < m_cells.size()) m_current = m_cells[index];
    return m_current.c_str();
}

int StringMatrix::GetRowCount() const {
    if (m_columns <= 0) return 0;
    return static_cast<int>(m_cells.size()) / m_columns;
}

void StringMatrix::RemoveAll() { m_cells.clear(); }
