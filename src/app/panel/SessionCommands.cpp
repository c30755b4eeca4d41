#include "app/panel/SessionCommands.h"

#include "app/session/SessionModel.h"

namespace brivane {

namespace {

// The manual screen read is the session's; where it is not part of the session yet, the
// command does nothing.
template <class Model> void startScreenRead(Model &model)
{
    if constexpr (requires { model.refreshScreen(); }) {
        auto reading = model.refreshScreen();
        Q_UNUSED(reading);
    }
}

} // namespace

void SessionCommands::togglePause(SessionModel &model)
{
    auto toggling = model.togglePause();
    Q_UNUSED(toggling);
}

void SessionCommands::refreshScreen(SessionModel &model)
{
    startScreenRead(model);
}

void SessionCommands::retryCaptions(SessionModel &model)
{
    auto retrying = model.retryCaptions();
    Q_UNUSED(retrying);
}

void SessionCommands::exportSession(SessionModel &model, const QString &path)
{
    auto exporting = model.exportSession(path);
    Q_UNUSED(exporting);
}

} // namespace brivane
