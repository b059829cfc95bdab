// HTTPS requests over Qt Network: Basic authentication, a cap on the reply size and certificate checks always
// on.
#pragma once

#include "platform/Crypto.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <atomic>

namespace platform::http {

// Why a request did not give a reply body.
enum class Error {
    None,
    InvalidUrl, // not an https address with a host
    HostNotFound,
    Tls, // the server's certificate did not verify, or the handshake failed
    TooLarge, // the reply grew past the cap; the transfer was aborted
    Status, // a reply other than 200 (status and reason are set)
    Network, // any other transport failure
    Timeout,
    Cancelled,
};

struct Reply
{
    Error error = Error::None;
    int status = 0;
    QString reason; // the status line's text
    QByteArray body;
    QString message; // what went wrong, for the user; never holds a credential
};

// One client per thread that uses it: each request runs its own event loop on the
// calling thread until the reply ends, so a worker thread can call it directly.
//
// The server's certificate is always verified against the system's trusted
// authorities plus those added here; a private or test server is trusted by adding
// its authority, never by switching the check off.
class Client
{
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Extra trusted authorities (PEM text, one or more certificates); false when none read.
    bool AddCaCertificatesPem(const QByteArray& pem);
    bool AddCaCertificatesFile(const QString& path);
    void AddCaCertificates(const QList<QSslCertificate>& certs) { m_caCerts += certs; }

    // Sent with every request as HTTP Basic credentials. The password is kept in a
    // buffer that is wiped when it is replaced or the client goes.
    void SetCredentials(const QString& user, const QString& password);
    // Largest reply body accepted, in bytes.
    void SetMaxBytes(qint64 maxBytes) { m_maxBytes = maxBytes; }
    qint64 MaxBytes() const { return m_maxBytes; }
    void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
    // Checked while a request runs; when it turns true the request is aborted.
    void SetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }

    // POSTs body to url and waits for the whole reply.
    Reply Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType);

private:
    QList<QSslCertificate> m_caCerts;
    QByteArray m_user;
    crypto::SecretBytes m_password;
    qint64 m_maxBytes = 4 * 1024 * 1024;
    int m_timeoutMs = 120000;
    const std::atomic<bool>* m_pCancel = nullptr;
};

// The status a HEAD request to an http or https address gets, or 0 when none
// came: another scheme, no host, user information in the address, a transport
// or certificate failure, or no answer within timeoutMs. No credentials are
// sent and no redirect is followed; certificates are verified as for Client.
int HeadStatus(const QUrl& url, int timeoutMs);

} // namespace platform::http
