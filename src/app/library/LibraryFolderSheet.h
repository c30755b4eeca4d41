#pragma once

#include "core/library/FolderEdit.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brivane {

class CloudAccount;

// The sheet that creates or renames one library folder through the account. A failed save
// keeps the sheet open with its message; a successful one tells `onSaved` the folder's id
// and closes the sheet.
class LibraryFolderSheet final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 440;

    LibraryFolderSheet(
        CloudAccount &account, FolderEdit edit, std::function<void(const QUuid &)> onSaved, QWidget *parent = nullptr);

    [[nodiscard]] const FolderEdit &edit() const { return m_edit; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

    void save();
    // Escape closes the sheet like "Cancel": not while a save runs.
    void reject() override;

private:
    static QCoro::Task<void> run(
        QPointer<LibraryFolderSheet> self, QPointer<CloudAccount> account, FolderEdit edit, QString name);
    void finished(bool saved);
    void refresh();

    CloudAccount &m_account;
    FolderEdit m_edit;
    std::function<void(const QUuid &)> m_onSaved;
    bool m_saving = false;
    QLineEdit *m_name;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_save;
};

} // namespace brivane
