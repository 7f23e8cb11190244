#include "SplashORVIKabout.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <atomic>
#include <string>

#include "Folders.h"
#include "SystemAppVersion.h"
#include "TextCodec.h"

namespace {

constexpr int kDisplayTime = 8000;
// Shared by all splash windows. Create reads it once when it starts each window's timer, so a new
// value affects only windows created afterwards.
std::atomic<int> g_displayTime{kDisplayTime};

// Decodes the bytes with platform::DecodeForDisplay, then reads the result as UTF-8 into a
// QString.
QString ForDisplay(const std::string& bytes) { return QString::fromStdString(platform::DecodeForDisplay(bytes)); }

// The picture below the texts, 400 x 350 pixels.
QPixmap Picture(const QString& name) {
    // The pixmap starts uninitialised, but the gradient fill covers all of it before the name is
    // drawn centred in bold 22-point white.
    QPixmap picture(400, 350);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, 350);
    gradient.setColorAt(0, QColor(0x1F, 0x3A, 0x5F));
    gradient.setColorAt(1, QColor(0x8F, 0xB3, 0xD9));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, name);
    return picture;
}

}  // namespace

SplashORVIKabout::SplashORVIKabout(const char* documentString, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("d%1").arg(TEMPLATE_ID));
    // A null documentString gives an empty name.
    std::string name = documentString ? documentString : "";
    // With no line break, find returns npos and substr keeps the whole string.
    name = name.substr(0, name.find('\n'));
    // Fills the members only; DoDataExchange at the end copies them into the widgets created
    // below.
    FillVersionTexts(name);

    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(QGuiApplication::windowIcon().pixmap(32, 32));
    head->addWidget(icon);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("c1020"));
    group->setAlignment(Qt::AlignHCenter);
    auto* groupLayout = new QVBoxLayout(group);
    m_copyrightLabel = new QLabel(group);
    m_copyrightLabel->setObjectName(QStringLiteral("c1023"));
    m_copyrightLabel->setAlignment(Qt::AlignCenter);
    m_copyrightLabel->setTextFormat(Qt::PlainText);
    groupLayout->addWidget(m_copyrightLabel);
    // A stretch of 1 gives the group box all the width the icon does not take.
    head->addWidget(group, 1);
    layout->addLayout(head);
    auto* picture = new QLabel(this);
    picture->setPixmap(Picture(QString::fromStdString(platform::DecodeForDisplay(name))));
    layout->addWidget(picture);
    // Must run last: it needs m_copyrightLabel set and the group box named "c1020" already a
    // child.
    DoDataExchange();
}

SplashORVIKabout::~SplashORVIKabout() { ReleaseMouse(); }

void SplashORVIKabout::CaptureMouse() {
    // The flag keeps the filter from being installed twice by repeated shows.
    if (m_capturing) return;
    // An application-wide filter rather than a pointer grab: it takes the
    // clicks of every window of the program on every platform.
    qApp->installEventFilter(this);
    m_capturing = true;
}

void SplashORVIKabout::ReleaseMouse() {
    if (!m_capturing) return;
    // The application object may already be gone when the dialog is destroyed late.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    m_capturing = false;
}

bool SplashORVIKabout::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Clicks on the splash's own widgets, and on objects that are not widgets, pass on, so
            // mousePressEvent still sees its own clicks.
            if (!widget || widget->window() == this) break;
            // While the splash is up, the program's clicks are its own: a left
            // press closes it, and none reaches the window below.
            if (event->type() == QEvent::MouseButtonPress &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                CloseSplash();
            // Presses, releases and double clicks of every button are swallowed, not only the left
            // press.
            return true;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void SplashORVIKabout::SetDisplayTimeForTests(int milliseconds) {
    // Zero or negative values restore the default: 0 gives 8000, while 500 gives 500.
    g_displayTime = milliseconds > 0 ? milliseconds : kDisplayTime;
}

int SplashORVIKabout::GetDisplayTime() { return g_displayTime; }

void SplashORVIKabout::FillVersionTexts(const std::string& name) {
    const std::string program = QCoreApplication::applicationName().toStdString();
    SystemAppVersion version((platform::ProgramFolder() + program).c_str());
    // With no valid version block, both lines stay empty, and so do the group title and label.
    if (!version.IsValid()) return;
    m_versionLine = ForDisplay(name + " " + version.GetProductVersion(m_versionFieldCount));
    m_copyrightLine = ForDisplay(version.GetLegalCopyright());
}

void SplashORVIKabout::DoDataExchange() {
    if (auto* group = findChild<QGroupBox*>(QStringLiteral("c1020"))) group->setTitle(m_versionLine);
    m_copyrightLabel->setText(m_copyrightLine);
}

bool SplashORVIKabout::Create(int templateId, QWidget* parent) {
    // Any other id is refused before the timer is started or m_created is set.
    if (templateId != TEMPLATE_ID) return false;
    // Passing the current flags keeps the frameless dialog flags, which setParent would otherwise
    // reset.
    if (parent) setParent(parent, windowFlags());
    adjustSize();
    // Centred on the screen, as a dialog without owner is.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // An available area of 1920x1040 at 0,0 has centre (959,519). A 420x420 dialog has rect
        // centre (209,209), so it moves to (750,310).
        move(area.center() - rect().center());
    }
    // The returned id is what timerEvent compares against; 0 means no timer is running.
    m_timerId = startTimer(g_displayTime.load());
    // Only a created window captures the mouse when shown; a plain show() without Create does not.
    m_created = true;
    return true;
}

void SplashORVIKabout::CloseSplash() {
    // Zero means no timer is running, so there is nothing to kill.
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    ReleaseMouse();
    // Clearing this makes IsShown false, and a later show will not capture clicks until Create
    // runs again.
    m_created = false;
    hide();
}

void SplashORVIKabout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every click of the program comes here first while the window is up.
    if (m_created) CaptureMouse();
}

void SplashORVIKabout::timerEvent(QTimerEvent* event) {
    // Other timers on the dialog go to the base class.
    if (event->timerId() == m_timerId) {
        CloseSplash();
        return;
    }
    QDialog::timerEvent(event);
}

void SplashORVIKabout::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) CloseSplash();
    // The press still reaches QDialog after the splash has hidden.
    QDialog::mousePressEvent(event);
}
