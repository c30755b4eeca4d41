/*
 * Tests how SessionModel keeps the workspace file: edits are written once after a delay measured
 * on the harness's fake clock, a flush writes at once and cancels the pending save, and a failing
 * write leaves the old file and reports an error. The fixture reads the file back through
 * Workspace::fromJson, so each check sees what a later start would load. Other tests cover guest
 * knowledge kept in the file while signed in, resume choices kept per owner, and importing text
 * files. The import tests also cover paths that are not regular files, including a pipe and a
 * device.
 */
#include "SessionHarness.h"

#include <QDir>
#include <QScopeGuard>

#include <atomic>
#include <cmath>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace brivane;
using namespace brivane::test;

namespace session_model_workspace_test {

class SessionModelWorkspace : public SessionHarness
{
protected:
    // Returns nullopt when the file is absent or empty, because fileBytes then yields no bytes;
    // tests remove the file first so that nullopt means "not written since". A file that parses
    // but fails Workspace::fromJson also comes back as nullopt.
    static std::optional<Workspace> stored()
    {
        const QByteArray bytes = fileBytes(LocalStorage::workspacePath());
        if (bytes.isEmpty())
            return std::nullopt;
        auto decoded = Workspace::fromJson(parseJson(bytes).value());
        return decoded ? std::optional<Workspace>(*decoded) : std::nullopt;
    }

    // Goes through a copy and setSettings, so the change takes the same path as a user edit and
    // schedules a save.
    void rename(SessionModel &m, const QString &company)
    {
        Settings settings = m.settings();
        settings.company = company;
        m.setSettings(settings);
    }
};

// Kind "resume" is what lets selectResume accept the item; a plain item (see
// ResumeChoiceIsPerOwner) is ignored.
KnowledgeItem resume(int n, bool selected)
{
    KnowledgeItem item = test::item(n, QStringLiteral("CV %1").arg(n));
    item.kind = u"resume"_qs;
    item.selected = selected;
    return item;
}

TEST_F(SessionModelWorkspace, EditsAreSavedOnce035SecondsAfterTheLast)
{
    SessionModel &m = makeModel();
    // Removing the file first means stored() can only see writes caused by the edits below.
    QFile::remove(LocalStorage::workspacePath());
    for (int n = 1; n <= 10; ++n) {
        rename(m, QStringLiteral("Company %1").arg(n));
        clock->advance(std::chrono::milliseconds(100));
        // Each gap of 100 ms is shorter than the save delay, so every rename restarts the wait and
        // nothing is written during the loop.
        EXPECT_FALSE(stored().has_value()) << n;
    }
    // After the last rename the loop already moved 100 ms; 100 + 240 = 340 ms is still short of
    // the delay, and the next 10 ms makes 350 ms.
    clock->advance(std::chrono::milliseconds(240));
    EXPECT_FALSE(stored().has_value());
    clock->advance(std::chrono::milliseconds(10));
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->settings.company, u"Company 10"_qs);

    // A flush before the delay writes at once, and the delayed save never runs.
    QFile::remove(LocalStorage::workspacePath());
    // Starts a pending save so the flush below must both write and cancel it.
    m.scheduleSave();
    rename(m, u"Flushed"_qs);
    m.flushWorkspace();
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(stored()->settings.company, u"Flushed"_qs);
    QFile::remove(LocalStorage::workspacePath());
    // The file was removed after the flush, so if the cancelled timer still ran, it would recreate
    // the file within this second.
    clock->advance(std::chrono::seconds(1));
    EXPECT_FALSE(stored().has_value());
}

TEST_F(SessionModelWorkspace, AFailedSaveKeepsThePreviousFileAndSaysWhy)
{
    SessionModel &m = makeModel();
    rename(m, u"Kept"_qs);
    m.flushWorkspace();
    const QByteArray before = fileBytes(LocalStorage::workspacePath());
    ASSERT_FALSE(before.isEmpty());

    // A value the file format cannot hold fails the write before anything is replaced.
    Settings settings = m.settings();
    settings.opacity = std::nan("");
    m.setSettings(settings);
    clock->advance(std::chrono::seconds(1));
    EXPECT_TRUE(m.errorMessage().startsWith(u"Could not save your workspace: "_qs)) << m.errorMessage().toStdString();
    // Longer than the prefix alone, so the message carries the reason after it.
    EXPECT_GT(m.errorMessage().size(), SessionModel::workspaceSaveFailurePrefix.size());
    EXPECT_EQ(fileBytes(LocalStorage::workspacePath()), before);
    // Hidden files are listed too, so a temporary file left by the failed write would show up
    // here.
    const QStringList leftovers = QDir(applicationDataRoot()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList {u"workspace.json"_qs});

    // The next save tries again.
    m.setErrorMessage({});
    settings.opacity = 0.5;
    m.setSettings(settings);
    m.flushWorkspace();
    EXPECT_EQ(m.errorMessage(), u""_qs);
    EXPECT_EQ(stored()->settings.opacity, 0.5);
}

TEST_F(SessionModelWorkspace, WhileSignedInTheFileKeepsTheGuestKnowledge)
{
    const KnowledgeItem guestItem = item(1, u"Guest note"_qs);
    // Written straight through LocalStorage before the model exists, so the guest knowledge is on
    // disk when the model starts signed in.
    ASSERT_TRUE(LocalStorage::save(Settings {}, {guestItem}).has_value());
    storeCredential(credentialFor(alice));
    SessionModel &m = makeModel();
    settleAccount();
    ASSERT_TRUE(sharedAccount->user().has_value());

    m.setKnowledge({item(2, u"Alice's story"_qs)});
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(stored().has_value());
    // Alice's item never reaches the local file; the guest list stays as it was.
    EXPECT_EQ(stored()->knowledge, QList<KnowledgeItem> {guestItem});
}

TEST_F(SessionModelWorkspace, ResumeChoiceIsPerOwner)
{
    SessionModel &m = makeModel();
    const KnowledgeItem chosen = resume(1, false);
    const KnowledgeItem note = item(2);
    m.setKnowledge({chosen, note});

    // An id that is not a resume changes nothing; neither does a session that is open.
    const Settings before = m.settings();
    // Neither call may change settings: note has no resume kind and numbered(77) matches no item.
    m.selectResume(note.id);
    m.selectResume(numbered(77));
    // With the session active, even a real resume id is refused.
    m.setActive(true);
    m.selectResume(chosen.id);
    EXPECT_EQ(m.settings(), before);
    m.setActive(false);

    m.selectResume(chosen.id);
    EXPECT_TRUE(m.knowledge().at(0).selected);
    EXPECT_TRUE(sharedAccount->guestKnowledge().at(0).selected); // handed to the account
    // The choice is recorded under the owner key "guest" because nobody is signed in.
    EXPECT_EQ(m.settings().resumeSelections, (QMap<QString, QUuid> {{u"guest"_qs, chosen.id}}));
    EXPECT_EQ(m.conversationSettings().selectedResumeID, chosen.id);

    // Signed in, the user's own entry applies.
    storeCredential(credentialFor(alice));
    run(sharedAccount->signIn(u"alice@example.com"_qs, u"alice-pass"_qs));
    settleAccount();
    // Alice has no entry of her own, so the guest choice does not apply to her.
    EXPECT_EQ(m.conversationSettings().selectedResumeID, std::nullopt);

    // Clearing Alice's choice must leave the guest entry in the saved map untouched.
    m.selectResume(std::nullopt);
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(stored()->settings.resumeSelections, (QMap<QString, QUuid> {{u"guest"_qs, chosen.id}}));
}

TEST_F(SessionModelWorkspace, ImportingATextFile)
{
    SessionModel &m = makeModel();
    const QString folder = TemporaryHome::home();
    // The title drops only the last extension: "notes.final.txt" becomes "notes.final".
    const QString path = folder + u"/notes.final.txt"_qs;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Première ligne\nsecond line\n");
    file.close();

    m.importKnowledge(path);
    // Import runs off the calling thread, so the test waits for the item to arrive.
    ASSERT_TRUE(waitUntil([&] { return m.knowledge().size() == 1; }));
    const KnowledgeItem &added = m.knowledge().at(0);
    EXPECT_EQ(added.title, u"notes.final"_qs);
    EXPECT_EQ(added.body, u"Première ligne\nsecond line\n"_qs);
    EXPECT_TRUE(added.selected);
    EXPECT_EQ(added.kind, std::nullopt);
    EXPECT_FALSE(added.id.isNull());
    clock->advance(std::chrono::seconds(1));
    // The import also schedules a workspace save.
    EXPECT_EQ(stored()->knowledge.size(), 1);

    const QString invalid = folder + u"/latin1.txt"_qs;
    QFile bad(invalid);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // These bytes are not valid UTF-8, so the import fails with the message below and the list
    // keeps its one item.
    bad.write("caf\xe9");
    bad.close();
    m.importKnowledge(invalid);
    EXPECT_TRUE(waitUntil([&] { return m.errorMessage() == u"Could not read that UTF-8 text file."_qs; }));
    EXPECT_EQ(m.knowledge().size(), 1);
}

TEST_F(SessionModelWorkspace, ImportRefusesWhatIsNoRegularFile)
{
    SessionModel &m = makeModel();
    const QString folder = TemporaryHome::home();
    const QString fifo = folder + u"/pipe.txt"_qs;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Four refused cases follow: a named pipe, a directory with a text-like name, a device that
    // never ends, and a missing path.
    ASSERT_TRUE(QDir(folder).mkdir(u"folder.md"_qs));

    // A writer that shows up only if something opened the pipe for reading; a reader that
    // blocked on it would then take the empty text as a file.
    std::atomic_bool done = false;
    std::thread writer([&] {
        while (!done) {
            // Opening a FIFO write-only with O_NONBLOCK fails while no reader has it open, so this
            // succeeds only after the importer opened it for reading; closing at once hands that
            // reader end-of-file.
            const int descriptor = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0) {
                ::close(descriptor);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Stops and joins the writer on every exit, including an ASSERT's early return; a joinable
    // std::thread that is destroyed terminates the program.
    const auto stopWriter = qScopeGuard([&] {
        done = true;
        writer.join();
    });
    // Reading /dev/zero to its end would never finish, so it must be refused before any read.
    for (const QString &path : {fifo, folder + u"/folder.md"_qs, u"/dev/zero"_qs, folder + u"/missing.txt"_qs}) {
        SCOPED_TRACE(path.toStdString());
        // Cleared before each path so the wait below sees this path's error, not the previous one.
        m.setErrorMessage(QString());
        m.importKnowledge(path);
        EXPECT_TRUE(waitUntil([&] { return !m.errorMessage().isEmpty(); }));
        EXPECT_EQ(m.errorMessage(), u"Could not read that UTF-8 text file."_qs);
        // ASSERT stops the loop as soon as one path is wrongly taken in.
        ASSERT_TRUE(m.knowledge().isEmpty());
    }
}

} // namespace session_model_workspace_test
