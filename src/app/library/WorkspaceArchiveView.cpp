/*
 * Shows the account's archived knowledge entries as cards with a Restore button each, and rebuilds
 * the whole page from the replica whenever the account emits replicaChanged. Restore only calls
 * the account, so the page changes once the account's replicaChanged reaches rebuild.
 */
#include "app/library/WorkspaceArchiveView.h"

#include "app/account/CloudAccount.h"
#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceGallery.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/library/LibraryWidgets.h"
#include "core/library/KnowledgeEntryFields.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

WorkspaceArchiveView::WorkspaceArchiveView(CloudAccount &account, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
{
    // rebuild casts this widget's layout to QVBoxLayout, so the column installed here must stay
    // its layout.
    LibraryWidgets::column(this, 0);
    connect(&account, &CloudAccount::replicaChanged, this, &WorkspaceArchiveView::rebuild);
    rebuild();
}

void WorkspaceArchiveView::rebuild()
{
    // If a Restore click changes the replica at once, the clicked button still lives in the old
    // content; hiding it and deferring its deletion keeps the running handler valid.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *layout = LibraryWidgets::column(m_content, 26);
    layout->addWidget(new WorkspaceHeading(QStringLiteral("KNOWLEDGE"), QStringLiteral("Archived knowledge"),
        QStringLiteral("Your archived stories, projects, and ideas. Restore them whenever you need them.")));
    QList<QWidget *> cards;
    for (const SyncedKnowledge &entry : m_account.replica().knowledge.entries) {
        const CloudKnowledge &record = entry.record;
        // Entries without an archive time are left out.
        if (!record.archived_at)
            continue;
        auto *card = new QWidget;
        auto *cardLayout = LibraryWidgets::column(card, 12);
        cardLayout->addWidget(new WorkspaceCard(KnowledgeEntryFields::categoryLabel(record.category), record.title,
            record.body, WorkspaceStyle::date(record.updated_at)));
        QPushButton *restore = LibraryWidgets::button(QStringLiteral("Restore"), false);
        restore->setAccessibleDescription(record.title);
        // The id is copied so the click never reaches back into this replica entry, which a later
        // rebuild replaces.
        const QUuid id = record.id;
        connect(restore, &QPushButton::clicked, this, [this, id] { m_account.restoreKnowledge(id); });
        cardLayout->addWidget(restore, 0, Qt::AlignLeft);
        cards.append(card);
    }
    if (cards.isEmpty()) {
        auto *empty = new WorkspaceEmpty(QStringLiteral("Nothing in your archive."),
            QStringLiteral("Archived items stay here until you restore them."));
        empty->setSymbol(QStringLiteral("archivebox"));
        layout->addWidget(empty);
    }
    layout->addWidget(new WorkspaceGallery(cards));
    static_cast<QVBoxLayout *>(this->layout())->addWidget(m_content);
    m_content->show();
}

} // namespace brivane
