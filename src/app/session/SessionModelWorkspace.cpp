// The local workspace: the debounced save, the save at quit, the resume choice and the
// import of a text file.

#include "app/session/SessionModel.h"

#include "app/account/CloudAccount.h"
#include "app/account/LocalStorage.h"
#include "app/account/SharedKnowledgeClient.h"
#include "core/async/Sleep.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QThreadPool>
#include <QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brivane {

namespace {

// The whole file as strict UTF-8; none when it is no regular file or cannot be read.
// A pipe or a device is refused from its metadata, and the file is opened without
// blocking and checked again, so one swapped in meanwhile cannot hang the reader.
std::optional<QString> readTextFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return text;
}

} // namespace

QList<KnowledgeItem> SessionModel::knowledgeToSave() const
{
    // A signed-in user's library lives in the account replica, not in the workspace file.
    return m_account->user() ? m_account->guestKnowledge() : m_knowledge;
}

void SessionModel::saveWorkspaceNow()
{
    if (auto saved = LocalStorage::save(m_settings, knowledgeToSave()); !saved)
        setErrorMessage(workspaceSaveFailurePrefix + saved.error().description());
}

void SessionModel::scheduleSave()
{
    if (!m_workspaceWritable || !m_persistentWorkspace)
        return;
    if (m_saveTask)
        m_saveTask->cancel();
    CancelToken token;
    m_saveTask = token;
    runSave(QPointer<SessionModel>(this), token, m_env.clock);
}

QCoro::Task<void> SessionModel::runSave(
    QPointer<SessionModel> self, CancelToken cancel, std::shared_ptr<SteadyClock> clock)
{
    auto sleeping = sleepFor(saveDelay, cancel, std::move(clock));
    const auto slept = co_await std::move(sleeping);
    if (!slept || cancel.isCancelled() || !self)
        co_return;
    // The values at this moment, not at the call.
    self->saveWorkspaceNow();
}

void SessionModel::flushWorkspace()
{
    if (m_saveTask)
        m_saveTask->cancel();
    if (!m_workspaceWritable || !m_persistentWorkspace)
        return;
    m_account->editKnowledge(m_knowledge);
    (void)m_account->persist();
    saveWorkspaceNow();
}

void SessionModel::selectResume(const std::optional<QUuid> &id)
{
    if (m_active || m_busy || m_endingSession)
        return;
    if (id) {
        const auto found = std::find_if(m_knowledge.cbegin(), m_knowledge.cend(),
            [&id](const KnowledgeItem &item) { return item.id == *id && item.kind == QStringLiteral("resume"); });
        if (found == m_knowledge.cend())
            return;
        if (!found->selected) {
            QList<KnowledgeItem> items = m_knowledge;
            items[found - m_knowledge.cbegin()].selected = true;
            setKnowledge(items);
        }
    }
    const std::optional<QUuid> user = userId();
    const QString owner = user ? uuidUpper(*user) : QStringLiteral("guest");
    Settings settings = m_settings;
    QMap<QString, QUuid> selections = settings.resumeSelections.value_or(QMap<QString, QUuid> {});
    if (id)
        selections.insert(owner, *id);
    else
        selections.remove(owner);
    settings.resumeSelections = selections;
    setSettings(settings);
    m_storyIDs.clear();
    m_sharedKnowledge->clear();
    scheduleSave();
}

void SessionModel::importKnowledge(const QString &path)
{
    // The file is read on a worker: a slow disk or a large file never holds up the window.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const std::optional<QString> text = watcher->result();
        if (!text) {
            setErrorMessage(unreadableTextFile);
            return;
        }
        KnowledgeItem item;
        item.id = m_env.makeId();
        item.title = QFileInfo(path).completeBaseName();
        item.body = *text;
        item.selected = true;
        QList<KnowledgeItem> items = m_knowledge;
        items.append(item);
        setKnowledge(items);
        scheduleSave();
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &readTextFile, path));
}

void SessionModel::requestPythonTests(const QString &code, const QString &checks, const QString &question)
{
    if (!m_active || m_paused || m_demo)
        return;
    startPythonInsight(code, checks, question);
}

} // namespace brivane
