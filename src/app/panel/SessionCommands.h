#pragma once

#include <QString>

namespace brivane {

class SessionModel;

// The panel's asynchronous session calls: each starts the session's operation on the main
// thread and returns without waiting; outcomes come back through the session's published
// status and error texts.
class SessionCommands
{
public:
    static void togglePause(SessionModel &model);
    // One manual screenshot for the current answer.
    static void refreshScreen(SessionModel &model);
    static void retryCaptions(SessionModel &model);
    static void exportSession(SessionModel &model, const QString &path);
};

} // namespace brivane
