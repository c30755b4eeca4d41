#pragma once

#include "core/capture/ScreenAccessCheck.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace brivane {

class SessionModel;

// The result row of the screen-access check: a progress indicator while checking, else the
// state's symbol, beside the state's message and, for a ready check, when it was checked.
class ScreenAccessFeedback final : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenAccessFeedback(SessionModel &model, QWidget *parent = nullptr);

    // The lines shown for a check: its message and, only when ready, "Last checked" with
    // the time of day.
    [[nodiscard]] static QStringList lines(const ScreenAccessCheck &check, const QLocale &locale = QLocale::system());

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] bool showsProgress() const;
    [[nodiscard]] QStringList shownLines() const;

private:
    void render();

    SessionModel &m_model;
    QString m_symbol;
    QProgressBar *m_progress = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_checked = nullptr;
};

} // namespace brivane
