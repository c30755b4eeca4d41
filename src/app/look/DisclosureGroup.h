#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace brivane {

// A titled group that shows its content only when opened; collapsed at first. The title
// is plain text.
class DisclosureGroup : public QWidget
{
    Q_OBJECT

public:
    explicit DisclosureGroup(const QString &title, QWidget *parent = nullptr);

    // Lays out the content; the group owns it.
    [[nodiscard]] QVBoxLayout *contentLayout() const { return m_contentLayout; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] bool isExpanded() const;
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    QString m_title;
    QToolButton *m_toggle = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
};

} // namespace brivane
