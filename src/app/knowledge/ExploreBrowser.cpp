/*
 * Holds the state of the shared-knowledge explore page and runs its network work as coroutines.
 * show() starts two keyed tasks. The account task clears everything and reloads packs when the
 * signed-in user changes, and the search task waits out a pause before querying the
 * SharedKnowledgeClient. Opening a pack, hit or related item loads the pack's entries and may pick
 * a topic. Each coroutine holds a QPointer and a CancelToken, checks them after each await, and
 * compares the user and selection it began with before writing, so stale replies are dropped.
 */
#include "app/knowledge/ExploreBrowser.h"

#include "app/account/CloudAccount.h"
#include "core/async/AwaitNamed.h"
#include "core/async/Sleep.h"
#include "core/foundation/Json.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/Uuid.h"
#include "core/network/QueryString.h"

#include <algorithm>

namespace brivane {

namespace {

// The reading language used when no stored value exists.
const QString english = QStringLiteral("en");

// One page of packs with all columns, ordered by id so successive offsets walk a stable order.
QList<QueryItem> packsQuery(qint64 offset)
{
    return {
        {QStringLiteral("select"), QStringLiteral("*")},
        {QStringLiteral("order"), QStringLiteral("id.asc")},
        {QStringLiteral("limit"), QString::number(ExploreBrowser::pageSize)},
        {QStringLiteral("offset"), QString::number(offset)},
    };
}

// One page of a version's entries, filtered with eq. on the upper-case version id and ordered by
// position.
QList<QueryItem> entriesQuery(const QUuid &version, qint64 offset)
{
    return {
        {QStringLiteral("select"), QStringLiteral("id,source_path,title,body,source_url,metadata")},
        {QStringLiteral("version_id"), QStringLiteral("eq.") + uuidUpper(version)},
        {QStringLiteral("order"), QStringLiteral("position.asc")},
        {QStringLiteral("limit"), QString::number(ExploreBrowser::pageSize)},
        {QStringLiteral("offset"), QString::number(offset)},
    };
}

// Every page of a table read, in order; nothing when a page fails or does not decode
// (the rows read so far are dropped). Each read uses a client of its own.
template <class Row, class Query, class Decode>
QCoro::Task<std::optional<QList<Row>>> readPages(
    CloudAPI::Config config, QString path, Query query, QString token, Decode decode, CancelToken cancel)
{
    CloudAPI api(std::move(config));
    QList<Row> rows;
    qint64 offset = 0;
    for (;;) {
        auto requesting
            = api.request(path, QByteArrayLiteral("GET"), query(offset), token, std::nullopt, std::nullopt, cancel);
        auto reply = co_await awaitNamed(requesting);
        if (!reply)
            co_return std::nullopt;
        const JsonResult<QJsonValue> json = parseJson(reply->bytes);
        if (!json)
            co_return std::nullopt;
        JsonResult<QList<Row>> page = decode(*json);
        if (!page)
            co_return std::nullopt;
        const qsizetype count = page->size();
        rows.append(std::move(*page));
        // A short page, or reaching lastOffset, ends the loop; otherwise the next page starts
        // pageSize rows further on.
        const std::optional<qint64> next = ExploreBrowser::nextOffset(offset, count);
        if (!next)
            break;
        offset = *next;
    }
    co_return rows;
}

} // namespace

// The lookup client is a child of the browser and is deleted with it.
ExploreBrowser::ExploreBrowser(CloudAccount *account, Environment environment, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_env(std::move(environment))
    , m_lookup(new SharedKnowledgeClient(m_env.search, this))
{
    const std::unique_ptr<QSettings> defaults = m_env.openDefaults();
    // The reading language is read once here, English when unset; setReadingLanguage keeps it in
    // step afterwards.
    m_readingLanguage = defaults->value(readingLanguageKey, english).toString();
}

ExploreBrowser::~ExploreBrowser()
{
    // Running coroutines see these cancellations at their next check, and their QPointer becomes
    // null once the browser is destroyed.
    m_accountTask.cancel();
    m_searchTask.cancel();
    m_lifetime.cancel();
}

std::optional<qint64> ExploreBrowser::nextOffset(qint64 offset, qsizetype rows)
{
    // A page with fewer than pageSize rows is the last one. A full page at offset 0 gives pageSize
    // as the next offset, unless offset has already reached lastOffset.
    if (rows < pageSize || offset >= lastOffset)
        return std::nullopt;
    return offset + pageSize;
}

QList<SharedPack> ExploreBrowser::visiblePacks() const
{
    // Filtering by section, role and domain happens in ExploreShelf on each call, with nothing
    // cached here.
    return ExploreShelf::visiblePacks(m_packs, m_section, m_role, m_domain);
}

QList<ExploreShelf::Choice> ExploreBrowser::domainChoices() const
{
    return ExploreShelf::domainChoices(m_packs, m_section, m_domains);
}

std::optional<QUuid> ExploreBrowser::userId() const
{
    // No account and no signed-in user both give no id, which the keyed tasks treat as a user of
    // its own.
    if (!m_account || !m_account->user())
        return std::nullopt;
    return m_account->user()->id;
}

std::optional<QUuid> ExploreBrowser::selectedId() const
{
    if (!m_selected)
        return std::nullopt;
    return m_selected->id;
}

CloudAPI::Config ExploreBrowser::loadConfig() const
{
    // Pack and entry reads use the backend config with their own timeouts; searches go through the
    // separate search config held by m_lookup.
    CloudAPI::Config config = m_env.backend;
    config.requestTimeout = loadRequestTimeout;
    config.resourceTimeout = loadResourceTimeout;
    return config;
}

// --- the page's keyed tasks ---

void ExploreBrowser::show()
{
    // Only the first call connects userChanged and starts the tasks, so repeated calls add no
    // duplicate connections.
    if (m_shown)
        return;
    m_shown = true;
    if (m_account)
        connect(m_account, &CloudAccount::userChanged, this, &ExploreBrowser::userMaybeChanged);
    // The key is taken before the first account task so that userMaybeChanged can tell a real
    // change from a repeated signal.
    m_userKey = userId();
    restartAccountTask();
    restartSearch();
}

void ExploreBrowser::userMaybeChanged()
{
    const std::optional<QUuid> user = userId();
    // userChanged can fire with the same id; only a different id, including signing in or out,
    // restarts the account task.
    if (user == m_userKey)
        return;
    m_userKey = user;
    restartAccountTask();
}

void ExploreBrowser::restartAccountTask()
{
    // The running coroutine keeps the token it was given, which is now cancelled, and the next one
    // gets a fresh token.
    m_accountTask.cancel();
    m_accountTask = CancelToken();
    // The task is neither stored nor awaited; it guards itself through the QPointer and the token.
    accountChanged(QPointer<ExploreBrowser>(this), m_accountTask);
}

void ExploreBrowser::restartSearch()
{
    m_searchTask.cancel();
    m_searchTask = CancelToken();
    search(QPointer<ExploreBrowser>(this), m_searchTask);
}

QCoro::Task<void> ExploreBrowser::accountChanged(QPointer<ExploreBrowser> self, CancelToken cancel)
{
    // Begins on a later turn of the event loop, once the account has finished its change.
    auto turn = sleepFor(SteadyClock::Duration::zero(), cancel, self->m_env.clock);
    const auto started = co_await awaitNamed(turn);
    // The task stops here if the browser is gone, the wait did not complete, or a newer account
    // task has replaced this one.
    if (!self || !started || cancel.isCancelled())
        co_return;
    // Everything from the previous user is cleared before loading, so none of that user's packs,
    // selection or hits remain.
    self->setPacks({});
    self->setSelected(std::nullopt);
    self->setTopic(std::nullopt);
    self->setArticles({});
    self->setHits({});
    self->setSearching(false);
    self->m_lookup->clear();
    auto loading = load(self, cancel);
    co_await awaitNamed(loading);
}

QCoro::Task<void> ExploreBrowser::load(QPointer<ExploreBrowser> self, CancelToken cancel)
{
    self->setLoading(true);
    self->setMessage({});
    const std::optional<CloudCredential> credential
        = self->m_account ? self->m_account->sharedCredential() : std::nullopt;
    // Without a shared credential the page asks the user to sign in and reads nothing.
    if (!credential) {
        self->setMessage(signInText);
        self->setLoading(false);
        co_return;
    }
    // The credential's user is kept so the packs can be dropped if someone else is signed in when
    // they arrive.
    const QUuid credentialUser = credential->user.id;
    auto reading = readPages<SharedPack>(
        self->loadConfig(), packsPath, &packsQuery, credential->access_token, &SharedPack::pageFromJson, cancel);
    std::optional<QList<SharedPack>> rows = co_await awaitNamed(reading);
    if (!self)
        co_return;
    if (!rows) {
        // Every failure reads the same; the error itself is neither shown nor logged.
        if (!cancel.isCancelled())
            self->setMessage(unavailableText);
        self->setLoading(false);
        co_return;
    }
    // Packs are stored only if this load was not cancelled and the same user is still signed in,
    // while loading is cleared in every case.
    if (!cancel.isCancelled() && self->userId() == credentialUser)
        self->setPacks(std::move(*rows));
    self->setLoading(false);
}

QCoro::Task<void> ExploreBrowser::loadArticles(QPointer<ExploreBrowser> self, SharedPack pack, CancelToken cancel)
{
    self->setLoading(true);
    self->setMessage({});
    // The previous pack's entries are cleared at once, so they are never shown while another pack
    // loads.
    self->setArticles({});
    const std::optional<CloudCredential> credential
        = self->m_account ? self->m_account->sharedCredential() : std::nullopt;
    // A pack with no current version has no entries to read and ends without a message.
    if (!pack.current_version || !credential) {
        self->setLoading(false);
        co_return;
    }
    const QUuid credentialUser = credential->user.id;
    const QUuid version = *pack.current_version;
    // The lambda binds the version, so readPages can build each page's query from its offset
    // alone.
    auto reading = readPages<SharedArticle>(
        self->loadConfig(), entriesPath, [version](qint64 offset) { return entriesQuery(version, offset); },
        credential->access_token, &SharedArticle::pageFromJson, cancel);
    std::optional<QList<SharedArticle>> rows = co_await awaitNamed(reading);
    if (!self)
        co_return;
    if (!rows) {
        // A pack chosen meanwhile keeps its own entries and shows no failure of this one.
        if (self->selectedId() == pack.id)
            self->setMessage(articlesFailedText);
        self->setLoading(false);
        co_return;
    }
    // The entries are stored only if the load was not cancelled, the user is the same and this
    // pack is still selected; openPack relies on the last check to discard older loads.
    if (!cancel.isCancelled() && self->userId() == credentialUser && self->selectedId() == pack.id)
        self->setArticles(std::move(*rows));
    self->setLoading(false);
}

QCoro::Task<void> ExploreBrowser::openAndFind(QPointer<ExploreBrowser> self, SharedPack pack,
    std::function<bool(const SharedArticle &)> wanted, CancelToken cancel)
{
    const QUuid packId = pack.id;
    auto loading = loadArticles(self, std::move(pack), cancel);
    co_await awaitNamed(loading);
    // A different selection after loading means another open took over, so no topic is picked.
    if (!self || self->selectedId() != packId)
        co_return;
    std::optional<SharedArticle> found;
    // The first matching article becomes the topic; with no match the topic is cleared.
    for (const SharedArticle &article : std::as_const(self->m_articles)) {
        if (wanted(article)) {
            found = article;
            break;
        }
    }
    self->setTopic(std::move(found));
}

QCoro::Task<void> ExploreBrowser::search(QPointer<ExploreBrowser> self, CancelToken cancel)
{
    // Each restart clears the old hits first, even when the new query is empty.
    self->setHits({});
    self->setSearching(false);
    if (self->m_query.trimmed().isEmpty())
        co_return;
    // setQuery restarts this task on each change and cancels this wait, so only a query left alone
    // for searchPause is sent.
    auto pausing = sleepFor(searchPause, cancel, self->m_env.clock);
    const auto paused = co_await awaitNamed(pausing);
    // The pause may have run out just as the query changed again.
    if (!self || !paused || cancel.isCancelled())
        co_return;

    // The user and query are captured after the pause so the reply can be checked against them.
    const std::optional<QUuid> user = self->userId();
    const QString query = self->m_query;
    self->setSearching(true);
    const std::optional<CloudCredential> credential
        = self->m_account ? self->m_account->sharedCredential() : std::nullopt;
    auto looking = self->m_lookup->search(graphemePrefix(query, maxQueryCharacters), QString(), credential,
        QStringList(), QStringLiteral("mixed"), QString());
    SharedLookup found = co_await awaitNamed(looking);
    if (!self || cancel.isCancelled())
        co_return;
    // A reply for another user or another query is dropped, and the search state is left to the
    // task that is current.
    if (self->userId() == user && self->m_query == query) {
        self->setHits(std::move(found.hits));
        self->setSearching(false);
    }
}

// --- actions ---

void ExploreBrowser::refresh()
{
    // Refresh is tied to m_lifetime, so a user change does not cancel it; load's user check still
    // drops packs read for someone else.
    load(QPointer<ExploreBrowser>(this), m_lifetime);
}

void ExploreBrowser::openPack(const SharedPack &pack)
{
    setSelected(pack);
    setTopic(std::nullopt);
    // Earlier loads keep running; the pack check drops their entries.
    loadArticles(QPointer<ExploreBrowser>(this), pack, m_lifetime);
}

void ExploreBrowser::openHit(const SharedKnowledgeHit &hit)
{
    // Both ids are compared in lower case, so the hit's casing does not matter.
    const QString packId = hit.pack_id.toLower();
    const auto pack = std::find_if(
        m_packs.cbegin(), m_packs.cend(), [&](const SharedPack &p) { return uuidLower(p.id) == packId; });
    // A hit whose pack is not in the loaded list is ignored.
    if (pack == m_packs.cend())
        return;
    const SharedPack opened = *pack;
    setSelected(opened);
    setTopic(std::nullopt);
    const QString entryId = hit.entry_id.toLower();
    openAndFind(
        QPointer<ExploreBrowser>(this), opened,
        [entryId](const SharedArticle &article) { return uuidLower(article.id) == entryId; }, m_lifetime);
}

void ExploreBrowser::openRelated(const SharedRelated &related)
{
    // Related items name their pack by slug, so packs without a slug never match.
    const auto pack = std::find_if(
        m_packs.cbegin(), m_packs.cend(), [&](const SharedPack &p) { return p.slug && *p.slug == related.pack; });
    if (pack == m_packs.cend()) {
        setMessage(relatedUnavailableText);
        return;
    }
    const SharedPack opened = *pack;
    setSelected(opened);
    setTopic(std::nullopt);
    // Related paths come without the extension, so a path a/b matches an entry whose source_path
    // is a/b.md.
    const QString path = related.path + QStringLiteral(".md");
    openAndFind(
        QPointer<ExploreBrowser>(this), opened,
        [path](const SharedArticle &article) { return article.source_path && *article.source_path == path; },
        m_lifetime);
}

void ExploreBrowser::openTopic(const SharedArticle &topic)
{
    setTopic(topic);
}

void ExploreBrowser::searchTag(const QString &tag)
{
    // The open pack and topic are closed before the query is set; setQuery restarts the search
    // only if the text changed and the page is shown.
    setSelected(std::nullopt);
    setTopic(std::nullopt);
    setQuery(tag);
}

void ExploreBrowser::closePack()
{
    setSelected(std::nullopt);
    // Closing a pack also drops its entries and any message, unlike closeReader.
    setArticles({});
    setMessage({});
}

void ExploreBrowser::closeReader()
{
    // Unlike closePack, this keeps the loaded entries and the message.
    setSelected(std::nullopt);
    setTopic(std::nullopt);
}

void ExploreBrowser::closeTopic()
{
    setTopic(std::nullopt);
}

void ExploreBrowser::chooseSection(const QString &section)
{
    m_section = section;
    Q_EMIT sectionChanged();
    // A new section always clears the role and domain filters.
    setRole({});
    setDomain({});
}

void ExploreBrowser::clearFilters()
{
    setRole({});
    setDomain({});
}

void ExploreBrowser::setRole(const QString &role)
{
    m_role = role;
    Q_EMIT roleChanged();
}

void ExploreBrowser::setDomain(const QString &domain)
{
    m_domain = domain;
    Q_EMIT domainChanged();
}

void ExploreBrowser::setQuery(const QString &query)
{
    const bool changed = query != m_query;
    m_query = query;
    Q_EMIT queryChanged();
    // queryChanged fires even for the same text, but only a real change restarts the search, and
    // only once the page has been shown; before that, show runs the first search.
    if (changed && m_shown)
        restartSearch();
}

void ExploreBrowser::setReadingLanguage(const QString &language)
{
    m_readingLanguage = language;
    const std::unique_ptr<QSettings> defaults = m_env.openDefaults();
    // Each change is written to the stored defaults at once under the key the constructor reads.
    defaults->setValue(readingLanguageKey, language);
    Q_EMIT readingLanguageChanged();
}

// --- state ---

void ExploreBrowser::setPacks(QList<SharedPack> packs)
{
    // Like every state setter below, this stores the value and emits its signal even when the
    // value is unchanged.
    m_packs = std::move(packs);
    Q_EMIT packsChanged();
}

void ExploreBrowser::setSelected(std::optional<SharedPack> pack)
{
    // selectedChanged fires on every call, while navigated fires only when the selected pack's id
    // changes.
    const std::optional<QUuid> before = selectedId();
    m_selected = std::move(pack);
    Q_EMIT selectedChanged();
    if (selectedId() != before)
        Q_EMIT navigated();
}

void ExploreBrowser::setTopic(std::optional<SharedArticle> topic)
{
    // As with the selection, navigated fires only when the topic's id changes, for example from
    // none to an article.
    const std::optional<QUuid> before = m_topic ? std::optional(m_topic->id) : std::nullopt;
    m_topic = std::move(topic);
    Q_EMIT topicChanged();
    const std::optional<QUuid> after = m_topic ? std::optional(m_topic->id) : std::nullopt;
    if (after != before)
        Q_EMIT navigated();
}

void ExploreBrowser::setArticles(QList<SharedArticle> articles)
{
    m_articles = std::move(articles);
    Q_EMIT articlesChanged();
}

void ExploreBrowser::setHits(QList<SharedKnowledgeHit> hits)
{
    m_hits = std::move(hits);
    Q_EMIT hitsChanged();
}

void ExploreBrowser::setSearching(bool searching)
{
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void ExploreBrowser::setLoading(bool loading)
{
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ExploreBrowser::setMessage(const QString &message)
{
    m_message = message;
    Q_EMIT messageChanged();
}

} // namespace brivane
