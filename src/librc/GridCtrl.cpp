/*
 * Shows a GridModel in a table view whose fixed row and column appear as the horizontal and
 * vertical headers. Public methods here take grid coordinates, fixed ones counted, and subtract
 * the fixed counts to reach the view's index, adding them back when reporting. The delegate
 * records each cell editor it makes, which CommitEdit and GetCellEditor read while an edit is
 * open. Paste reads the current cell, may grow the model, which resets it, and then makes that
 * cell current again.
 */
#include "GridCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

// Remembers the open editor, so that the grid can write it before it is read.
class GridCtrlDelegate : public QStyledItemDelegate {
public:
    explicit GridCtrlDelegate(GridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Every editor this delegate makes passes through here, so m_editor names the latest one;
        // as a QPointer it turns null once that editor is destroyed.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        m_grid->m_editor = editor;
        return editor;
    }

private:
    GridCtrl* m_grid;
};

GridCtrl::GridCtrl(QWidget* parent) : QTableView(parent), m_model(new GridModel(this)) {
    setModel(m_model);
    setItemDelegate(new GridCtrlDelegate(this));
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Fixed sizes keep the user from resizing rows and columns; the headers stay hidden until a
    // fixed row or column is asked for.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    SetEditable(true);
    // This must follow setModel, which gives the view a new selection model; a connection made
    // before would no longer report.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { OnCurrentChanged(current); });
}

void GridCtrl::SetFixedRowCount(int rows) {
    m_model->SetFixedRowCount(rows);
    // The model clamps the count to 0 or 1, so the header shows only when a fixed row was kept.
    horizontalHeader()->setVisible(m_model->GetFixedRowCount() > 0);
}

void GridCtrl::SetFixedColumnCount(int columns) {
    m_model->SetFixedColumnCount(columns);
    verticalHeader()->setVisible(m_model->GetFixedColumnCount() > 0);
}

void GridCtrl::SetEditable(bool editable) {
    m_model->SetEditable(editable);
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

void GridCtrl::SetSingleRowSelection(bool rows) {
    setSelectionBehavior(rows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void GridCtrl::SetColumnWidth(int column, int width) {
    int fixed = m_model->GetFixedColumnCount();
    // With a fixed column, grid column 0 is the row header, so its width is the header's; grid
    // column 2 is view column 1.
    if (column < fixed)
        verticalHeader()->setFixedWidth(width);
    else
        setColumnWidth(column - fixed, width);
}

int GridCtrl::GetColumnWidth(int column) const {
    int fixed = m_model->GetFixedColumnCount();
    if (column < fixed) return verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    return columnWidth(column - fixed);
}

void GridCtrl::ExpandColumnsToFit() {
    int columns = m_model->GetColumnCount();
    if (columns <= 0) return;
    int total = 0;
    for (int c = 0; c < columns; ++c) total += GetColumnWidth(c);
    // The row header's width counts toward the room, as the fixed column's width counts in total.
    int client = viewport()->width() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    int spare = client - total;
    if (spare <= 0) return;
    // Example: 10 spare pixels over 3 columns give each 3 and one odd pixel, so the widths grow by
    // 4, 3 and 3.
    int each = spare / columns;
    int odd = spare % columns;
    for (int c = 0; c < columns; ++c) SetColumnWidth(c, GetColumnWidth(c) + each + (c < odd ? 1 : 0));
}

void GridCtrl::SetRedraw(bool on) {
    setUpdatesEnabled(on);
    // Enabling updates only schedules a repaint; this draws at once.
    if (on) viewport()->repaint();
}

bool GridCtrl::GetCurrentCell(int* row, int* column) const {
    QModelIndex current = currentIndex();
    int r = current.isValid() ? current.row() + m_model->GetFixedRowCount() : -1;
    int c = current.isValid() ? current.column() + m_model->GetFixedColumnCount() : -1;
    if (row) *row = r;
    if (column) *column = c;
    return current.isValid();
}

bool GridCtrl::SetCurrentCell(int row, int column) {
    // A fixed cell gives a negative index and a cell past the end one beyond the model; both are
    // invalid, so false.
    QModelIndex at = m_model->index(row - m_model->GetFixedRowCount(), column - m_model->GetFixedColumnCount());
    if (!at.isValid()) return false;
    setCurrentIndex(at);
    scrollTo(at);
    return true;
}

void GridCtrl::OnCurrentChanged(const QModelIndex& current) {
    // An invalid index, as when a model reset clears the current cell, is not reported.
    if (current.isValid())
        emit cellSelected(current.row() + m_model->GetFixedRowCount(),
                          current.column() + m_model->GetFixedColumnCount());
}

int GridCtrl::Paste(const QString& block) {
    int top = 0;
    int left = 0;
    // top and left are the current cell's grid coordinates, the ones SetItemText takes.
    if (!m_model->IsEditable() || !GetCurrentCell(&top, &left)) return 0;
    QStringList lines = block.split(QLatin1Char('\n'));
    // An empty block splits into one empty line, dropped here, so it writes nothing.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the line end after the last line
    if (lines.isEmpty()) return 0;
    std::vector<QStringList> rows;
    int width = 0;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        rows.push_back(line.split(QLatin1Char('\t')));
        width = std::max(width, static_cast<int>(rows.back().size()));
    }
    int needRows = top + static_cast<int>(rows.size());
    int needColumns = left + width;
    // Growing resets the model and clears the current cell, which the SetCurrentCell below
    // restores. Example: 3 lines at row 8 of a 10-row grid need 11 rows.
    if (needRows > m_model->GetRowCount()) m_model->SetRowCount(needRows);
    if (needColumns > m_model->GetColumnCount()) m_model->SetColumnCount(needColumns);
    int written = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < rows[i].size(); ++j) {
            // Each field is written and counted, an empty one erasing its cell; cells past a short
            // line's end stay untouched.
            m_model->SetItemText(top + static_cast<int>(i), left + j, rows[i][j]);
            ++written;
        }
    }
    SetCurrentCell(top, left);
    return written;
}

void GridCtrl::CommitEdit() {
    if (m_editor && state() == QAbstractItemView::EditingState) {
        // The editor's text goes through the delegate to setData before the editor is closed, so
        // it is not lost.
        QWidget* editor = m_editor;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QWidget* GridCtrl::GetCellEditor() const {
    // The state check ties the answer to an edit in progress, not just to the last editor made.
    return state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

void GridCtrl::keyPressEvent(QKeyEvent* event) {
    // While a cell is edited the key is left to the view; an editable grid otherwise pastes the
    // clipboard at the current cell and accepts the key, and a read-only one passes it on.
    if (event->matches(QKeySequence::Paste) && state() != QAbstractItemView::EditingState) {
        if (m_model->IsEditable()) {
            Paste(QApplication::clipboard()->text());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}
