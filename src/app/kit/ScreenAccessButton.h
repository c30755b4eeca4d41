#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>

namespace brivane {

class SessionModel;

// "Check screen access": runs the session's screen-access and capture-source check. Reads
// "Checking…" while a check runs; not while a session starts or runs.
class ScreenAccessButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit ScreenAccessButton(SessionModel *model, QWidget *parent = nullptr);

private:
    void refresh();
    static QCoro::Task<void> runCheck(QPointer<SessionModel> model);

    QPointer<SessionModel> m_model;
};

} // namespace brivane
