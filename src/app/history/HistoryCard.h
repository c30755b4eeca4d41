#pragma once

#include "core/sync/SyncedInterview.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace brivane {

// One conversation of the history list: an open button over its title, details, review
// status and counts, a hairline, and the delete button.
class HistoryCard final : public QFrame
{
    Q_OBJECT

public:
    HistoryCard(const SyncedInterview &entry, const QString &review, const QString &counts, QWidget *parent = nullptr);

    [[nodiscard]] const CloudInterview &record() const { return m_record; }
    [[nodiscard]] QPushButton *openButton() const { return m_open; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    // Title, details, review and counts lines as shown.
    [[nodiscard]] QStringList lines() const;

Q_SIGNALS:
    void openRequested(const CloudInterview &record);
    void deleteRequested(const CloudInterview &record);

private:
    CloudInterview m_record;
    QPushButton *m_open;
    QPushButton *m_delete;
    QList<QLabel *> m_lines;
};

} // namespace brivane
