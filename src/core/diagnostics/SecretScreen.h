#pragma once

#include <QStringView>

namespace brivane {

// One pass over a text that rules out masking before the masking's own searches run: in
// most long request bodies no masking rule can match, and they are then kept as they are.
//
// Every rule needs one of a few ASCII words in the text it searches: a shape's literal
// start ("bearer", "sk-", "eyJ", "data:image") or a secret's name inside a key ("token"
// not followed by "s", "secret", "password", "api_key", "api-key", "authorization").
// Decoding JSON strings, at any depth, only turns escapes into quotes, backslashes,
// slashes and control characters, so such a word in a decoded string stands as it is in
// the raw text too. A \uXXXX escape of something that could take part in a match, and the
// three units beyond ASCII that match ASCII letters when case is ignored, count as a
// possible match. The screen may pass text that masks to nothing (it is masked in full
// then), never the other way round.
class SecretScreen
{
public:
    // False only when no masking rule can match anywhere in the text, at any depth of
    // JSON held in its strings.
    [[nodiscard]] static bool mayMatch(QStringView text);
};

} // namespace brivane
