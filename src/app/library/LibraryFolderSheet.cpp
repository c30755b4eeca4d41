/*
 * Runs a dialog that sends one folder create or rename to the account and reports how it went. The
 * constructor lays out the title, the name field, the note, a hidden error label and the buttons,
 * and connects typing to refresh so the save button follows FolderEdit::canSave. save sets
 * m_saving, which refresh uses to lock the name field and Cancel and to show "Saving…", then
 * starts the run coroutine. run awaits the account's editLibrary and passes the result to
 * finished, which either reports the folder and accepts or shows the failure text and unlocks the
 * sheet.
 */
#include "app/library/LibraryFolderSheet.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"
#include "app/library/LibraryWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// The folder note, with the platform named as it is here.
const QString noteText = QStringLiteral(
    "Folders sync across this computer and the web. Creating or renaming a folder needs a connection.");

} // namespace

LibraryFolderSheet::LibraryFolderSheet(
    CloudAccount &account, FolderEdit edit, std::function<void(const QUuid &)> onSaved, QWidget *parent)
    : QDialog(parent)
    , m_account(account)
    , m_edit(std::move(edit))
    , m_onSaved(std::move(onSaved))
    , m_name(new QLineEdit(this))
    , m_error(plainLabel(QString(), this, true))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_save(LibraryWidgets::button(QStringLiteral("Save"), true))
{
    setFixedWidth(sheetWidth);
    setWindowTitle(m_edit.sheetTitle());
    auto *layout = LibraryWidgets::column(this, 20, 28);
    QLabel *title = plainLabel(m_edit.sheetTitle(), this);
    title->setFont(WorkspaceStyle::font(22, QFont::Bold));
    layout->addWidget(title);

    m_name->setPlaceholderText(QStringLiteral("Name"));
    WorkspaceFieldStyle::apply(m_name);
    m_name->setText(m_edit.title);
    layout->addWidget(m_name);
    layout->addWidget(LibraryWidgets::muted(noteText, 13));

    m_error->setStyleSheet(QStringLiteral("color: red;"));
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    m_cancel->setAutoDefault(false);
    // LibraryWidgets::button creates the button without a parent; this makes the sheet its parent
    // like the other controls.
    m_save->setParent(this);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &LibraryFolderSheet::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &LibraryFolderSheet::save);
    // The name was set before textChanged was connected, so this call sets the button's first
    // state for the prefilled name.
    refresh();
}

void LibraryFolderSheet::save()
{
    // FolderEdit::canSave is given both the typed name and the saving flag; when it refuses, the
    // click does nothing.
    if (!FolderEdit::canSave(m_name->text(), m_saving))
        return;
    // The flag is set before run starts: with no account, run calls finished at once, and
    // finished's reset of the flag must come after this, not be overwritten by it.
    m_saving = true;
    refresh();
    run(this, &m_account, m_edit, FolderEdit::savedName(m_name->text()));
}

void LibraryFolderSheet::reject()
{
    // Cancel is disabled during a save, but Escape still reaches reject; keeping the dialog open
    // lets finished still update it.
    if (!m_saving)
        QDialog::reject();
}

// Both the sheet and the account are held by QPointer across the await, so either may be gone when
// it resumes.
QCoro::Task<void> LibraryFolderSheet::run(
    QPointer<LibraryFolderSheet> self, QPointer<CloudAccount> account, FolderEdit edit, QString name)
{
    bool saved = false;
    // A missing account counts as a failed save, so the sheet shows the failure text.
    if (account) {
        auto call = account->editLibrary(edit.type, edit.nodeID, name, edit.parent, edit.version);
        const CloudResult<void> result = co_await std::move(call);
        saved = result.has_value();
    }
    // The sheet may have been destroyed while the call ran; then the result is dropped.
    if (self)
        self->finished(saved);
}

void LibraryFolderSheet::finished(bool saved)
{
    if (saved) {
        // The folder's id is reported before the dialog closes.
        m_onSaved(m_edit.nodeID);
        accept();
        return;
    }
    m_error->setText(FolderEdit::failureText());
    m_error->show();
    // Clearing the flag unlocks the field and Cancel so the user can retry; the error text stays
    // visible.
    m_saving = false;
    refresh();
}

void LibraryFolderSheet::refresh()
{
    m_name->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setEnabled(FolderEdit::canSave(m_name->text(), m_saving));
}

} // namespace brivane
