#pragma once

#include <QWidget>

class QLabel;

namespace brivane {

class CloudAccount;

// The one-line sync indicator: the account's status text, verbatim, after a symbol for
// what the account is doing (syncing, local workspace, signed in). Follows the account.
class SyncStatus final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncStatus(CloudAccount &account, QWidget *parent = nullptr);

    // The symbol's name: "arrow.triangle.2.circlepath", "internaldrive" or "icloud".
    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString text() const;

private:
    void refresh();

    CloudAccount &m_account;
    QLabel *m_icon;
    QLabel *m_text;
    QString m_symbol;
};

} // namespace brivane
