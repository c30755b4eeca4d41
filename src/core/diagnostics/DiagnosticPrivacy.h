#pragma once

#include <QJsonValue>
#include <QString>

namespace brivane {

// Removes credentials and inline image data from diagnostic material before it is stored
// or leaves the machine. Text-based and stateless: it recognises the shapes credentials
// take in headers, JSON bodies and query strings, whatever secret the program holds.
// Every match becomes "[REDACTED]".
class DiagnosticPrivacy
{
public:
    // Applies the masking patterns one after the other, each to the previous result:
    // bearer tokens, "sk-" keys, JSON Web Tokens, base64 image data URLs, then credential
    // keys with their values (access_token, refresh_token, api_key, authorization).
    [[nodiscard]] static QString redact(const QString &text);

    // A JSON value of the same shape: texts redacted, and in objects the value of a
    // sensitive key (compared in lower case, as a whole) replaced by "[REDACTED]".
    [[nodiscard]] static QJsonValue sanitize(const QJsonValue &value);
};

} // namespace brivane
