#pragma once

#include "core/model/KnowledgeItem.h"

#include <QWidget>

#include <functional>

class QPushButton;
class QLabel;

namespace brivane {

class KnowledgeEntryDisclosure;

// One entry of a library list: its title, wrapped, on a disclosure button and, expanded, the
// entry's reference answer with an "Open details" link. The expansion belongs to the
// caller (`onExpanded` is told every toggle); the row keeps no state of its own.
class KnowledgeEntryRow final : public QWidget
{
    Q_OBJECT

public:
    KnowledgeEntryRow(const KnowledgeItem &item, std::function<void()> onOpen, bool expanded,
        std::function<void(bool)> onExpanded, QWidget *handle = nullptr, QWidget *parent = nullptr);

    static inline const QString noAnswerText = QStringLiteral("No reference answer yet.");

    [[nodiscard]] const KnowledgeItem &item() const { return m_item; }
    [[nodiscard]] bool expanded() const { return m_expanded; }
    // The title, wrapped, on the button that expands and collapses the row.
    [[nodiscard]] KnowledgeEntryDisclosure *disclosure() const { return m_disclosure; }
    // Present while expanded.
    [[nodiscard]] QLabel *preview() const { return m_preview; }
    [[nodiscard]] QPushButton *openButton() const { return m_open; }

private:
    void setExpanded(bool expanded);

    KnowledgeItem m_item;
    std::function<void()> m_onOpen;
    std::function<void(bool)> m_onExpanded;
    bool m_expanded = false;
    KnowledgeEntryDisclosure *m_disclosure = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_open = nullptr;
};

} // namespace brivane
