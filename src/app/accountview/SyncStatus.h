#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace brivane {

class CloudAccount;

// The one-line sync indicator: the account's status text verbatim, with a symbol for
// syncing, for the local workspace and for a signed-in account.
class SyncStatus final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncStatus(CloudAccount *account, QWidget *parent = nullptr);

    // The symbol for a state of the account.
    [[nodiscard]] static QString symbol(bool syncing, bool hasUser);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString text() const;

private:
    void render();

    QPointer<CloudAccount> m_account;
    QString m_symbol;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace brivane
