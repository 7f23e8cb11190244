#pragma once
// The string-table editor's form: the languages, the sections of the reference
// file with their titles in the current language, the keys of the chosen
// section with their current texts, and the translation of one key at a time,
// written into the current file when it is validated.
// Working order for the user: language, section, key, translation, validate.
#include <QWidget>
#include <string>

#include "PackageConfig.h"

class CQuilStringTableDoc;
class GridCtrl;
class LibResourceString;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CQuilStringTableView : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 101;
    static constexpr int IDC_COMBO_LANGUAGE = 1006;
    static constexpr int IDC_GRID = 1009;
    static constexpr int IDC_REFERENCE_TEXT = 1010;
    static constexpr int IDC_CAPTION = 1011;
    static constexpr int IDC_LIST_SECTIONS = 1012;
    static constexpr int IDC_EDIT_TRANSLATION = 1014;
    static constexpr int IDC_VALIDATE = 1015;
    // Key and text columns: their widths before they are widened to the grid.
    static constexpr int KEY_COLUMN_WIDTH = 100;
    static constexpr int TEXT_COLUMN_WIDTH = 250;

    explicit CQuilStringTableView(CQuilStringTableDoc* document, QWidget* parent = nullptr);
    ~CQuilStringTableView() override;

    // After every New and Open: the languages again, and the switch to the
    // suite's language.
    void OnInitialUpdate();
    void ChangeLanguage(const std::string& code);
    std::string GetSelectedSection() const;
    const std::string& GetLanguage() const { return m_language; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshTexts();
    void FillSectionList();
    void FillKeyGrid(const std::string& section);
    void ClearKeyFields();
    void FitColumns(int gridWidth);
    void OnSelchangeLanguage(int index);
    void OnItemchangedSections();
    void OnSelchangedGrid(int row);
    void OnChangeTranslation();
    void OnValidate();
    static QString Shown(const std::string& bytes);

    CQuilStringTableDoc* m_document;
    LibResourceString* m_strings;
    PackageConfig m_config;
    std::string m_language;
    std::string m_key;
    int m_selectedRow = -1;
    bool m_firstUpdate = true;

    QComboBox* m_comboLanguage;
    QTreeWidget* m_listSections;
    QLabel* m_caption;
    QLabel* m_referenceText;
    QLineEdit* m_editTranslation;
    QPushButton* m_buttonValidate;
    GridCtrl* m_grid;
};
