#pragma once

#include "app/insights/InsightViewModel.h"

#include <QPointer>

namespace brivane {

class SessionModel;

// The live session as the insight views see it: its settings and session flags, and its
// insight coordinator's cards, draft, status and run. Calls go to the session, which
// refuses what does not apply.
class SessionInsightViewModel final : public InsightViewModel
{
    Q_OBJECT

public:
    explicit SessionInsightViewModel(SessionModel &session, QObject *parent = nullptr);

    [[nodiscard]] Settings settings() const override;
    void setSettings(const Settings &settings) override;
    [[nodiscard]] bool active() const override;
    [[nodiscard]] bool paused() const override;
    [[nodiscard]] bool demo() const override;
    [[nodiscard]] QList<PromptEntry> prompts() const override;

    [[nodiscard]] QList<InsightEntry> entries() const override;
    [[nodiscard]] QString draft() const override;
    [[nodiscard]] QString status() const override;
    [[nodiscard]] bool running() const override;
    [[nodiscard]] QString questionText() const override;

    void requestInsight() override;
    void cancelInsight() override;
    void requestPythonTests(const QString &code, const QString &checks, const QString &question) override;

    // The reason a cancelled run shows.
    static inline const QString cancelReason = QStringLiteral("Cancelled");

private:
    QPointer<SessionModel> m_session;
};

} // namespace brivane
