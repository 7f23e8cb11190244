#pragma once
// The settings page of TRIAL_ORDER and TRAINING_ORDER (template 154): which
// trials (all, or a selection from Min to Max) and in which sequence
// (random, a predefined list, or their order), for the key's first block. A
// Random button draws a permutation of the block into the list. Which key
// the page edits follows its title. A key of several blocks is replaced by
// one only after the user said yes.
#include "DataRandom.h"
#include "SettingPage.h"
#include "TrialOrderChoice.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PageScriptKeyTrialOrder : public SettingPage {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 154,
        IDC_GROUP_BLOCK = 501,
        IDC_MIN_LABEL = 502,
        IDC_MAX_LABEL = 503,
        IDC_GROUP_SEQUENCE = 504,
        IDC_ALL_TRIALS = 1090,
        IDC_SELECTION = 1091,
        IDC_MIN = 1092,
        IDC_MAX = 1093,
        IDC_RANDOM = 1094,
        IDC_PREDEFINED = 1095,
        IDC_NORMAL = 1096,
        IDC_RANDOM_BUTTON = 1097,
        IDC_LIST = 1098,
        IDC_TITLE = 1125,
    };

    PageScriptKeyTrialOrder(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber);
    ~PageScriptKeyTrialOrder() override;

    void OnRadioAllTrials();
    void OnRadioSelection();
    void OnRadioSequence(int sequence);
    void OnButtonRandom();

protected:
    void OnInitDialog() override;
    bool WriteKey(ScriptSectionSettings& settings) override;

private:
    bool IsTraining() const;
    ScriptKeyTrialOrder* KeyOf(ScriptSectionSettings& settings) const;
    void UpdateData(bool read);
    void Warn(const std::string& text, bool exclamation) const;

    TrialOrderChoice m_choice;
    DataRandom m_random;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_sequence[3] = {};
    QLabel* m_minLabel = nullptr;
    QLabel* m_maxLabel = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QPushButton* m_randomButton = nullptr;
    QLineEdit* m_list = nullptr;
};
