#pragma once
// The one table widget of the suite: a grid of text cells with an optional
// fixed header row and column that stay in place, editable or read-only, cell
// texts word-wrapped, rows and columns that the user cannot resize. Typing in
// a cell of an editable grid starts editing it; Ctrl+V pastes a tab-separated
// block (as a spreadsheet copies it) at the current cell.
//
// Rows and columns are counted as in the grid, the fixed ones included.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <vector>

#include "GridModel.h"

class GridCtrl : public QTableView {
    Q_OBJECT

public:
    explicit GridCtrl(QWidget* parent = nullptr);

    GridModel* GetModel() const { return m_model; }

    int GetRowCount() const { return m_model->GetRowCount(); }
    int GetColumnCount() const { return m_model->GetColumnCount(); }
    void SetRowCount(int rows) { m_model->SetRowCount(rows); }
    void SetColumnCount(int columns) { m_model->SetColumnCount(columns); }
    void SetFixedRowCount(int rows);
    void SetFixedColumnCount(int columns);
    int GetFixedRowCount() const { return m_model->GetFixedRowCount(); }
    int GetFixedColumnCount() const { return m_model->GetFixedColumnCount(); }

    bool IsEditable() const { return m_model->IsEditable(); }
    void SetEditable(bool editable);
    void SetBackgroundColor(const QColor& colour) { m_model->SetBackground(colour); }
    // Whole rows are selected, one at a time.
    void SetSingleRowSelection(bool rows);

    QString GetItemText(int row, int column) const { return m_model->GetItemText(row, column); }
    bool SetItemText(int row, int column, const QString& text) { return m_model->SetItemText(row, column, text); }
    void DeleteAllItems() { m_model->DeleteAllItems(); }
    void DeleteRow(int row) { m_model->DeleteRows({row}); }
    void DeleteColumn(int column) { m_model->DeleteColumns({column}); }
    void DeleteRows(const std::vector<int>& rows) { m_model->DeleteRows(rows); }
    void DeleteColumns(const std::vector<int>& columns) { m_model->DeleteColumns(columns); }

    // Width of a column in pixels (the fixed column is the row header).
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    // Columns share what is left of the grid's width, the odd pixels going to
    // the first ones; a grid already wider than its window stays as it is.
    void ExpandColumnsToFit();

    // Drawing off while a grid is filled, then on again (redrawn at once).
    void SetRedraw(bool on);

    // The current cell; false (and -1, -1) when there is none.
    bool GetCurrentCell(int* row, int* column) const;
    // Makes a cell of the body current; false for a fixed cell or one outside.
    bool SetCurrentCell(int row, int column);

    // Writes a tab-separated block (lines ending in LF or CR LF) with its top
    // left at the current cell, growing the grid when the block runs past its
    // end, so that nothing pasted is lost. Empty fields empty their cell.
    // Returns the number of cells written; 0 for a read-only grid or without a
    // current cell.
    int Paste(const QString& block);

    // A cell being typed into is written to the grid (before the grid is read).
    void CommitEdit();
    // The editor of the cell being typed into; null when none is open.
    QWidget* GetCellEditor() const;

signals:
    // The current cell moved (by the user or by SetCurrentCell).
    void cellSelected(int row, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class GridCtrlDelegate;
    void OnCurrentChanged(const QModelIndex& current);

    GridModel* m_model;
    QPointer<QWidget> m_editor;  // the open cell editor, if any
};
