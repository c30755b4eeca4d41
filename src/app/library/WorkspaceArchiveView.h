#pragma once

#include <QWidget>

namespace brivane {

class CloudAccount;

// The archive page: the account's archived knowledge as cards, each with "Restore".
// Redrawn whenever the replica changes.
class WorkspaceArchiveView final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceArchiveView(CloudAccount &account, QWidget *parent = nullptr);

private:
    void rebuild();

    CloudAccount &m_account;
    QWidget *m_content = nullptr;
};

} // namespace brivane
