/*
 * Fetches or replaces the model preferences at the settings endpoint of the configured service.
 * With no preferences it sends a GET; with preferences it sends a PUT with their JSON. Either way
 * the reply's "preferences" field must decode to valid preferences, and each failure comes back as
 * a CloudFailure.
 */
#include "app/account/ModelPreferencesAPI.h"

#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"

namespace brivane {

ModelPreferencesAPI::ModelPreferencesAPI()
    : ModelPreferencesAPI(Config {})
{ }

ModelPreferencesAPI::ModelPreferencesAPI(Config config)
    : m_config(std::move(config))
{ }

QCoro::Task<CloudResult<ModelPreferences>> ModelPreferencesAPI::request(
    QString token, std::optional<ModelPreferences> preferences, CancelToken cancel) const
{
    auto url = ServiceUrl::endpoint(m_config.serviceBaseUrl, QStringLiteral("/api/settings/models"));
    // A base URL that yields no endpoint fails before anything is sent.
    if (!url)
        co_return std::unexpected(CloudFailure(url.error()));

    HttpRequest http;
    http.url = *url;
    http.transferTimeout = requestTimeout;
    http.header("Authorization", "Bearer " + token.toUtf8());
    if (preferences) {
        // Invalid preferences are refused locally with the conflict error, so nothing goes to the
        // service.
        if (!preferences->valid())
            co_return std::unexpected(CloudFailure(CloudError::conflict()));
        auto body = encodeJson(preferences->toJson());
        if (!body)
            co_return std::unexpected(CloudFailure(body.error()));
        http.method = "PUT";
        http.body = std::move(*body);
        http.header("Content-Type", "application/json");
    } else {
        http.method = "GET";
    }

    auto response = co_await HttpClient::send(std::move(http), cancel);
    if (!response)
        co_return std::unexpected(CloudFailure(response.error()));
    // Any non-success status becomes the conflict error, whatever the actual status code.
    if (!response->isSuccess())
        co_return std::unexpected(CloudFailure(CloudError::conflict()));

    auto json = parseJson(response->body);
    if (!json)
        co_return std::unexpected(CloudFailure(json.error()));
    JsonReader reader(*json, QStringLiteral("model settings"));
    ModelPreferences stored = reader.value(QStringLiteral("preferences"), &ModelPreferences::fromJson);
    auto decoded = reader.finish(std::move(stored));
    if (!decoded)
        co_return std::unexpected(CloudFailure(decoded.error()));
    // The decoded reply is validated as well, so a request whose transfer succeeded still fails if
    // the returned preferences are invalid.
    if (!decoded->valid())
        co_return std::unexpected(CloudFailure(CloudError::conflict()));
    co_return std::move(*decoded);
}

} // namespace brivane
