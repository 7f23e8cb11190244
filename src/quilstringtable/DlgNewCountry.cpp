/*
 * Builds the new-language dialog from three line edits, each limited in length and filled with the
 * record's decoded texts, and checks them in accept before the record is written.
 */
#include "DlgNewCountry.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LibResourceString.h"
#include "Prompt.h"
#include "StringTable.h"
#include "TextCodec.h"

namespace {

// The object name is 'c' and the control id; the text is decoded from the language files' bytes
// for display.
QLineEdit* Edit(QWidget* parent, int id, int limit, const std::string& text) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString("c%1").arg(id));
    edit->setMaxLength(limit);
    edit->setText(QString::fromStdString(platform::DecodeForDisplay(text)));
    return edit;
}

QLabel* Label(QWidget* parent, int id, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString("c%1").arg(id));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

void Warn(const std::string& text) {
    platform::GetPrompt().Show(StringTable::APPLICATION_TITLE, text, platform::PromptButtons::Ok,
                               platform::PromptIcon::Warning);
}

}  // namespace

DlgNewCountry::DlgNewCountry(NEW_COUNTRY* country, QWidget* parent) : QDialog(parent), m_country(country) {
    setObjectName(QString("d%1").arg(IDD));
    setWindowTitle("New resources");
    // The code box takes at most three characters, the other texts 255.
    m_code = Edit(this, IDC_CODE, 3, country->code);
    m_language = Edit(this, IDC_LANGUAGE, 255, country->language);
    m_authors = Edit(this, IDC_AUTHORS, 255, country->authors);
    // Letters arrive as capitals, as the code box has always turned them.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so it is put back where the user was typing.
            const int at = m_code->cursorPosition();
            m_code->setText(upper);
            m_code->setCursorPosition(at);
        }
    });
    auto* form = new QFormLayout(this);
    form->addRow(Label(this, 1051, "Country code (3 characters):"), m_code);
    form->addRow(Label(this, 1050, "Language :"), m_language);
    form->addRow(Label(this, 1052, "Authors :"), m_authors);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("c1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("c2");
    // As the default button, OK answers Enter, and with it the checks in accept run.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgNewCountry::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgNewCountry::reject);
    form->addRow(buttons);
}

// The checks run in order: the code, then the language, then the authors. The first failure warns,
// focuses that box and returns with the dialog open and the record untouched.
void DlgNewCountry::accept() {
    const std::string code = m_code->text().toStdString();
    if (!StringTable::IsCountryCode(code)) {
        Warn(StringTable::CODE_RULE_TEXT);
        m_code->setFocus();
        return;
    }
    for (QLineEdit* edit : {m_language, m_authors}) {
        const std::string refused = platform::FirstCharacterWithoutCp1252(edit->text().toStdString());
        if (!refused.empty()) {
            Warn(CQuilStringTableDoc::RefusedCharacterText(refused));
            edit->setFocus();
            return;
        }
    }
    // Only once every check has passed are the texts converted from UTF-8 to the language files'
    // bytes and stored.
    m_country->code = code;
    m_country->language = platform::Utf8ToCp1252(m_language->text().toStdString());
    m_country->authors = platform::Utf8ToCp1252(m_authors->text().toStdString());
    QDialog::accept();
}
