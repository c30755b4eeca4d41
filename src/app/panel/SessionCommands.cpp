/*
 * Forwards each call to the SessionModel operation of the same name and drops its returned value,
 * so callers get nothing back and must watch the session for results.
 */
#include "app/panel/SessionCommands.h"

#include "app/session/SessionModel.h"

namespace brivane {

void SessionCommands::togglePause(SessionModel &model)
{
    auto toggling = model.togglePause();
    Q_UNUSED(toggling);
}

void SessionCommands::refreshScreen(SessionModel &model)
{
    auto reading = model.refreshScreen();
    Q_UNUSED(reading);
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
