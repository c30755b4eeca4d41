#pragma once

#include <QString>
#include <QWidget>

namespace brivane {

class WorkspaceText;

// The heading at the top of a workspace page: an upper-case eyebrow, a large title and,
// when there is one, a muted subtitle.
class WorkspaceHeading final : public QWidget
{
    Q_OBJECT

public:
    WorkspaceHeading(const QString &eyebrow, const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    [[nodiscard]] WorkspaceText *eyebrow() const { return m_eyebrow; }
    [[nodiscard]] WorkspaceText *title() const { return m_title; }
    // Absent when the subtitle is empty.
    [[nodiscard]] WorkspaceText *subtitle() const { return m_subtitle; }

private:
    WorkspaceText *m_eyebrow;
    WorkspaceText *m_title;
    WorkspaceText *m_subtitle = nullptr;
};

} // namespace brivane
