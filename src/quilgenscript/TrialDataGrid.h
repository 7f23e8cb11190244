#pragma once
// The read-only view of a script's trial data that the settings pages show,
// for clicking a column: a header row "Column1:NAME" ..., then one row per
// trial, at most 300 columns and 299 trials.
class GridCtrl;
class ScriptBase;

constexpr int kTrialGridRows = 300;
constexpr int kTrialGridColumns = 300;

void FillTrialDataGrid(GridCtrl& grid, const ScriptBase& script);
