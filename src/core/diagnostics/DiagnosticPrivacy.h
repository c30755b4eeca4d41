#pragma once

#include <QJsonValue>
#include <QString>

namespace brivane {

// Removes credentials and inline image data from diagnostic material before it is stored
// or leaves the machine. Text-based and stateless: it recognises the shapes credentials
// take in headers, JSON bodies and query strings, whatever secret the program holds.
// Masking never breaks JSON: a JSON text is masked value by value and written again.
// Nor does it need valid UTF-16: a lone surrogate reads as U+FFFD, and a masked text
// carries U+FFFD in its place.
class DiagnosticPrivacy
{
public:
    // JSON text (an object or array) is masked value by value: every string as below, JSON
    // inside a string too, and a string under a key that names a secret (token, secret,
    // password, api_key or api-key, authorization, in any case) becomes "[REDACTED]";
    // numbers, truth values and keys stay. A text that masks to nothing is returned as it
    // was. Other text loses bearer tokens, "sk-" keys, JSON Web Tokens and base64 image data
    // URLs, and the value after a key that names a secret (`GITHUB_TOKEN=…`,
    // `password: …`, `\"api_key\":\"…`, an authorization's scheme and credentials); the key
    // and separator stay, and no match runs past an escaped quote.
    [[nodiscard]] static QString redact(const QString &text);
    // The same masking without the first pass that returns a text in which no rule can
    // match untouched (most long request bodies): redact() always gives the same result.
    [[nodiscard]] static QString redactWithoutScreening(const QString &text);

    // A JSON value of the same shape: texts redacted, strings under a key that names a
    // secret masked, and the value of a sensitive key (access_token, refresh_token,
    // api_key, authorization, image_url; compared in lower case, as a whole) replaced by
    // "[REDACTED]" whatever it is.
    [[nodiscard]] static QJsonValue sanitize(const QJsonValue &value);
};

} // namespace brivane
