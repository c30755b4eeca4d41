#include "core/network/HttpClient.h"
#include "core/network/QueryString.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(QueryString, EncodesEveryValueAsData)
{
    struct Case {
        QList<QueryItem> items;
        const char *expected;
    };
    const Case cases[] = {
        {{{QStringLiteral("select"), QStringLiteral("*")}, {QStringLiteral("user_id"), QStringLiteral("eq.abc")}},
         "select=%2A&user_id=eq.abc"},
        {{{QStringLiteral("target"), QStringLiteral("a&b=c#d+e f")}}, "target=a%26b%3Dc%23d%2Be%20f"},
        {{{QStringLiteral("q"), QStringLiteral("système/设计")}}, "q=syst%C3%A8me%2F%E8%AE%BE%E8%AE%A1"},
        {{{QStringLiteral("a b"), QStringLiteral("")}, {QStringLiteral("z"), QStringLiteral("1")}}, "a%20b=&z=1"},
        {{{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}}, "b=2&a=1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QueryString::encode(c.items), QString::fromLatin1(c.expected));
        const QUrl url = QueryString::withQuery(QUrl(QStringLiteral("https://host/p")), c.items);
        EXPECT_EQ(url.toEncoded(), QByteArray("https://host/p?") + c.expected) << "QUrl must keep the text as set";
    }
}

TEST(QueryString, NoItemsLeaveNoQuestionMark)
{
    QUrl url(QStringLiteral("https://host/p?old=1"));
    QueryString::apply(url, {});
    EXPECT_EQ(url.toString(), QStringLiteral("https://host/p"));
    EXPECT_EQ(QueryString::encode({}), QString());
}

TEST(QueryString, ReachesThePeerExactlyAsEncoded)
{
    test::FakeHttpServer server;
    const QList<QueryItem> items{{QStringLiteral("id"), QStringLiteral("x+y&admin=1")},
                                 {QStringLiteral("chunk"), QStringLiteral("3")}};
    HttpRequest request;
    request.url = QueryString::withQuery(server.url(QStringLiteral("/api/preparation")), items);
    const auto reply = test::runTask(HttpClient::send(request, CancelToken()));
    ASSERT_TRUE(reply && reply->has_value());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).path, QStringLiteral("/api/preparation"));
    EXPECT_EQ(server.requests().at(0).rawQuery, QByteArray("id=x%2By%26admin%3D1&chunk=3"));

    HttpRequest plain;
    plain.url = QueryString::withQuery(server.url(QStringLiteral("/api/reviews")), {});
    ASSERT_TRUE(test::runTask(HttpClient::send(plain, CancelToken())));
    EXPECT_FALSE(server.requests().at(1).hasQuery);
}
