#pragma once

#include "core/preparation/PreparationTarget.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// The "target" object of a "save_target" action: the texts exactly as typed (never
// trimmed) and the guide. Only a target saved again carries its id and the version the
// user was looking at; a new one has neither key, not even empty.
struct PreparationTargetFields {
    static inline const QString builtInGuide = QStringLiteral("anthropic-em");

    struct Existing {
        QString id;
        QString updated_at;
        bool operator==(const Existing &) const = default;
    };

    PreparationTargetFields(QString company, QString role, QString team, QString jd)
        : company(std::move(company))
        , role(std::move(role))
        , team(std::move(team))
        , jd(std::move(jd))
    { }

    QString company;
    QString role;
    QString team;
    QString jd;
    QString guide = builtInGuide;
    std::optional<Existing> existing;

    bool operator==(const PreparationTargetFields &) const = default;

    // Names the target `id` when it is among `targets` (the first with that id), with the
    // version received for it; otherwise leaves the fields a new target.
    void editing(const std::optional<QString> &id, const QList<PreparationTarget> &targets);

    [[nodiscard]] QJsonObject toJson() const;
};

} // namespace brivane
