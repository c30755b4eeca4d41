#pragma once

#include "app/insights/InsightTransport.h"

#include <memory>

class QNetworkAccessManager;

namespace brivane {

// The coordinator's own HTTP session: no cache, cookies kept in memory for its life,
// credentials only to allowed addresses and redirects only within their origin. A
// request's resource time-out bounds the whole exchange, streamed body included.
class HttpInsightTransport final : public InsightTransport
{
public:
    HttpInsightTransport();
    ~HttpInsightTransport() override;

    [[nodiscard]] std::unique_ptr<ReplyStream> open(HttpRequest request, CancelToken cancel) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace brivane
