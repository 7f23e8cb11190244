/*
 * Keeps the grid's texts as one sorted column-to-text map per row, holding only filled cells, with
 * the column count kept apart and at most one fixed row and column. Numbers here count the fixed
 * ones; the Qt model side exposes only the body, shifting indices by the fixed counts, while
 * headerData serves the fixed row and column as headers. Shape changes reset the model; a single
 * text change signals only where it is shown.
 */
#include "GridModel.h"

#include <algorithm>

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::SetRowCount(int rows) {
    beginResetModel();
    // Negative counts become 0; new rows start empty and dropped rows lose their texts.
    m_cells.resize(static_cast<std::size_t>(std::max(rows, 0)));
    endResetModel();
}

void GridModel::SetColumnCount(int columns) {
    beginResetModel();
    m_columnCount = std::max(columns, 0);
    // Texts past the new end are erased, so widening later shows empty cells and every stored
    // column stays below m_columnCount, which DeleteColumns and FilledColumns index by.
    for (std::map<int, QString>& row : m_cells) row.erase(row.lower_bound(m_columnCount), row.end());
    endResetModel();
}

void GridModel::SetFixedRowCount(int rows) {
    beginResetModel();
    // More than one fixed row is not kept: 2 becomes 1.
    m_fixedRows = std::clamp(rows, 0, 1);
    endResetModel();
}

void GridModel::SetFixedColumnCount(int columns) {
    beginResetModel();
    m_fixedColumns = std::clamp(columns, 0, 1);
    endResetModel();
}

void GridModel::SetEditable(bool editable) {
    m_editable = editable;
    // Editability shows in flags, so every cell is reported changed in all roles; an empty model
    // has no index to name.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void GridModel::SetBackground(const QColor& colour) {
    m_background = colour;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

bool GridModel::Inside(int row, int column) const {
    return row >= 0 && row < GetRowCount() && column >= 0 && column < m_columnCount;
}

QString GridModel::GetItemText(int row, int column) const {
    if (!Inside(row, column)) return {};
    const std::map<int, QString>& cells = m_cells[static_cast<std::size_t>(row)];
    auto it = cells.find(column);
    return it == cells.end() ? QString() : it->second;
}

bool GridModel::SetItemText(int row, int column, const QString& text) {
    if (!Inside(row, column)) return false;
    std::map<int, QString>& cells = m_cells[static_cast<std::size_t>(row)];
    // Empty text erases the cell, so the maps hold only filled cells and GetFilledCellCount counts
    // just those.
    if (text.isEmpty())
        cells.erase(column);
    else
        cells[column] = text;
    // With one fixed row and column, (0, 3) is horizontal header section 2, (4, 0) vertical
    // section 3, (2, 2) body index (1, 1); the corner (0, 0) is shown nowhere and signals nothing.
    if (row < m_fixedRows && column >= m_fixedColumns) {
        emit headerDataChanged(Qt::Horizontal, column - m_fixedColumns, column - m_fixedColumns);
    } else if (column < m_fixedColumns && row >= m_fixedRows) {
        emit headerDataChanged(Qt::Vertical, row - m_fixedRows, row - m_fixedRows);
    } else if (row >= m_fixedRows && column >= m_fixedColumns) {
        QModelIndex at = index(row - m_fixedRows, column - m_fixedColumns);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

void GridModel::DeleteAllItems() {
    beginResetModel();
    for (std::map<int, QString>& row : m_cells) row.clear();
    endResetModel();
}

void GridModel::DeleteRows(const std::vector<int>& rows) {
    std::vector<bool> gone(m_cells.size(), false);
    // Out-of-range and repeated numbers are ignored.
    for (int r : rows)
        if (r >= 0 && r < GetRowCount()) gone[static_cast<std::size_t>(r)] = true;
    beginResetModel();
    std::size_t kept = 0;
    // Kept rows slide down in order. Example: deleting {1, 1, 9} from 4 rows keeps rows 0, 2 and 3
    // as 0, 1 and 2.
    for (std::size_t r = 0; r < m_cells.size(); ++r) {
        if (!gone[r]) {
            if (kept != r) m_cells[kept] = std::move(m_cells[r]);
            ++kept;
        }
    }
    m_cells.resize(kept);
    endResetModel();
}

void GridModel::DeleteColumns(const std::vector<int>& columns) {
    // New number of every old column; -1 for a removed one.
    std::vector<int> moved(static_cast<std::size_t>(m_columnCount), 0);
    for (int c : columns)
        if (c >= 0 && c < m_columnCount) moved[static_cast<std::size_t>(c)] = -1;
    int next = 0;
    // Example: deleting {1, 3} of 5 columns gives 0, -1, 1, -1, 2 and a new count of 3.
    for (int& m : moved) m = m < 0 ? -1 : next++;
    beginResetModel();
    for (std::map<int, QString>& row : m_cells) {
        std::map<int, QString> kept;
        for (auto& [column, text] : row) {
            int to = moved[static_cast<std::size_t>(column)];
            // The map is read in rising column order and the renumbering keeps that order, so each
            // insert lands at the end.
            if (to >= 0) kept.emplace_hint(kept.end(), to, std::move(text));
        }
        row = std::move(kept);
    }
    m_columnCount = next;
    endResetModel();
}

int GridModel::GetFilledCellCount() const {
    std::size_t count = 0;
    for (const std::map<int, QString>& row : m_cells) count += row.size();
    return static_cast<int>(count);
}

std::vector<bool> GridModel::FilledRows(int firstColumn) const {
    std::vector<bool> filled(m_cells.size(), false);
    for (std::size_t r = 0; r < m_cells.size(); ++r)
        filled[r] = m_cells[r].lower_bound(firstColumn) != m_cells[r].end();
    return filled;
}

std::vector<bool> GridModel::FilledColumns(int firstRow) const {
    std::vector<bool> filled(static_cast<std::size_t>(m_columnCount), false);
    // Rows before firstRow, a negative one read as 0, are skipped, so 1 skips a fixed row.
    for (std::size_t r = static_cast<std::size_t>(std::max(firstRow, 0)); r < m_cells.size(); ++r)
        for (const auto& cell : m_cells[r]) filled[static_cast<std::size_t>(cell.first)] = true;
    return filled;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A grid holding only its fixed row has 0 body rows, not -1.
    return parent.isValid() ? 0 : std::max(GetRowCount() - m_fixedRows, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(m_columnCount - m_fixedColumns, 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // View indices lack the fixed row and column, added back here.
            return GetItemText(index.row() + m_fixedRows, index.column() + m_fixedColumns);
        case Qt::BackgroundRole:
            return m_background;
        default:
            return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edit writes to an editable grid are taken.
    if (!index.isValid() || role != Qt::EditRole || !m_editable) return false;
    return SetItemText(index.row() + m_fixedRows, index.column() + m_fixedColumns, value.toString());
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // Without a fixed row, sections are blank rather than numbered; other roles keep the default.
    if (orientation == Qt::Horizontal) return m_fixedRows > 0 ? GetItemText(0, section + m_fixedColumns) : QString();
    return m_fixedColumns > 0 ? GetItemText(section + m_fixedRows, 0) : QString();
}
