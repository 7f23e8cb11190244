#pragma once
// One running copy of a program per user and machine: a lock file held for
// the life of the process, and a local server on which a later copy asks the
// running one to come to the front before it ends. The lock lives in the
// user's settings folder (that of the user hive of the settings store), the
// same for every session of the user, whatever its TMPDIR or XDG_RUNTIME_DIR
// (a login, su, ssh, cron), since those copies read the same subject from
// the same settings; only where that folder cannot be had, in
// $XDG_RUNTIME_DIR or else the user's private temp folder. Its name is made
// of the program name, the user id and the machine's name, the same from one
// start to the next (a settings folder shared by several machines keeps one
// copy per machine). The server is an abstract socket of a fixed-length name
// made from that name and the folder, so that a long folder cannot make it
// too long to listen.
#include <QObject>
#include <memory>
#include <QString>
#include <string>

class QLocalServer;
class QLockFile;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const std::string& programName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy (the lock is ours and the server listens).
    // False when another copy holds the lock: it has been asked to come to the
    // front. Also false when the lock cannot be made at all (Failed()).
    bool Register();
    bool Failed() const { return m_failed; }
    // Asks the running copy (again) to come to the front; false when it
    // could not be reached.
    bool AskRunningCopyForward() const;
    // Why the only copy's server does not listen (a later copy then cannot
    // bring it forward, and hands over to nobody); empty when it listens.
    const std::string& ServerProblem() const { return m_serverProblem; }

    // "<program>-<uid>": the lock and the server's name.
    const std::string& GetName() const { return m_name; }
    // The name of the server in the abstract namespace.
    QString ServerName() const;
    // The folder of the lock and the socket, ending with "/".
    static std::string Folder();
    // The lock file of this program in Folder().
    std::string LockPath() const;
    // For a process that ends at once, on any thread, without Qt: removes
    // the lock file that Register took for this process, as unlocking does
    // (the kernel lets go of the rest with the process), so that the next
    // start finds no lock at all. Nothing when no lock is held.
    static void RemoveHeldLockFile();

signals:
    // A later copy asked this one to come to the front.
    void raiseRequested();

private:
    void OnConnection();
    std::string LockName() const;

    std::string m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::string m_serverProblem;
    bool m_failed = false;
};
