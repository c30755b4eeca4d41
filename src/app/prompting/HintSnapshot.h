#pragma once

#include "core/capture/ScreenImage.h"
#include "core/context/SessionContextStore.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/Settings.h"
#include "core/policy/PersonalRetrieval.h"
#include "core/policy/QuestionPolicy.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// What one prompt-pipeline run knows of the live session, copied when the run starts so
// that later changes of the session never reach its model calls.
struct HintSnapshot {
    SessionContextStore context;
    // The knowledge items eligible for this conversation.
    QList<KnowledgeItem> knowledge;
    Settings settings;
    // Why the run started; a trigger beginning with "User" is a request of the user.
    QString trigger;
    // The question being followed; the router's question once the run has decided.
    std::optional<QString> currentQuestion;
    bool currentQuestionAnswered = false;
    std::optional<ScreenImage> screenImage;
    QString screenText;
    // Filled by the decision stage.
    std::optional<QuestionPolicy> policy;
    std::optional<PersonalRetrieval> personal;
    // The run carries a screen reading the user asked for.
    bool includesManualScreen = false;

    // A screen-free personal (or mixed) conversation with something the interviewer said
    // worth answering: one call may classify and answer together.
    [[nodiscard]] bool usesPersonalTurn() const;
    // A personal question the interviewer is asking right now that refers to nothing
    // visual: its answer is made without screen evidence.
    [[nodiscard]] bool omitsScreenForPersonalAnswer() const;

    // Whether the screen may enter this run's context at all.
    [[nodiscard]] bool screenInUse() const;
    // The newest interviewer event; none when the interviewer has not spoken.
    [[nodiscard]] const ContextEvent *latestInterviewerEvent() const;
};

} // namespace brivane
