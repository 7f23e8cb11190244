#pragma once
// The suite's about dialog: the program's name and product version, its build
// date with the current year, and its company name, read from the version
// block of the program file named after the application (beside the running
// program).
#include <QDialog>
#include <QString>

class QLabel;

class AboutBox : public QDialog {
    Q_OBJECT

public:
    // versionParts is clamped to 1..4; an empty title becomes the About
    // command's text. extraText is accepted for the callers' sake and shown
    // nowhere.
    AboutBox(int versionParts, const char* extraText, const char* title, QWidget* parent = nullptr);
    ~AboutBox() override;

    // Shows the dialog modally; returns its result.
    int DoModal();

    // Texts as they are shown (UTF-8).
    const QString& GetNameLine() const { return m_nameLine; }
    const QString& GetBuildDateLine() const { return m_buildDateLine; }
    const QString& GetCompanyLine() const { return m_companyLine; }
    int GetVersionParts() const { return m_versionParts; }
    const QString& GetTitle() const { return m_title; }

protected:
    // Puts the three lines into their labels.
    void DoDataExchange();
    // Sets the caption (the About command's text when no title was given).
    bool OnInitDialog();

private:
    QString m_nameLine;
    QString m_buildDateLine;
    QString m_companyLine;
    int m_versionParts = 4;
    QString m_title;

    QLabel* m_nameLabel = nullptr;
    QLabel* m_buildDateLabel = nullptr;
    QLabel* m_companyLabel = nullptr;
};
