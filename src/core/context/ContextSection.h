#pragma once

#include <QString>

#include <optional>

namespace brivane {

// One prioritised block of context text. When an envelope is cut, larger priorities are
// served first and protected blocks are never cut.
struct ContextSection {
    QString id;
    QString text; // exactly as the model reads it
    qint64 priority = 0;
    bool isProtected = false;
    // The knowledge item or reference the block quotes, if any.
    std::optional<QString> knowledgeID;

    bool operator==(const ContextSection &) const = default;
};

} // namespace brivane
