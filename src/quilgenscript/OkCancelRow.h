#pragma once
// The OK and Cancel buttons of the key-choice dialogs: a row that keeps them
// at the right, their texts from the language file and their usual numbers
// (1 and 2); OK accepts the dialog, Cancel rejects it, and neither becomes the
// default button when it has the focus.
class QDialog;
class QHBoxLayout;
class QPushButton;

struct OkCancelRow {
    QHBoxLayout* layout;  // for the dialog's own layout
    QPushButton* ok;
    QPushButton* cancel;
};

// The buttons are the dialog's children, created now (they take their place
// in the tab order here). With okIsDefault, Enter presses OK wherever the
// focus is.
OkCancelRow MakeOkCancelRow(QDialog* dialog, bool okIsDefault);
