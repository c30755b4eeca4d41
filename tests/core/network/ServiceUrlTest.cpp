#include "core/network/ServiceUrl.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(ServiceUrl, AcceptsHttpsAndLoopbackHttpOnly)
{
    struct Case {
        const char *url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://service.brivane.app", true},
        {"https://service.brivane.app:8443/prefix", true},
        {"http://127.0.0.1:4000", true},
        {"http://127.1.2.3", true},
        {"http://[::1]:8080", true},
        {"http://localhost:9000", true},
        {"http://service.brivane.app", false},
        {"http://10.0.0.1", false},
        {"http://localhost.evil.example", false},
        {"ftp://127.0.0.1", false},
        {"HTTPS://service.brivane.app", true},
        {"https://", false},
        {"not a url", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServiceUrl::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(ServiceUrl, JoinsTheBaseAndThePath)
{
    const auto joined = ServiceUrl::endpoint(QStringLiteral("https://service.brivane.app/"), QStringLiteral("/api/reviews"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->toString(), QStringLiteral("https://service.brivane.app/api/reviews"));

    const auto refused = ServiceUrl::endpoint(QStringLiteral("http://service.brivane.app"), QStringLiteral("/api/reviews"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), QStringLiteral("The service address must use HTTPS."));
}
