#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace brivane {

class SessionModel;

// The result row of the screen-access check: a progress indicator while it runs, else the
// state's icon, then the state's message and, once access works, when it was checked.
class ScreenAccessFeedback final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumRowHeight = 36;

    explicit ScreenAccessFeedback(SessionModel *model, QWidget *parent = nullptr);

    [[nodiscard]] QProgressBar *progress() const { return m_progress; }
    // Its property "symbol" names the state's icon.
    [[nodiscard]] QLabel *icon() const { return m_icon; }
    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] QLabel *lastChecked() const { return m_lastChecked; }

private:
    void refresh();

    QPointer<SessionModel> m_model;
    QProgressBar *m_progress = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_lastChecked = nullptr;
};

} // namespace brivane
