#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace brivane {

// One running copy per data folder. The first copy holds a lock and listens on a local
// socket in the user's runtime folder, both named after the data folder; a later start finds
// the lock taken, asks the running copy to bring its window forward and ends. A lock or a
// socket left behind by a copy that crashed is taken over.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the data folder for this process and starts listening; false when another
    // running copy holds it.
    [[nodiscard]] bool claim();
    // Asks the copy that holds the folder to show itself and waits for its answer. Blocks;
    // usable before the event loop runs and from any thread.
    [[nodiscard]] bool activateRunning(int timeoutMs = 5000) const;

    [[nodiscard]] const QString &socketPath() const { return m_socketPath; }
    [[nodiscard]] const QString &lockPath() const { return m_lockPath; }

Q_SIGNALS:
    // A later start asked this copy to bring its window forward.
    void activationRequested();

private:
    void answer();

    QString m_socketPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace brivane
