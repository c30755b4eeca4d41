#pragma once

#include "core/foundation/BuildConfig.h"

#include <QString>
#include <QUrl>

namespace brivane {

// The pages of the web workspace, served at the origin of the service base URL.
class WebWorkspace
{
public:
    explicit WebWorkspace(const QString &serviceBaseUrl = BuildConfig::serviceBaseUrl());

    // The host name shown in texts that name the web workspace.
    [[nodiscard]] QString host() const { return m_origin.host(); }
    [[nodiscard]] QUrl home() const;
    [[nodiscard]] QUrl privacy() const;
    // Account registration.
    [[nodiscard]] QUrl signUp() const;
    [[nodiscard]] QUrl library() const;

private:
    [[nodiscard]] QUrl page(const QString &path, const QString &query = {}) const;

    QUrl m_origin;
};

} // namespace brivane
