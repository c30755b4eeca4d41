#pragma once

#include "core/async/CancelToken.h"
#include "core/network/HttpClient.h"
#include "core/network/HttpRequest.h"

#include <QByteArray>
#include <QCoroTask>

#include <expected>
#include <memory>

namespace brivane {

// One request whose reply is read piece by piece as it arrives.
class ReplyStream
{
public:
    struct Piece {
        QByteArray bytes;
        bool end = false; // the body is complete; `bytes` is empty
    };

    virtual ~ReplyStream() = default;

    // Waits for the reply's status: 0 for a reply that is not HTTP. A transport failure,
    // a time-out or the cancellation of the request's token is an error.
    [[nodiscard]] virtual QCoro::Task<std::expected<int, HttpError>> status() = 0;
    // The next piece of the body, or the end. A connection that drops mid-body is an error.
    [[nodiscard]] virtual QCoro::Task<std::expected<Piece, HttpError>> next() = 0;
};

// How the insight coordinator reaches the service. The HTTP form is the real one; tests
// and benchmarks may answer from memory.
class InsightTransport
{
public:
    virtual ~InsightTransport() = default;

    // Sends the request at once. Cancelling `cancel` aborts the exchange.
    [[nodiscard]] virtual std::unique_ptr<ReplyStream> open(HttpRequest request, CancelToken cancel) = 0;
};

} // namespace brivane
