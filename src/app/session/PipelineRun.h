#pragma once

#include "app/account/CloudCredential.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/Interpretation.h"
#include "app/session/SessionModel.h"
#include "core/async/CancelToken.h"
#include "core/policy/PromptAdmission.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// What one prompt-pipeline run carries from the request front, fixed for its whole life.
struct SessionModel::PipelineRun {
    QUuid id;
    QUuid epoch;
    qint64 revision = 0;
    QString trigger;
    bool manual = false;
    HintSnapshot snapshot;
    CloudCredential credential;
    PromptAdmission admission;
    // A bounded re-check of still-partial speech: routing is not asked again.
    std::optional<Interpretation> review;
    // Read when the decision stage starts; the display compares the signed-in user with it.
    std::optional<QUuid> user;
    double started = 0;
    CancelToken cancel;
};

} // namespace brivane
