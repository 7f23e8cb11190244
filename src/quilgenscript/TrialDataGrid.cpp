/*
 * Fills a read-only grid with one fixed header row naming each column, then one row per trial,
 * clipped to the grid's fixed size, with redrawing off while it fills.
 */
#include "TrialDataGrid.h"

#include <algorithm>
#include <string>

#include "GridCtrl.h"
#include "LibResourceString.h"
#include "ScriptBase.h"
#include "TextCodec.h"

namespace {

QString Show(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

}  // namespace

void FillTrialDataGrid(GridCtrl& grid, const ScriptBase& script) {
    grid.SetRedraw(false);
    grid.SetEditable(false);
    grid.SetBackgroundColor(Qt::white);
    grid.SetRowCount(kTrialGridRows);
    grid.SetColumnCount(kTrialGridColumns);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(0);
    const std::string caption = LibResourceString::GetInstance()->GetString("IDS_GRIDNAMECOLUMN");
    const int columns = std::min(script.GetTrialDataColumnCount(), kTrialGridColumns);
    // Row 0 is the header, so at most 299 trials show; a script of 500 rows shows its first 299.
    const int rows = std::min(script.GetTrialDataRowCount(), kTrialGridRows - 1);
    for (int c = 0; c < columns; ++c) {
        std::string header = caption + std::to_string(c + 1);
        const std::string name = script.GetTrialDataFieldName(c);
        // The field name is added after ':' only when it is not empty and differs from the caption
        // plus number.
        if (!name.empty() && name != header) {
            header += ':';
            header += name;
        }
        grid.SetItemText(0, c, Show(header));
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) grid.SetItemText(r + 1, c, Show(script.GetTrialDataCell(c, r)));
    grid.SetRedraw(true);
}
