#pragma once

#include <QString>

namespace brivane {

// The readable prompt of a recorded request body: its instructions and its input.
class DebugPromptText
{
public:
    [[nodiscard]] static QString render(const QString &body);
};

} // namespace brivane
