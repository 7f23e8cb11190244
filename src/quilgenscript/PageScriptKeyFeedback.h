#pragma once
// The settings page of TEXT_FEEDBACK, DISPLAY_FEEDBACK and SOUND_FEEDBACK
// (template 156): the POSITIVE and NEGATIVE lists, each one line of items as
// the script holds them, filled by typing, by choosing files ("...": their
// names without folder) or by clicking a column of the trial data, which
// adds a "#" reference to the line that last had the focus. Which key the
// page edits follows its title; the NO_RESPONSE list, not shown, is kept.
#include "SettingPage.h"

class GridCtrl;
class QLineEdit;
class QPushButton;

class PageScriptKeyFeedback : public SettingPage {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 156,
        IDC_GRID = 1022,
        IDC_TITLE = 1124,
        IDC_POSITIVE_LABEL = 1132,
        IDC_NEGATIVE_LABEL = 1133,
        IDC_POSITIVE_FILES = 1161,
        IDC_POSITIVE = 1162,
        IDC_NEGATIVE_FILES = 1164,
        IDC_NEGATIVE = 1165,
    };

    PageScriptKeyFeedback(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber);
    ~PageScriptKeyFeedback() override;

    void OnButtonFiles(bool positive);
    void OnGridCellSelected(int row, int column);

protected:
    void OnInitDialog() override;
    bool WriteKey(ScriptSectionSettings& settings) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The table id of the page's key (8, 9, 10), -1 for none.
    int KeyId() const;
    ScriptKeyFeedback* KeyOf(ScriptSectionSettings& settings) const;

    QLineEdit* m_positive = nullptr;
    QLineEdit* m_negative = nullptr;
    QLineEdit* m_target = nullptr;  // the box a clicked column goes into
    GridCtrl* m_grid = nullptr;
};
