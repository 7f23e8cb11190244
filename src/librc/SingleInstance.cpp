#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "Folders.h"

namespace {
constexpr char RAISE_MESSAGE[] = "raise\n";
constexpr int HANDOVER_WAIT_MS = 2000;
}  // namespace

SingleInstance::SingleInstance(const std::string& programName, QObject* parent)
    : QObject(parent), m_name(programName + "-" + std::to_string(::getuid())) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

std::string SingleInstance::Folder() {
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
    const QString base = QString::fromStdString(folder + m_name);
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // A lock left by a copy that died is taken over; a live holder keeps it.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_failed = true;
            return false;
        }
        QLocalSocket socket;
        socket.connectToServer(base + QStringLiteral(".socket"));
        if (socket.waitForConnected(HANDOVER_WAIT_MS)) {
            socket.write(RAISE_MESSAGE);
            socket.waitForBytesWritten(HANDOVER_WAIT_MS);
            socket.disconnectFromServer();
        }
        return false;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString serverName = base + QStringLiteral(".socket");
    // The lock is ours, so a socket file there is a leftover.
    QLocalServer::removeServer(serverName);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    // Without the server this copy still runs alone; only the hand-over is lost.
    m_server->listen(serverName);
    return true;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (socket->readAll().contains("raise")) emit raiseRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0) read();
    }
}
