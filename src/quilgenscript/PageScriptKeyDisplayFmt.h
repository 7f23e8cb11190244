#pragma once
// The settings page of the four display formats (template 149):
// INSTRUCTION_FORMAT, FINAL_MESSAGE_FORMAT, TEXT_FORMAT and IMAGE_FORMAT:
// font, size, background and text colours, the text file and the position on
// the screen. The key's show flags choose the controls; its title which key
// the page loads and writes. Next and Finish always pass.
#include "DisplayFormat.h"
#include "SettingPage.h"

class CColorBtn;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PageScriptKeyDisplayFmt : public SettingPage {
    Q_OBJECT

public:
    enum Control : int {
        IDD = 149,
        IDC_TITLE = 1126,
        IDC_FONT = 1140,
        IDC_SIZE = 1141,
        IDC_TEXT_PICTURE = 1142,
        IDC_BK_PICTURE = 1143,
        IDC_TEXT_COLOR = 1144,
        IDC_BK_COLOR = 1145,
        IDC_LEFT = 1146,  // 1147 centre, 1148 right
        IDC_H_PICTURE = 1149,
        IDC_TOP = 1150,  // 1151 centre, 1152 bottom
        IDC_V_PICTURE = 1153,
        IDC_FILE_BUTTON = 1170,
        IDC_FILE = 1171,
    };
    enum class Key { None, Instruction, FinalMessage, Text, Image };

    PageScriptKeyDisplayFmt(ScriptBase* script, int pageCount, int pageIndex, int keyId, int groupNumber);
    ~PageScriptKeyDisplayFmt() override;

    Key GetKey() const;
    void OnButtonTextFile();

protected:
    void OnInitDialog() override;
    bool WriteKey(ScriptSectionSettings& settings) override;

private:
    void ShowValues();

    COLORREF m_bkColor = 0xFFFFFF;
    COLORREF m_txtColor = 0x000000;
    int m_position = 0;
    int m_size = 0;
    std::string m_font;
    std::string m_file;
    QComboBox* m_fontBox = nullptr;
    QComboBox* m_sizeBox = nullptr;
    CColorBtn* m_bkButton = nullptr;
    CColorBtn* m_txtButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QButtonGroup* m_horizontal = nullptr;
    QButtonGroup* m_vertical = nullptr;
};
