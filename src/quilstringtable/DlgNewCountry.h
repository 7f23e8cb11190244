#pragma once
// The dialog in which the user names a new language: its code (three
// characters, typed letters turned to capitals), its name and its authors.
// OK is refused, the dialog staying open, while the code is not three of A-Z
// and 0-9 or while a text holds a character the language files cannot hold.
#include <QDialog>

#include "CQuilStringTableDoc.h"

class QLineEdit;

class DlgNewCountry : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 131;
    static constexpr int IDC_LANGUAGE = 1055;
    static constexpr int IDC_CODE = 1056;
    static constexpr int IDC_AUTHORS = 1057;

    // The record is filled only when the dialog ends with OK.
    DlgNewCountry(NEW_COUNTRY* country, QWidget* parent = nullptr);

    void accept() override;

private:
    NEW_COUNTRY* m_country;
    QLineEdit* m_code;
    QLineEdit* m_language;
    QLineEdit* m_authors;
};
