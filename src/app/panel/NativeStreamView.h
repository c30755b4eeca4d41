#pragma once

#include "app/look/StyledText.h"
#include "app/look/StyledTextRenderer.h"
#include "core/model/ScrollFollowPolicy.h"

#include <QWidget>

#include <memory>

class QTextEdit;

namespace brivane {

// A read-only, selectable text column that grows continuously (the live conversation, the
// quick prompts). It keeps the newest text in view while the reader has not scrolled away,
// keeps the reader's place once they have, reports every change of that state, and returns
// to the live end when the owner raises the jump token.
class NativeStreamView final : public QWidget
{
    Q_OBJECT

public:
    explicit NativeStreamView(QWidget *parent = nullptr);
    ~NativeStreamView() override;

    // Shows `content`; a `jumpToken` different from the last one handled returns the view to
    // its live end. Nothing happens when both are as before.
    void apply(const StyledText &content, int jumpToken);
    // The same for content shown in pieces: only the pieces `change` names are rewritten.
    void apply(const StyledTextSplice &change, int jumpToken);

    [[nodiscard]] bool follows() const { return m_policy.follows(); }
    [[nodiscard]] StyledText content() const { return m_renderer->shown(); }
    [[nodiscard]] QTextEdit *textView() const { return m_text; }

    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 14;
    // Room below the text, so the end is not hidden under the column's own controls.
    static constexpr int extraHeight = 42;

Q_SIGNALS:
    // True when the view shows (or returns to) its live end, false when the reader scrolled
    // away. Reported on every scroll that is not the view's own, also when unchanged.
    void followChanged(bool follows);

private:
    void scrolledByUser();
    void scrollToEnd();
    // Changes the text with `show` (which tells whether it changed), then keeps the place.
    template <typename Show> void update(int jumpToken, Show show);

    QTextEdit *m_text = nullptr;
    std::unique_ptr<StyledTextRenderer> m_renderer;
    ScrollFollowPolicy m_policy;
    bool m_updating = false;
    int m_lastJump = 0;
};

} // namespace brivane
