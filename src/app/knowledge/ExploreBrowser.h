#pragma once

#include "app/account/CloudAPI.h"
#include "app/account/SharedKnowledgeClient.h"
#include "app/knowledge/ExploreShelf.h"
#include "app/knowledge/SharedArticle.h"
#include "app/knowledge/SharedPack.h"
#include "core/async/CancelToken.h"
#include "core/async/SteadyClock.h"
#include "core/knowledge/SharedKnowledgeHit.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

class CloudAccount;

// Where the Explore page reads from; tests put loopback addresses, a manual clock and a
// settings file of their own here.
struct ExploreEnvironment {
    // Each catalog or entries load reads through a client of its own made over this; its
    // time-outs are replaced by the page's own.
    CloudAPI::Config backend;
    SharedKnowledgeClient::Session search;
    // Paces the pause before a search.
    std::shared_ptr<SteadyClock> clock = SteadyClock::continuous();
    // Where the reading language is kept.
    std::function<std::unique_ptr<QSettings>()> openDefaults = [] { return std::make_unique<QSettings>(); };
};

// The state and loading of the Explore page: the shared pack catalog, the open pack and
// topic, the search, the shelf filters and the reading language. The page draws this state
// and calls its actions; the state lives as long as the page is on screen, except the
// reading language, which is kept in the settings.
//
// GUI thread only. Results that arrive after an await are stored only while they still
// fit: the signed-in user whose credential fetched them, the open pack, the query text.
// Each property has one change signal, emitted on every write.
class ExploreBrowser : public QObject
{
    Q_OBJECT

public:
    using Environment = ExploreEnvironment;

    static constexpr int pageSize = 100;
    // The last page read starts here, so at most 1,000 pages are read.
    static constexpr qint64 lastOffset = 99'900;
    static constexpr std::chrono::milliseconds searchPause {400};
    static constexpr qsizetype maxQueryCharacters = 2000;
    static constexpr std::chrono::seconds loadRequestTimeout {25};
    static constexpr std::chrono::seconds loadResourceTimeout {45};

    static inline const QString readingLanguageKey = QStringLiteral("exploreReadingLanguage");
    static inline const QString packsPath = QStringLiteral("rest/v1/knowledge_packs");
    static inline const QString entriesPath = QStringLiteral("rest/v1/knowledge_pack_entries");
    static inline const QString signInText = QStringLiteral("Sign in to browse shared knowledge.");
    static inline const QString unavailableText
        = QStringLiteral("Shared knowledge is temporarily unavailable. Your private notes are unchanged.");
    static inline const QString articlesFailedText
        = QStringLiteral("The articles could not be loaded. Please try again.");
    static inline const QString relatedUnavailableText
        = QStringLiteral("This related collection is currently unavailable.");

    explicit ExploreBrowser(CloudAccount *account, Environment environment = {}, QObject *parent = nullptr);
    ~ExploreBrowser() override;

    // The offset of the page after one of `rows` rows read at `offset`, or none when
    // reading stops: a short page, or the last allowed offset.
    [[nodiscard]] static std::optional<qint64> nextOffset(qint64 offset, qsizetype rows);

    // State.
    [[nodiscard]] const QString &readingLanguage() const { return m_readingLanguage; }
    [[nodiscard]] const QString &section() const { return m_section; }
    [[nodiscard]] const QString &role() const { return m_role; }
    [[nodiscard]] const QString &domain() const { return m_domain; }
    [[nodiscard]] const QList<SharedPack> &packs() const { return m_packs; }
    [[nodiscard]] const std::optional<SharedPack> &selected() const { return m_selected; }
    [[nodiscard]] const std::optional<SharedArticle> &topic() const { return m_topic; }
    [[nodiscard]] const QList<SharedArticle> &articles() const { return m_articles; }
    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] const QList<SharedKnowledgeHit> &hits() const { return m_hits; }
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QHash<QString, QString> &domains() const { return m_domains; }

    // Derived.
    [[nodiscard]] QList<SharedPack> visiblePacks() const;
    [[nodiscard]] QList<ExploreShelf::Choice> domainChoices() const;

    // The page came on screen: loads the catalog for the signed-in user, and again (after
    // clearing everything of the previous user) whenever that user changes; runs the search
    // of the current query. Runs once.
    void show();

    // Actions of the page.
    void refresh();
    void openPack(const SharedPack &pack);
    void openHit(const SharedKnowledgeHit &hit);
    void openRelated(const SharedRelated &related);
    // A topic row of the table of contents, as shown in the reading language.
    void openTopic(const SharedArticle &topic);
    // A tag chip: back to the shelf, searching for the tag.
    void searchTag(const QString &tag);
    // "← Explore" on the table of contents.
    void closePack();
    // "Explore" in the reader's trail.
    void closeReader();
    // The pack title in the reader's trail, or "← Back to contents".
    void closeTopic();
    void chooseSection(const QString &section);
    void clearFilters();
    void setRole(const QString &role);
    void setDomain(const QString &domain);
    // A changed text restarts the search.
    void setQuery(const QString &query);
    // Kept in the settings at once.
    void setReadingLanguage(const QString &language);

Q_SIGNALS:
    // The open pack or the open topic became another one (once for each).
    void navigated();

    void readingLanguageChanged();
    void sectionChanged();
    void roleChanged();
    void domainChanged();
    void packsChanged();
    void selectedChanged();
    void topicChanged();
    void articlesChanged();
    void queryChanged();
    void hitsChanged();
    void searchingChanged();
    void loadingChanged();
    void messageChanged();

private:
    [[nodiscard]] std::optional<QUuid> userId() const;
    [[nodiscard]] std::optional<QUuid> selectedId() const;
    [[nodiscard]] CloudAPI::Config loadConfig() const;

    void userMaybeChanged();
    void restartAccountTask();
    void restartSearch();

    static QCoro::Task<void> accountChanged(QPointer<ExploreBrowser> self, CancelToken cancel);
    static QCoro::Task<void> load(QPointer<ExploreBrowser> self, CancelToken cancel);
    static QCoro::Task<void> loadArticles(QPointer<ExploreBrowser> self, SharedPack pack, CancelToken cancel);
    static QCoro::Task<void> openAndFind(QPointer<ExploreBrowser> self, SharedPack pack,
        std::function<bool(const SharedArticle &)> wanted, CancelToken cancel);
    static QCoro::Task<void> search(QPointer<ExploreBrowser> self, CancelToken cancel);

    void setPacks(QList<SharedPack> packs);
    void setSelected(std::optional<SharedPack> pack);
    void setTopic(std::optional<SharedArticle> topic);
    void setArticles(QList<SharedArticle> articles);
    void setHits(QList<SharedKnowledgeHit> hits);
    void setSearching(bool searching);
    void setLoading(bool loading);
    void setMessage(const QString &message);

    QPointer<CloudAccount> m_account;
    Environment m_env;
    SharedKnowledgeClient *m_lookup;

    QString m_readingLanguage;
    QString m_section = ExploreShelf::core;
    QString m_role;
    QString m_domain;
    QList<SharedPack> m_packs;
    std::optional<SharedPack> m_selected;
    std::optional<SharedArticle> m_topic;
    QList<SharedArticle> m_articles;
    QString m_query;
    QList<SharedKnowledgeHit> m_hits;
    bool m_searching = false;
    bool m_loading = false;
    QString m_message;
    QHash<QString, QString> m_domains = ExploreShelf::domainNames();

    bool m_shown = false;
    std::optional<QUuid> m_userKey;
    CancelToken m_accountTask;
    CancelToken m_searchTask;
    // Tasks of buttons and cards end only with the page.
    CancelToken m_lifetime;
};

} // namespace brivane
