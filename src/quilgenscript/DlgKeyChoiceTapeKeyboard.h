#pragma once
// Captures one key (template 158): the next key pressed while the dialog is
// active shows its name, as the main runner names it; Enter, Escape and Tab
// are captured like the others, so only the OK and Cancel buttons end the
// dialog. F1 is left to its usual handling.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

class DlgKeyChoiceTapeKeyboard : public QDialog {
    Q_OBJECT

public:
    enum Control : int { IDD = 158, IDC_PROMPT = 1066, IDC_KEY = 1113 };

    explicit DlgKeyChoiceTapeKeyboard(QWidget* parent = nullptr);
    ~DlgKeyChoiceTapeKeyboard() override;

    int DoModal() { return exec(); }
    // The last key captured; "" when none was or the key has no name.
    const std::string& GetKeyName() const { return m_keyName; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOurs(QObject* watched) const;

    std::string m_keyName;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_key = nullptr;
};
