#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace brivane {

// A complete HTTP response, whatever its status: a 404 or a 503 is a response, not a
// transport failure. Each client decides what counts as success for its own calls.
struct HttpResponse {
    // From QNetworkRequest::HttpStatusCodeAttribute; 0 when the reply had none.
    int statusCode = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Empty when the request streamed its body through onBodyData.
    QByteArray body;

    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }

    // 200–299, the success range of most calls.
    [[nodiscard]] bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace brivane
