#pragma once

#include "app/look/StyledTextRenderer.h"

#include <QWidget>

class QTextEdit;

namespace brivane {

// A read-only monospaced payload text, 240 points high, wrapped at its width with the
// user's text background bands. It does nothing when the text and its look are unchanged,
// and scrolls back to the start when the text itself changed.
class DebugTextView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 240;

    explicit DebugTextView(QWidget *parent = nullptr);

    void show(const QString &text, double fontSize, double backing);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QTextEdit *editor() const { return m_editor; }

private:
    QTextEdit *m_editor = nullptr;
    StyledTextRenderer m_renderer;
    // The last values applied; the first call always applies.
    QString m_text;
    double m_fontSize = -1;
    double m_backing = -1;
};

} // namespace brivane
