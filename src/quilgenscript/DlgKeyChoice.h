#pragma once
// The keys of one response category (template 157): keyboard keys, typed or
// captured one at a time, and the six buttons of the response box. OK gives
// the keyboard keys, then the ticked buttons "BK_01" to "BK_06" in order, all
// separated by single blanks; Cancel gives nothing.
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class DlgKeyChoice : public QDialog {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 157,
        IDC_GROUP_KEYBOARD = 501,
        IDC_GROUP_BOX = 502,
        IDC_DEFINITION = 1105,
        IDC_KEYS = 1106,
        IDC_BOX1 = 1107,  // to 1112
    };
    static constexpr int kBoxButtons = 6;

    explicit DlgKeyChoice(QWidget* parent = nullptr);
    ~DlgKeyChoice() override;

    // Set before DoModal: the keyboard keys (names separated by blanks) and
    // the ticks of the box buttons 1 to 6.
    void SetKeyboardKeys(const std::string& keys);
    void SetBoxButton(int button, bool ticked);
    bool GetBoxButton(int button) const;

    int DoModal() { return exec(); }
    // The keys chosen by OK; "" before and after Cancel.
    const std::string& GetChosenKeys() const { return m_chosenKeys; }

    // The chosen keys of keyboard keys and box ticks: the names of both, in
    // that order, separated by single blanks.
    static std::string JoinKeys(const std::string& keyboardKeys, const std::array<bool, kBoxButtons>& boxes);

public slots:
    void accept() override;  // OK

private:
    void OnDefinition();
    void UpdateData(bool read);

    std::string m_chosenKeys;
    std::array<bool, kBoxButtons> m_boxes{};
    std::string m_keyboardKeys;
    QGroupBox* m_keyboardGroup = nullptr;
    QGroupBox* m_boxGroup = nullptr;
    QLineEdit* m_keys = nullptr;
    QPushButton* m_definition = nullptr;
    std::array<QCheckBox*, kBoxButtons> m_boxChecks{};
};
