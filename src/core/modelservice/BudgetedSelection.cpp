/*
 * Builds the exact bytes of a budgeted model call for one cut of a request's context, writing the
 * escaped context straight into the body instead of through a JSON document. `targets` estimates
 * the uncut request and turns that into render targets. `make` cuts the envelope to one target and
 * writes the head, the "input" value, the other payload members and the tail. From the count
 * payload's bytes it then works out a local estimate and a byte allowance. When a count is needed,
 * it also writes a count call that reuses the same input bytes, keyed by the SHA-256 of its
 * payload. `attempt` runs `make` on the prompt worker pool from copies.
 */
#include "core/modelservice/BudgetedSelection.h"

#include "core/async/PromptWorkers.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/foundation/JsonEscape.h"
#include "core/foundation/Sha256.h"
#include "core/modelservice/ContextTokens.h"

#include <QtConcurrent/QtConcurrentRun>

#include <bit>
#include <cstring>

namespace brivane {

namespace {

constexpr QByteArrayView inputHead = "{\"input\":";
// The image input is a one-message array holding a text part and an image part, with keys in the
// sorted order that QJsonObject writes them in.
constexpr QByteArrayView imageHead = "[{\"content\":[{\"text\":\"";
constexpr QByteArrayView imageMiddle = "\",\"type\":\"input_text\"},{\"detail\":\"high\",\"image_url\":\"";
constexpr QByteArrayView imageEnd = "\",\"type\":\"input_image\"}],\"role\":\"user\"}]";
constexpr QByteArrayView dataUrlHead = "data:image/jpeg;base64,";
// Stands in for the whole data URL in trace text, so traces never carry the Base64 image.
constexpr QByteArrayView tracedImage = "[Image bytes omitted from Debug]";
// What a blank line between two blocks becomes inside a JSON string.
constexpr QByteArrayView escapedSeparator = "\\n\\n";

// The payload's members after "input" (the first in key order), as QJsonDocument writes them
// inside an object: ",\"instructions\":…}".
JsonResult<QByteArray> membersAfterInput(QJsonObject payload)
{
    // Only the remaining members are needed, and the input value is written by hand in front of
    // them.
    payload.remove(QStringLiteral("input"));
    auto encoded = encodeJson(payload);
    if (!encoded)
        return encoded;
    // The opening brace becomes a comma so these bytes follow the hand-written input value
    // directly; the closing brace stays and closes the whole payload.
    encoded->front() = ',';
    return encoded;
}

// Where the parts of the written "input" value lie in the body.
struct InputSpans {
    // Each span is an offset into the buffer that was written. begin to end covers the whole input
    // value, text covers the escaped header and kept sections, and image covers the data URL.
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype textBegin = 0;
    qsizetype textEnd = 0;
    qsizetype imageBegin = 0;
    qsizetype imageEnd = 0;
};

// Without an image, the input is one JSON string. With one, it is the array message, and the image
// metadata goes into the text part outside the text span.
InputSpans writeInput(
    QByteArray &out, const ContextEnvelope &envelope, const ContextCut &cut, const std::optional<ScreenImage> &image)
{
    InputSpans spans;
    spans.begin = out.size();
    if (image)
        out += imageHead;
    else
        out += '"';
    spans.textBegin = out.size();
    appendJsonEscaped(out, cut.header);
    // The header runs straight into the first kept section; only sections are separated. For
    // example, kept indices [2, 5] give header, section 2, escaped blank line, section 5.
    bool first = true;
    for (const qsizetype index : cut.kept) {
        if (!first)
            out += escapedSeparator;
        first = false;
        appendJsonEscaped(out, envelope.sections()[index].text);
    }
    // Closed before the metadata, so the estimate that reads this span leaves the metadata out.
    spans.textEnd = out.size();
    if (image) {
        appendJsonEscaped(out, QStringLiteral("\n\n") + image->metadata());
        out += imageMiddle;
        // Opened before the "data:" prefix, so the trace replaces the whole URL.
        spans.imageBegin = out.size();
        // Base64 needs no escaping.
        out += dataUrlHead;
        out += image->jpeg().toBase64();
        spans.imageEnd = out.size();
        out += imageEnd;
    } else {
        out += '"';
    }
    spans.end = out.size();
    return spans;
}

Utf8Size bytesOf(QByteArrayView bytes)
{
    // The bytes beyond ASCII, counted eight at a time by their high bits.
    qint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 eight;
        // memcpy reads eight bytes at any alignment.
        std::memcpy(&eight, bytes.data() + i, sizeof eight);
        // The mask keeps the top bit of each byte, and popcount counts them. For example, "é"
        // (0xC3 0xA9) adds 2 to the multi-byte count.
        high += std::popcount(eight & 0x8080'8080'8080'8080ULL);
    }
    for (; i < bytes.size(); ++i)
        high += static_cast<unsigned char>(bytes[i]) >= 0x80 ? 1 : 0;
    // Every byte without its top bit is counted as a single byte.
    return Utf8Size {bytes.size() - high, high};
}

// A payload as its trace shows it: the image bytes replaced, the secret masked.
QString traceText(QByteArrayView payload, const InputSpans &spans, qsizetype offset, bool image, const QString &secret)
{
    if (!image)
        return ModelTraceEvent::redact(QString::fromUtf8(payload), secret);
    QByteArray shown;
    shown.reserve(payload.size());
    // The spans are body offsets; subtracting the slice's own start in the body turns them into
    // positions in this slice.
    shown += payload.first(spans.imageBegin - offset);
    shown += tracedImage;
    shown += payload.sliced(spans.imageEnd - offset);
    return ModelTraceEvent::redact(QString::fromUtf8(shown), secret);
}

} // namespace

BudgetedSelection::Targets BudgetedSelection::targets(const BudgetedRequest &request)
{
    // The first estimate is of the uncut envelope, plus the instructions and the image reserve,
    // whatever target comes later.
    const qint64 imageReserve = request.image ? ScreenImage::tokenReserve : 0;
    const qint64 first
        = request.envelope.estimate(std::nullopt) + ContextTokens::estimate(request.instructions) + imageReserve;
    return RequestBudget::selectionTargets(request.workload, first);
}

JsonResult<BudgetedSelection> BudgetedSelection::make(
    const BudgetedRequest &request, std::optional<qint64> target, const QString &effort, const Options &options)
{
    // The input is left null here; only the other members are taken from this payload.
    QJsonObject payload = RequestBudget::payload(
        request.model, request.instructions, QJsonValue(), request.name, request.schema, effort);
    // The count payload's members are taken before "store" and "max_output_tokens" are added, so
    // only the response call carries those two.
    const auto countMembers = membersAfterInput(payload);
    if (!countMembers)
        return std::unexpected(countMembers.error());
    payload.insert(QStringLiteral("store"), false);
    payload.insert(QStringLiteral("max_output_tokens"), request.maxTokens);
    const auto responseMembers = membersAfterInput(payload);
    if (!responseMembers)
        return std::unexpected(responseMembers.error());

    const ContextCut cut = request.envelope.cut(target);
    const QByteArray head = RequestBudget::callHead(false);
    const QByteArray tail = RequestBudget::callTail(request.workload);

    BudgetedSelection selection;
    selection.knowledgeIDs = cut.knowledgeIDs;
    QByteArray &body = selection.body;
    // Room for the text with a little escaping; the image grows by a third in Base64.
    const qsizetype imageBytes = request.image ? request.image->jpeg().size() * 4 / 3 + 1024 : 0;
    // The text reserve adds a sixteenth for escaping plus 64 bytes; for example, a 16,000-byte cut
    // reserves 17,064. Writing past the reserve only reallocates.
    body.reserve(head.size() + inputHead.size() + cut.size.total() * 17 / 16 + 64 + imageBytes + responseMembers->size()
        + tail.size());
    body += head;
    body += inputHead;
    const InputSpans spans = writeInput(body, request.envelope, cut, request.image);
    body += *responseMembers;
    body += tail;

    // The estimate reads the count payload without the image: its text alone as the input.
    const QByteArrayView written(body);
    // The probe skips the call head and tail and measures the count payload only: its input head,
    // its input value and its members.
    Utf8Size probe = bytesOf(inputHead);
    qint64 imageReserve = 0;
    if (request.image) {
        imageReserve = ScreenImage::tokenReserve;
        probe += Utf8Size {2, 0}; // the quotes of a text input
        // With an image, only the escaped text is measured; the metadata, the JSON around the
        // parts and the data URL are left out, and the image is covered by its reserve.
        probe += bytesOf(written.sliced(spans.textBegin, spans.textEnd - spans.textBegin));
    } else {
        probe += bytesOf(written.sliced(spans.begin, spans.end - spans.begin));
    }
    probe += bytesOf(*countMembers);
    selection.localEstimate = ContextTokens::estimate(probe) + imageReserve;
    // The allowance is taken from total bytes. For example, a 100,000-byte probe gives 100,000 +
    // 10,000 + 2,048 = 112,048, plus any image reserve.
    selection.byteAllowance = ContextTokens::allowance(probe.total()) + imageReserve;

    const qsizetype payloadBegin = head.size();
    if (options.traced) {
        // The traced slice is the response payload without head or tail, and payloadBegin shifts
        // the spans into it.
        selection.trace = traceText(written.sliced(payloadBegin, body.size() - payloadBegin - tail.size()), spans,
            payloadBegin, request.image.has_value(), options.secret);
    }

    // An exact count is asked for if any of three holds: an earlier cut did not fit, the
    // calibrated estimate reaches the threshold, or the allowance passes the workload's hard
    // limit.
    selection.counted = options.reduced
        || options.calibration * static_cast<double>(selection.localEstimate)
            >= static_cast<double>(RequestBudget::exactCountThreshold)
        || selection.byteAllowance > hardLimit(request.workload);
    if (selection.counted) {
        const QByteArray countHead = RequestBudget::callHead(true);
        QByteArray &count = selection.countBody;
        count.reserve(
            countHead.size() + inputHead.size() + (spans.end - spans.begin) + countMembers->size() + tail.size());
        count += countHead;
        count += inputHead;
        // The count call copies the response body's input bytes, so the context is escaped only
        // once.
        count += written.sliced(spans.begin, spans.end - spans.begin);
        count += *countMembers;
        const qsizetype countPayloadBegin = countHead.size();
        const QByteArrayView countPayload
            = QByteArrayView(count).sliced(countPayloadBegin, count.size() - countPayloadBegin);
        // The digest covers the payload alone, before the tail is appended, so neither the head
        // nor the tail enters the cache key.
        selection.countDigest = sha256Hex(countPayload);
        if (options.traced) {
            // The count payload's input starts where the response payload's does.
            selection.countTrace = traceText(
                countPayload, spans, spans.begin - inputHead.size(), request.image.has_value(), options.secret);
        }
        count += tail;
    }
    return selection;
}

QFuture<BudgetedSelection::Attempt> BudgetedSelection::attempt(
    BudgetedRequest request, Targets targets, qsizetype index, QString effort, Options options)
{
    return QtConcurrent::run(PromptWorkers::pool(),
        [request = std::move(request), targets, index, effort = std::move(effort),
            options = std::move(options)]() mutable {
            // The first try replaces any targets passed in with fresh ones; later tries use the
            // targets they receive, and the index must be below selectionCount.
            if (index == 0)
                targets = BudgetedSelection::targets(request);
            return Attempt {targets, make(request, targets[index], effort, options)};
        });
}

} // namespace brivane
