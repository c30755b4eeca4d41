#pragma once

#include "core/sync/CloudInterview.h"

#include <QString>

class QWidget;

namespace brivane {

class PreparationStore;
class SessionModel;

// The content the self-test puts into the workspace window, one function per screen. Each
// returns a new widget without a parent; the self-test places it over the window.
class SmokeTestScreens
{
public:
    // The workspace view opened on `initialPage` ("Account", "History", …).
    [[nodiscard]] static QWidget *workspace(SessionModel &model, const QString &initialPage);
    // The form for today's conversation, in a scroll view on the workspace paper.
    [[nodiscard]] static QWidget *conversationSetup(SessionModel &model, PreparationStore &preparation);
    // The review report of `record`, found through the session's account, in a scroll view.
    [[nodiscard]] static QWidget *localReport(SessionModel &model, const CloudInterview &record);
};

} // namespace brivane
