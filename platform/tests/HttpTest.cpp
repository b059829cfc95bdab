// Tests of the HTTPS client against a local server with its own certificate authority: trust only through a
// configured authority, Basic credentials, the reply-size cap and the failures each gives.
#include "platform/Http.h"

#include "testsupport/HttpsTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::http::Client;
using platform::http::Error;
using platform::http::Reply;

namespace {

// The exact Authorization header every test server demands; it matches the credentials Trust sets,
// so a client with any other password gets 401 instead.
const QByteArray kAuth = "Basic " + QByteArray("svc:s3cret!").toBase64();

class HttpTest : public ::testing::Test
{
protected:
    // Builds two authorities once for the whole suite in one temporary directory: servers signed
    // by "good" are the ones clients trust, and servers signed by "other" serve as strangers. The
    // objects are heap-held because static members outlive each test.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_pki = new vektest::TestPki(vektest::MakeTestPki(s_dir->path(), QStringLiteral("good")));
        s_other = new vektest::TestPki(vektest::MakeTestPki(s_dir->path(), QStringLiteral("other")));
    }
    // Deletes in reverse order of creation, so the directory holding the certificate files goes
    // last.
    static void TearDownTestSuite()
    {
        delete s_other;
        delete s_pki;
        delete s_dir;
    }
    // Gives a client the good authority, the credentials that kAuth encodes and a generous
    // timeout. A test that needs different credentials calls SetCredentials after this, and the
    // later value is the one sent.
    static void Trust(Client& client, const vektest::TestPki& pki)
    {
        EXPECT_TRUE(client.AddCaCertificatesFile(pki.caCert));
        client.SetCredentials(QStringLiteral("svc"), QStringLiteral("s3cret!"));
        client.SetTimeoutMs(30000);
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline vektest::TestPki* s_pki = nullptr;
    static inline vektest::TestPki* s_other = nullptr;
};

TEST_F(HttpTest, PostsWithBasicCredentialsToAServerOfTheConfiguredAuthority)
{
    // Only "/svc/list/" has a reply set, so any other path would not give the 200 checked below.
    vektest::HttpsTestServer server(*s_pki, kAuth);
    server.SetReply(QStringLiteral("/svc/list/"), "<ok/>");
    Client client;
    Trust(client, *s_pki);
    const Reply reply
        = client.Post(QUrl(server.Base() + QStringLiteral("/svc/list/")), "<q/>", "application/xml");
    ASSERT_EQ(reply.error, Error::None) << reply.message.toStdString();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, QByteArray("<ok/>"));
    // The server's own record proves the header and body were really sent, not only that a reply
    // came back.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].authorization, kAuth);
    EXPECT_EQ(requests[0].body, QByteArray("<q/>"));
}

TEST_F(HttpTest, ServerOfAnUnknownAuthorityIsRefused)
{
    // The server presents a certificate from the other authority. Both an address and a name are
    // tried, so the refusal holds whichever form of host is used.
    vektest::HttpsTestServer server(*s_other, kAuth);
    server.SetReply(QStringLiteral("/x"), "<ok/>");
    for (const QString& host : { QStringLiteral("127.0.0.1"), QStringLiteral("localhost") }) {
        Client client;
        Trust(client, *s_pki);
        const Reply reply
            = client.Post(QUrl(server.Base(host) + QStringLiteral("/x")), "<q/>", "application/xml");
        EXPECT_EQ(reply.error, Error::Tls) << host.toStdString() << ": " << reply.message.toStdString();
        EXPECT_TRUE(reply.message.startsWith(QStringLiteral("The server's certificate is not trusted: ")));
        EXPECT_TRUE(reply.body.isEmpty());
    }
    // An empty request log shows the connection was dropped during the handshake, before any
    // credentials or body left the client.
    EXPECT_TRUE(server.Requests().isEmpty()) << "nothing was sent to the untrusted server";
}

TEST_F(HttpTest, WithoutTheAuthorityEvenALocalhostServerIsRefused)
{
    vektest::HttpsTestServer server(*s_pki, kAuth);
    server.SetReply(QStringLiteral("/x"), "<ok/>");
    // No authority is added at all, so this checks there is no exemption for localhost or
    // loopback.
    Client client;
    client.SetTimeoutMs(30000);
    const Reply reply = client.Post(
        QUrl(server.Base(QStringLiteral("localhost")) + QStringLiteral("/x")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::Tls) << reply.message.toStdString();
}

// Shows the cap is inclusive. A 4096-byte body fails with a cap of 4095 but arrives whole with a
// cap of 4096. The same client is reused, so a new cap applies to the next Post.
TEST_F(HttpTest, ReplyPastTheCapIsAbortedAndOneAtTheCapArrives)
{
    vektest::HttpsTestServer server(*s_pki, kAuth);
    server.SetReply(QStringLiteral("/big"), QByteArray(4096, 'x'));
    Client client;
    Trust(client, *s_pki);
    client.SetMaxBytes(4095);
    Reply reply = client.Post(QUrl(server.Base() + QStringLiteral("/big")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::TooLarge);
    EXPECT_TRUE(reply.message.contains(QStringLiteral("size quota")));
    EXPECT_TRUE(reply.body.isEmpty());

    client.SetMaxBytes(4096);
    reply = client.Post(QUrl(server.Base() + QStringLiteral("/big")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::None) << reply.message.toStdString();
    EXPECT_EQ(reply.body.size(), 4096);
}

TEST_F(HttpTest, ReplyWithoutADeclaredLengthIsCountedAsItArrives)
{
    vektest::HttpsTestServer server(*s_pki, kAuth);
    // The false argument makes the server send no declared length, so the client can only enforce
    // the cap by counting bytes as they stream in. 256 KiB passes 64 KiB and is aborted, while a
    // 256 KiB cap lets every byte through.
    server.SetReply(QStringLiteral("/stream"), QByteArray(256 * 1024, 'y'), 200, false);
    Client client;
    Trust(client, *s_pki);
    client.SetMaxBytes(64 * 1024);
    Reply reply = client.Post(QUrl(server.Base() + QStringLiteral("/stream")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::TooLarge) << reply.message.toStdString();
    EXPECT_TRUE(reply.body.isEmpty());

    client.SetMaxBytes(256 * 1024);
    reply = client.Post(QUrl(server.Base() + QStringLiteral("/stream")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::None) << reply.message.toStdString();
    EXPECT_EQ(reply.body, QByteArray(256 * 1024, 'y'));
}

TEST_F(HttpTest, StatusOtherThan200IsAnError)
{
    vektest::HttpsTestServer server(*s_pki, kAuth);
    server.SetReply(QStringLiteral("/bad"), "nope", 400);
    Client client;
    Trust(client, *s_pki);
    struct
    {
        QString target;
        int status;
    } rows[] = { { QStringLiteral("/bad"), 400 }, { QStringLiteral("/missing"), 404 } };
    for (const auto& row : rows) {
        const Reply reply = client.Post(QUrl(server.Base() + row.target), "<q/>", "application/xml");
        EXPECT_EQ(reply.error, Error::Status);
        EXPECT_EQ(reply.status, row.status);
        EXPECT_TRUE(reply.message.startsWith(QString::number(row.status))) << reply.message.toStdString();
    }
    // A second client with a bad password gets 401, and its message must not echo the password
    // back.
    Client wrong;
    Trust(wrong, *s_pki);
    wrong.SetCredentials(QStringLiteral("svc"), QStringLiteral("wrong!!"));
    server.SetReply(QStringLiteral("/ok"), "<ok/>");
    const Reply reply = wrong.Post(QUrl(server.Base() + QStringLiteral("/ok")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::Status);
    EXPECT_EQ(reply.status, 401);
    EXPECT_FALSE(reply.message.contains(QStringLiteral("wrong!!")));
}

TEST_F(HttpTest, OnlyHttpsAddressesWithAHostAreUsed)
{
    Client client;
    // None of these needs a server: plain http, another scheme, https with no host, and text that
    // is not a URL are all refused before any connection.
    for (const char* url : { "http://127.0.0.1:1/x", "ftp://host/x", "https:///x", "not a url" }) {
        const Reply reply = client.Post(QUrl(QString::fromLatin1(url)), "<q/>", "application/xml");
        EXPECT_EQ(reply.error, Error::InvalidUrl) << url;
    }
}

TEST_F(HttpTest, CancelFlagAbortsTheRequest)
{
    vektest::HttpsTestServer server(*s_pki, kAuth);
    server.SetReply(QStringLiteral("/x"), "<ok/>");
    // The flag is already set before Post, so the request ends as Cancelled even though the server
    // would answer.
    std::atomic<bool> cancel { true };
    Client client;
    Trust(client, *s_pki);
    client.SetCancelFlag(&cancel);
    const Reply reply = client.Post(QUrl(server.Base() + QStringLiteral("/x")), "<q/>", "application/xml");
    EXPECT_EQ(reply.error, Error::Cancelled);
}

} // namespace
