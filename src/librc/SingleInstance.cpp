#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Folders.h"
#include "SettingsStore.h"

namespace {
constexpr char RAISE_MESSAGE[] = "raise\n";
constexpr int HANDOVER_WAIT_MS = 2000;
// The lock file this process holds, for an end on another thread: a plain
// buffer, which nothing frees while the process ends.
char g_heldLockPath[4096];
std::atomic<bool> g_heldLock{false};
}  // namespace

SingleInstance::SingleInstance(const std::string& programName, QObject* parent)
    : QObject(parent), m_name(programName + "-" + std::to_string(::getuid())) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lock && m_lock->isLocked()) g_heldLock.store(false);
}

void SingleInstance::RemoveHeldLockFile() {
    if (g_heldLock.exchange(false)) ::unlink(g_heldLockPath);
}

std::string SingleInstance::Folder() {
    // The settings' folder: every session of the user finds the same one.
    const std::string hive = platform::SettingsStore::HivePath(platform::Hive::User);
    const std::size_t slash = hive.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = hive.substr(0, slash);
        struct stat st {};
        if (platform::MakeFolders(folder, 0700) && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            ::access(folder.c_str(), W_OK | X_OK) == 0)
            return folder + "/";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            std::string folder = runtime;
            if (folder.back() != '/') folder += '/';
            return folder;
        }
    }
    return platform::TempFolder();
}

bool SingleInstance::Register() {
    const std::string folder = Folder();
    if (folder.empty()) {
        m_failed = true;
        return false;
    }
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(folder + LockName()));
    // A lock left by a copy that died is taken over; a live holder keeps it.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_failed = true;
            return false;
        }
        AskRunningCopyForward();
        return false;
    }
    const std::string held = folder + LockName();
    if (held.size() < sizeof g_heldLockPath) {
        g_heldLock.store(false);
        std::memcpy(g_heldLockPath, held.c_str(), held.size() + 1);
        g_heldLock.store(true);
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    // Without the server this copy still runs alone; only the hand-over is lost.
    if (!m_server->listen(ServerName()))
        m_serverProblem = "a later copy cannot bring this one forward: " + m_server->errorString().toStdString();
    return true;
}

bool SingleInstance::AskRunningCopyForward() const {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(HANDOVER_WAIT_MS)) return false;
    socket.write(RAISE_MESSAGE);
    const bool written = socket.waitForBytesWritten(HANDOVER_WAIT_MS);
    socket.disconnectFromServer();
    return written;
}

std::string SingleInstance::LockName() const {
    // The machine's name: a lock of another machine that shares the folder
    // can be told neither alive nor dead from here, and must stop no copy.
    return m_name + "@" + QSysInfo::machineHostName().toStdString() + ".lock";
}

std::string SingleInstance::LockPath() const { return Folder() + LockName(); }

QString SingleInstance::ServerName() const {
    // An abstract socket has no file, so no folder length can make its name
    // too long for a socket address; the folder's digest keeps copies that
    // use different folders (a test's own) apart, as their locks are.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(Folder()), QCryptographicHash::Sha256).toHex().left(16);
    return QString::fromStdString(m_name) + QLatin1Char('-') + QString::fromLatin1(digest);
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Any user may reach an abstract socket: only the user's own copies
        // are heard.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != ::getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (socket->readAll().contains("raise")) emit raiseRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}
