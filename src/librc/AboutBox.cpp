/*
 * Builds the about dialog in its constructor. It reads the product version and company name from
 * the version block of the file in the program folder named after the application, and formats the
 * build-date line. It then lays out three plain-text labels and an OK button and calls
 * OnInitDialog. OnInitDialog settles the caption, and DoDataExchange copies the three stored lines
 * into the labels, so the getters return exactly what is shown.
 */
#include "AboutBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "Folders.h"
#include "LibResourceString.h"
#include "SystemAppVersion.h"
#include "TextCodec.h"

namespace {

// Text of the About command when the language file has none.
constexpr const char* kAboutFallback = "\xC3\x80 propos de";  // UTF-8

QString Display(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// The About command's text: its part after the first line break, if any.
QString AboutCommandText() {
    std::string text = LibResourceString::GetInstance()->GetString("IDS_ABOUT_TITLE");
    // A text that starts and ends with '@' counts as absent from the language file and gives the
    // UTF-8 fallback; a lone "@" does not, since the test needs two characters.
    if (text.size() >= 2 && text.front() == '@' && text.back() == '@') return QString::fromUtf8(kAboutFallback);
    size_t brk = text.find('\n');
    if (brk != std::string::npos) text.erase(0, brk + 1);
    return Display(text);
}

}  // namespace

AboutBox::AboutBox(int versionParts, const char* /*extraText*/, const char* title, QWidget* parent)
    : QDialog(parent), m_title(QString::fromStdString(platform::DecodeForDisplay(title ? title : ""))) {
    // For example 0 becomes 1 and 7 becomes 4; the clamped count is what GetProductVersion
    // receives below.
    m_versionParts = std::clamp(versionParts, 1, 4);

    // The build date is that of the library; the year is today's.
    m_buildDateLine = QStringLiteral("%1 - (C) %2").arg(QStringLiteral(__DATE__)).arg(QDate::currentDate().year());

    std::string name = QCoreApplication::applicationName().toStdString();
    SystemAppVersion version((platform::ProgramFolder() + name).c_str());
    // When the version block cannot be read, the name and company lines stay empty and their
    // labels show nothing.
    if (version.IsValid()) {
        m_nameLine = Display(name + " " + version.GetProductVersion(m_versionParts));
        m_companyLine = Display(version.GetCompanyName());
    }

    auto* layout = new QVBoxLayout(this);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLine"));
    m_buildDateLabel = new QLabel(this);
    m_buildDateLabel->setObjectName(QStringLiteral("buildDateLine"));
    m_companyLabel = new QLabel(this);
    m_companyLabel->setObjectName(QStringLiteral("companyLine"));
    for (QLabel* label : {m_nameLabel, m_buildDateLabel, m_companyLabel}) {
        // Plain text, so a name or company containing markup is shown literally.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    OnInitDialog();
}

AboutBox::~AboutBox() = default;

int AboutBox::DoModal() { return exec(); }

void AboutBox::DoDataExchange() {
    m_nameLabel->setText(m_nameLine);
    m_buildDateLabel->setText(m_buildDateLine);
    m_companyLabel->setText(m_companyLine);
}

bool AboutBox::OnInitDialog() {
    if (m_title.isEmpty()) m_title = AboutCommandText();
    setWindowTitle(m_title);
    DoDataExchange();
    return true;
}
