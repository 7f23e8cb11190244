#pragma once
// The cells of a grid: every table of the suite (trial data, events, settings
// pages, string tables) shows one. Only cells that hold text are stored, so a
// grid of a thousand rows and three hundred columns costs nothing until it is
// filled.
//
// The public interface speaks in grid coordinates, the fixed header row and
// column included: (0, c) is a header cell when the grid has a fixed row.
// Qt's views see only the scrolling part; the fixed cells are given to them as
// header texts, so the headers stay in place while the body scrolls.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <map>
#include <vector>

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    int GetRowCount() const { return static_cast<int>(m_cells.size()); }
    int GetColumnCount() const { return m_columnCount; }
    // Cells beyond a smaller size are dropped.
    void SetRowCount(int rows);
    void SetColumnCount(int columns);
    // 0 or 1 (a larger count is taken as 1).
    int GetFixedRowCount() const { return m_fixedRows; }
    int GetFixedColumnCount() const { return m_fixedColumns; }
    void SetFixedRowCount(int rows);
    void SetFixedColumnCount(int columns);

    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable);
    void SetBackground(const QColor& colour);

    // "" outside the grid.
    QString GetItemText(int row, int column) const;
    // false outside the grid. An empty text removes the cell.
    bool SetItemText(int row, int column, const QString& text);
    // Removes every cell; the size stays.
    void DeleteAllItems();
    // Removes rows or columns (grid numbers, in any order, repeats ignored);
    // the later ones move up or left. Numbers outside the grid are ignored.
    void DeleteRows(const std::vector<int>& rows);
    void DeleteColumns(const std::vector<int>& columns);
    // Number of cells that hold text.
    int GetFilledCellCount() const;
    // Which rows hold text in a column at or after firstColumn, and which
    // columns hold text in a row at or after firstRow; one pass over the cells.
    std::vector<bool> FilledRows(int firstColumn) const;
    std::vector<bool> FilledColumns(int firstRow) const;

    // Qt's side: the scrolling part of the grid.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool Inside(int row, int column) const;

    std::vector<std::map<int, QString>> m_cells;  // one map per row: column -> text
    int m_columnCount = 0;
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    bool m_editable = true;
    QColor m_background = Qt::white;
};
