/*
 * Builds the form for a preparation target and keeps it in step with a shared
 * PreparationViewState. The layout, from top to bottom, is: a guide note, the company and role
 * fields side by side, the team field, the jd editor, a privacy note, and the Save and Cancel
 * buttons. User edits are written straight into the state's texts. Only company and role edits
 * re-run refresh(), which takes Save's enabled flag from canSave(). load() copies the state's
 * texts back into the widgets and is called by the constructor and whenever the owning view opens
 * the form. The Save and Cancel buttons only re-emit their clicks as signals.
 */
#include "app/preparation/PreparationTargetForm.h"

#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/preparation/PreparationViewState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Text in the secondary style gets the muted colour on top of the 12-point font.
QLabel *caption(const QString &text, QWidget *parent, bool secondary = false)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(WorkspaceStyle::font(12));
    if (secondary)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    return label;
}

// A label over a field, 7 apart.
QVBoxLayout *labelled(const QString &label, QLineEdit *field, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(7);
    QLabel *title = plainLabel(label, parent);
    // The buddy makes a mnemonic in the label move the focus to its field.
    title->setBuddy(field);
    column->addWidget(title);
    column->addWidget(field);
    return column;
}

} // namespace

PreparationTargetForm::PreparationTargetForm(PreparationViewState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    layout->addWidget(caption(guideNote, this));

    m_company = new QLineEdit(this);
    m_company->setPlaceholderText(QStringLiteral("Company"));
    m_role = new QLineEdit(this);
    m_role->setPlaceholderText(QStringLiteral("Role"));
    m_team = new QLineEdit(this);
    m_team->setPlaceholderText(QStringLiteral("Agent evaluation, post-training, search…"));
    for (QLineEdit *field : {m_company, m_role, m_team})
        WorkspaceFieldStyle::apply(field);

    auto *names = new QHBoxLayout;
    names->setSpacing(16);
    names->addLayout(labelled(QStringLiteral("Company"), m_company, this), 1);
    names->addLayout(labelled(QStringLiteral("Role"), m_role, this), 1);
    layout->addLayout(names);
    layout->addLayout(labelled(QStringLiteral("Team focus"), m_team, this));

    QLabel *jdLabel = caption(QStringLiteral("Job description / focus (optional)"), this);
    layout->addWidget(jdLabel);
    m_jd = new QPlainTextEdit(this);
    m_jd->setFont(WorkspaceStyle::font(14));
    // The fixed height keeps the editor at 110 px however much text it holds.
    m_jd->setFixedHeight(editorHeight);
    // Tab moves the focus to the next control instead of inserting a tab character.
    m_jd->setTabChangesFocus(true);
    // The editor has no buddy label, so its accessible name is taken from the caption above it.
    m_jd->setAccessibleName(jdLabel->text());
    m_jd->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 7px; "
                       "padding: 12px; }")
            .arg(WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line())));
    layout->addWidget(m_jd);

    layout->addWidget(caption(privacyNote, this, true));

    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Save target"), this);
    WorkspaceButtonStyle {.primary = true, .labelWidth = std::nullopt}.apply(m_save);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // textEdited fires only for the user's edits, so the setText calls in load() neither write
    // back into the state nor trigger a refresh.
    connect(m_company, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->company = text;
        refresh();
    });
    connect(m_role, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->role = text;
        refresh();
    });
    // Team edits do not call refresh, so the team text plays no part in Save's enabled flag.
    connect(m_team, &QLineEdit::textEdited, this, [this](const QString &text) { m_state->team = text; });
    // QPlainTextEdit has no user-only signal, which is why load() blocks this one while it sets
    // the text.
    connect(m_jd, &QPlainTextEdit::textChanged, this, [this] { m_state->jd = m_jd->toPlainText(); });
    connect(m_save, &QPushButton::clicked, this, &PreparationTargetForm::saveRequested);
    connect(m_cancel, &QPushButton::clicked, this, &PreparationTargetForm::cancelRequested);

    // Called last, after the connections exist, so the form opens with the state's texts and a
    // correct Save flag.
    load();
}

void PreparationTargetForm::load()
{
    m_company->setText(m_state->company);
    m_role->setText(m_state->role);
    m_team->setText(m_state->team);
    {
        // Without the blocker, setPlainText would emit textChanged and the lambda would copy the
        // same text back into the state.
        const QSignalBlocker block(m_jd);
        m_jd->setPlainText(m_state->jd);
    }
    // Needed because setText emits no textEdited, so the field lambdas have not refreshed.
    refresh();
}

void PreparationTargetForm::setCancelShown(bool shown)
{
    m_cancel->setVisible(shown);
}

void PreparationTargetForm::refresh()
{
    // Save is enabled only when canSave() holds for the texts just written into the state.
    m_save->setEnabled(m_state->canSave());
}

} // namespace brivane
