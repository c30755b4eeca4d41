#pragma once

#include "core/journal/ReviewEvent.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace brivane {

class CloudAccount;
class DisclosureGroup;
class EvidenceEntryList;
class ReviewAPI;

// The recorded decisions and model requests of one finished conversation, page by page
// and only on request: from the journal still on this computer, else from the review
// service. Each event is an entry of the view's own column (the page around it scrolls); a
// new page appends entries and leaves the loaded ones alone; an opened event shows its id
// and its body as text to select and copy.
class SessionEvidenceView : public QWidget
{
    Q_OBJECT

public:
    struct Services {
        std::function<std::optional<QUuid>()> user; // the signed-in user's id
        std::function<std::optional<QString>()> token; // a usable access token
        // Reads the local journal's events; runs off the main thread. Nothing: no journal.
        std::function<std::optional<QList<ReviewEvent>>(QUuid owner, QUuid id)> readLocal;
        std::function<QCoro::Task<std::expected<QList<ReviewEvent>, QString>>(QUuid id, qint64 chunk, QString token)>
            remote;

        // The account's user and credential, the journal folder and the review service.
        [[nodiscard]] static Services of(CloudAccount *account, std::shared_ptr<ReviewAPI> api);
    };

    SessionEvidenceView(const QUuid &id, Services services, QWidget *parent = nullptr);

    [[nodiscard]] DisclosureGroup *group() const { return m_group; }
    [[nodiscard]] QPushButton *loadButton() const { return m_load; }
    [[nodiscard]] QLabel *doneLabel() const { return m_doneLabel; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] EvidenceEntryList *entries() const { return m_entries; }
    [[nodiscard]] qint64 chunk() const { return m_chunk; }
    [[nodiscard]] bool loading() const { return m_loading; }

    // One page load, as the button starts it.
    QCoro::Task<void> loadPage();

private:
    void refresh();

    QUuid m_id;
    Services m_services;
    DisclosureGroup *m_group = nullptr;
    EvidenceEntryList *m_entries = nullptr;
    QPushButton *m_load = nullptr;
    QLabel *m_doneLabel = nullptr;
    QLabel *m_message = nullptr;
    qint64 m_chunk = 0;
    bool m_loading = false;
    bool m_done = false;
};

} // namespace brivane
