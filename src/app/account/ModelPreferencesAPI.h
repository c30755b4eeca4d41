#pragma once

#include "app/account/CloudService.h"
#include "core/foundation/BuildConfig.h"
#include "core/modelservice/ModelPreferences.h"

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace brivane {

// The client of the service's model settings: reads the account's model preferences, or
// saves new ones and returns what the service stored.
class ModelPreferencesAPI
{
public:
    struct Config {
        QString serviceBaseUrl = BuildConfig::serviceBaseUrl();
    };

    static constexpr std::chrono::seconds requestTimeout {20};

    ModelPreferencesAPI();
    explicit ModelPreferencesAPI(Config config);

    // Without preferences: GET. With preferences: PUT of the preferences, refused with
    // `conflict` before anything is sent when they are not valid. Every refused or invalid
    // exchange is `conflict`; transport and decoding failures pass through.
    [[nodiscard]] QCoro::Task<CloudResult<ModelPreferences>> request(
        QString token, std::optional<ModelPreferences> preferences, CancelToken cancel = {}) const;

private:
    Config m_config;
};

} // namespace brivane
