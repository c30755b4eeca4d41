#include "core/network/SafeUrl.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(SafeUrl, OnlyPlainHttpsLinksOpen)
{
    struct Case {
        const char *text;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/a?b=c#d", true},
        {"https://example.org", true},
        {"HTTPS://example.org", false},
        {"Https://example.org", false},
        {"http://example.org", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://user@example.org", false},
        {"https://user:secret@example.org", false},
        {"https://:secret@example.org", false},
        {"//example.org/path", false},
        {"/relative/path", false},
        {"", false},
        {" https://example.org", false},
        {"https://exa mple.org", false},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = safeUrl(QString::fromUtf8(c.text));
        EXPECT_EQ(url.has_value(), c.opens) << c.text;
        if (url) {
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.text));
        }
    }
}
