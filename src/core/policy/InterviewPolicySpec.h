#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace brivane {

// The answer rules of one question type.
struct QuestionRule {
    bool shared = false; // the shared-knowledge lookup may run
    bool autoDeep = false; // an insight may start without being asked
    bool web = false; // public web research may be used
    int maxTokens = 1500; // visible-output limit of the quick answer

    bool operator==(const QuestionRule &) const = default;
};

// The fixed rule table and instruction texts behind question policies. The texts are
// part of the service contract and are kept byte for byte; the tables are built once,
// on first use (function-local statics, safe under concurrent first use).
class InterviewPolicySpec
{
public:
    InterviewPolicySpec() = delete;

    [[nodiscard]] static const QString &version();

    // Shared opening of every answer instruction.
    [[nodiscard]] static const QString &common();

    // One instruction text per question type.
    [[nodiscard]] static const QString &behavioral();
    [[nodiscard]] static const QString &project();
    [[nodiscard]] static const QString &coding();
    [[nodiscard]] static const QString &design_review();
    [[nodiscard]] static const QString &system_design();
    [[nodiscard]] static const QString &ml_design();
    [[nodiscard]] static const QString &knowledge();
    [[nodiscard]] static const QString &motivation();
    [[nodiscard]] static const QString &mixed();

    // Role emphasis.
    [[nodiscard]] static const QString &em();
    [[nodiscard]] static const QString &ic();

    // Output channels.
    [[nodiscard]] static const QString &quick();
    [[nodiscard]] static const QString &insights();

    // Instructions of the routing (interpretation) request.
    [[nodiscard]] static const QString &routing();

    // Keyed by the question type's raw value.
    [[nodiscard]] static const QHash<QString, QuestionRule> &rules();
    // Topic scope → keywords of the preparation selector; iterates in ascending key order.
    [[nodiscard]] static const QMap<QString, QStringList> &domains();
    // Company keywords of the preparation selector.
    [[nodiscard]] static const QStringList &companies();
};

} // namespace brivane
