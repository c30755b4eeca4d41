#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace brivane {

// A label that shows its text as plain text, never as rich text, so outside text cannot
// format itself or load anything.
[[nodiscard]] QLabel *plainLabel(const QString &text, QWidget *parent, bool wrap = false);

} // namespace brivane
