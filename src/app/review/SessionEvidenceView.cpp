/*
 * Builds the evidence panel for one session and fetches its events one page at a time when the
 * button is pressed. Services::of wraps the account and the review API in four callbacks, so the
 * view depends only on those functions and can be handed others. loadPage reads the local journal
 * on a worker thread, or else asks the remote service using the current token. It then appends the
 * page to the entry list and advances the chunk counter. refresh derives each control's visibility
 * and text from m_loading, m_done, the entry count and the message text.
 */
#include "app/review/SessionEvidenceView.h"

#include "app/account/CloudAccount.h"
#include "app/journal/ReviewAPI.h"
#include "app/journal/SessionJournal.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/look/ResizedFont.h"
#include "app/review/EvidenceEntryList.h"
#include "core/foundation/Uuid.h"

#include <QCoroFuture>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrentRun>

namespace brivane {

SessionEvidenceView::Services SessionEvidenceView::Services::of(CloudAccount *account, std::shared_ptr<ReviewAPI> api)
{
    // The callbacks hold a QPointer, so once the account is destroyed they return nothing instead
    // of reaching a freed object.
    QPointer<CloudAccount> weak(account);
    Services services;
    services.user = [weak]() -> std::optional<QUuid> {
        if (!weak || !weak->user())
            return std::nullopt;
        return weak->user()->id;
    };
    services.token = [weak]() -> std::optional<QString> {
        if (!weak)
            return std::nullopt;
        const std::optional<CloudCredential> credential = weak->sharedCredential();
        if (!credential)
            return std::nullopt;
        return credential->access_token;
    };
    services.readLocal = [](QUuid owner, QUuid id) -> std::optional<QList<ReviewEvent>> {
        // A session's journal sits under the owner's journal root, named by the session id in
        // lower case. A failed load yields nothing, which loadPage treats as having no local
        // journal.
        auto loaded = SessionJournal::load(SessionJournal::root(owner) + u'/' + uuidLower(id));
        if (!loaded)
            return std::nullopt;
        return loaded->events;
    };
    services.remote
        = [api](QUuid id, qint64 chunk, QString token) -> QCoro::Task<std::expected<QList<ReviewEvent>, QString>> {
        // The error is reduced to its description text, so callers of remote see only a QString.
        auto task = api->evidence(id, chunk, token);
        auto page = co_await std::move(task);
        if (!page)
            co_return std::unexpected(page.error().description());
        co_return *page;
    };
    return services;
}

SessionEvidenceView::SessionEvidenceView(const QUuid &id, Services services, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_services(std::move(services))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_group = new DisclosureGroup(QStringLiteral("Recorded decisions & model requests"), this);
    layout->addWidget(m_group);
    QVBoxLayout *content = m_group->contentLayout();
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(12);
    auto secondary = [](QLabel *label) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
        label->setPalette(palette);
    };
    auto *retention = new QLabel(QStringLiteral("Private text evidence is retained for 30 days. Audio and screenshot "
                                                "pixels are not retained."),
        m_group->content());
    secondary(retention);
    QFont caption = retention->font();
    caption = resizedFont(caption, -2);
    retention->setFont(caption);
    content->addWidget(retention);

    m_entries = new EvidenceEntryList(m_group->content());
    content->addWidget(m_entries);

    m_load = new QPushButton(m_group->content());
    content->addWidget(m_load, 0, Qt::AlignLeft);
    m_doneLabel = new QLabel(QStringLiteral("No more retained evidence."), m_group->content());
    secondary(m_doneLabel);
    content->addWidget(m_doneLabel);
    m_message = new QLabel(m_group->content());
    secondary(m_message);
    content->addWidget(m_message);
    // The returned task is not awaited. A second click during a load is prevented only because
    // refresh disables the button while m_loading is set.
    connect(m_load, &QPushButton::clicked, this, [this] { loadPage(); });
    // Sets the starting state: the button reads "Load recorded evidence", and the entry list, done
    // label and message are hidden.
    refresh();
}

void SessionEvidenceView::refresh()
{
    m_load->setVisible(!m_done);
    m_load->setEnabled(!m_loading);
    m_load->setText(m_loading         ? QStringLiteral("Loading\u2026")
            : m_entries->count() == 0 ? QStringLiteral("Load recorded evidence")
                                      : QStringLiteral("Load more evidence"));
    // Hidden while empty, so the column keeps no gap for it.
    m_entries->setVisible(m_entries->count() > 0);
    m_doneLabel->setVisible(m_done);
    m_message->setVisible(!m_message->text().isEmpty());
}

QCoro::Task<void> SessionEvidenceView::loadPage()
{
    // The view can be deleted while the coroutine is suspended, so this guard is checked after
    // every resume before any member is touched.
    QPointer<SessionEvidenceView> self(this);
    // A missing user callback is treated as being signed out.
    const std::optional<QUuid> owner = m_services.user ? m_services.user() : std::nullopt;
    if (!owner) {
        m_message->setText(QStringLiteral("Sign in to read your account evidence."));
        refresh();
        co_return;
    }
    m_loading = true;
    refresh();
    const qint64 n = m_chunk;
    const QUuid id = m_id;
    auto readLocal = m_services.readLocal;
    // The worker captures copies of the callback, owner and id rather than this, so it never
    // touches the view from another thread.
    auto reading = QtConcurrent::run([readLocal, owner, id] { return readLocal(*owner, id); });
    const std::optional<QList<ReviewEvent>> local = co_await std::move(reading);
    if (!self)
        co_return;

    QList<ReviewEvent> page;
    if (local) {
        // The whole journal is read and split on every click, and chunk n picks one page. An index
        // past the end leaves the page empty; with 2 pages, the third load gets an empty page and
        // marks the view done.
        const QList<QList<ReviewEvent>> pages = SessionJournal::chunked(*local);
        if (n < pages.size())
            page = pages[n];
    } else if (const std::optional<QString> token = m_services.token ? m_services.token() : std::nullopt) {
        auto task = m_services.remote(m_id, m_chunk, *token);
        auto reply = co_await std::move(task);
        if (!self)
            co_return;
        // On failure m_chunk and m_done are left unchanged, so the next click retries the same
        // chunk.
        if (!reply) {
            m_message->setText(QStringLiteral("Could not load evidence. Please try again."));
            m_loading = false;
            refresh();
            co_return;
        }
        page = *reply;
    }
    // The user is read again after the awaits. If someone else or nobody is signed in now, the
    // page is dropped and the chunk is not advanced, so one user's evidence is not appended under
    // another.
    const std::optional<QUuid> now = m_services.user ? m_services.user() : std::nullopt;
    if (now && *now == *owner) {
        m_entries->append(page);
        ++m_chunk;
        // An empty page is taken as the end of the evidence.
        m_done = page.isEmpty();
    }
    m_loading = false;
    refresh();
}

} // namespace brivane
