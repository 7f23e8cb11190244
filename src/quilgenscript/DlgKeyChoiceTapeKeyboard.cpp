#include "DlgKeyChoiceTapeKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "KeyCapture.h"
#include "LibResourceString.h"
#include "OkCancelRow.h"
#include "TextCodec.h"

namespace {

QString Name(int id) { return QStringLiteral("c%1").arg(id); }

QString Text(const char* key) {
    return QString::fromStdString(platform::DecodeForDisplay(LibResourceString::GetInstance()->GetString(key)));
}

}  // namespace

DlgKeyChoiceTapeKeyboard::DlgKeyChoiceTapeKeyboard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("d%1").arg(IDD));
    setWindowTitle(Text("IDS_BUTTONTAPEKEYBOARD"));
    m_prompt = new QLabel(Text("IDS_PRESS_KEY_KEYBOARD"), this);
    m_prompt->setObjectName(Name(IDC_PROMPT));
    m_key = new QLineEdit(this);
    m_key->setObjectName(Name(IDC_KEY));
    m_key->setReadOnly(true);
    // Enter is a key to capture, not OK.
    const OkCancelRow buttons = MakeOkCancelRow(this, /*okIsDefault=*/false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_key);
    layout->addLayout(buttons.layout);

    // Keys reach the focused control, or a shortcut, before the dialog would
    // see them: the capture watches them on their way.
    qApp->installEventFilter(this);
}

DlgKeyChoiceTapeKeyboard::~DlgKeyChoiceTapeKeyboard() { qApp->removeEventFilter(this); }

bool DlgKeyChoiceTapeKeyboard::IsOurs(QObject* watched) const {
    if (!watched || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget == this || isAncestorOf(widget);
}

bool DlgKeyChoiceTapeKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && isVisible() && IsOurs(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (keycapture::IsCaptured(*key)) {
            if (type == QEvent::ShortcutOverride) {
                // Accepted: the key comes as a key press instead of a shortcut.
                event->accept();
                return true;
            }
            m_keyName = keycapture::NameOfKeyEvent(*key);
            m_key->setText(QString::fromStdString(m_keyName));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
