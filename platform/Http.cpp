// The HTTPS client: one POST at a time on the calling thread's own event loop.
#include "platform/Http.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

// Logging category used only for failed Post requests; the address is logged with its user
// information removed and the credentials never enter the message.
Q_LOGGING_CATEGORY(lcHttp, "vek.platform.http")

namespace platform::http {

Client::Client() = default;
Client::~Client() = default;

// Appends whatever certificates the PEM text parses to; text with no certificate adds nothing and
// returns false. A bundle of two certificates adds both and returns true.
bool Client::AddCaCertificatesPem(const QByteArray& pem)
{
    const QList<QSslCertificate> certs = QSslCertificate::fromData(pem, QSsl::Pem);
    m_caCerts += certs;
    return !certs.isEmpty();
}

// False both when the file cannot be opened and when it holds no PEM certificate; the && keeps an
// unopened file from being read.
bool Client::AddCaCertificatesFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && AddCaCertificatesPem(f.readAll());
}

// The user name is kept as UTF-8 bytes, and the password goes into m_password through a temporary
// UTF-8 buffer that is then handed to crypto::Cleanse. An empty user and empty password together
// mean Post sends no Authorization header.
void Client::SetCredentials(const QString& user, const QString& password)
{
    m_user = user.toUtf8();
    QByteArray bytes = password.toUtf8();
    m_password = crypto::SecretBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    crypto::Cleanse(bytes);
}

// Refuses a bad address or an already set cancel flag before any connection. Otherwise it runs a
// local event loop until the reply finishes or is aborted, then maps the abort flags and the
// reply's error to exactly one Error. The body is cleared on every failure.
Reply Client::Post(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    Reply out;
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        out.error = Error::InvalidUrl;
        out.message = QStringLiteral("The address %1 is not an https address.").arg(url.toDisplayString());
        return out;
    }

    if (m_pCancel && m_pCancel->load()) {
        out.error = Error::Cancelled;
        out.message = QStringLiteral("The request was cancelled.");
        return out;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // With manual redirects, a 3xx answer is not followed; it finishes with that status and is
    // reported as Error::Status, for example "301 Moved Permanently".
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Sends "user:password" in base64; for user a and password b the header is "Basic YTpi". The
    // password bytes come straight from m_password without becoming a QString.
    if (!m_user.isEmpty() || !m_password.empty()) {
        QByteArray pair = m_user + ':';
        pair.append(
            reinterpret_cast<const char*>(m_password.data()), static_cast<qsizetype>(m_password.size()));
        QByteArray header = "Basic " + pair.toBase64();
        request.setRawHeader("Authorization", header);
        crypto::Cleanse(pair);
        crypto::Cleanse(header);
    }
    // Starts from the default configuration so the system authorities stay trusted; added
    // authorities extend that set and never replace it.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_caCerts.isEmpty())
        tls.addCaCertificates(m_caCerts);
    request.setSslConfiguration(tls);

    QNetworkAccessManager manager;
    // Replies are not auto-deleted, so the reply stays readable after finished until it is deleted
    // explicitly below, once its status and error have been copied.
    manager.setAutoDeleteReplies(false);
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    bool bTooLarge = false;
    bool bCancelled = false;
    bool bTimedOut = false;
    QList<QSslError> sslErrors;

    // Appends everything buffered, but refuses rather than truncates: with the default cap of
    // 4,194,304 bytes, 4,000,000 held plus a 200,000-byte chunk gives 4,200,000, so the reply is
    // aborted. A body of exactly the cap is accepted because the test is strict.
    auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (out.body.size() + chunk.size() > m_maxBytes) {
            bTooLarge = true;
            reply->abort();
            return;
        }
        out.body += chunk;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A declared length past the cap needs no download to be refused.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes) {
            bTooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(
        reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) { sslErrors = errors; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Cancel and timeout are both checked on this 50 ms tick, so either can act up to 50 ms late.
    // The timeout counts from the start of the whole request, download included, not from the last
    // byte received.
    QTimer poll;
    poll.setInterval(50);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_pCancel && m_pCancel->load()) {
            bCancelled = true;
            reply->abort();
        } else if (clock.elapsed() > m_timeoutMs) {
            bTimedOut = true;
            reply->abort();
        }
    });
    poll.start();
    // The loop is entered only while the reply still runs, since nothing but finished ends it.
    if (!reply->isFinished())
        loop.exec();
    poll.stop();
    // Collects bytes still buffered at finish that no readyRead took; skipped after a size abort
    // so the refused data is not appended.
    if (!bTooLarge && reply->error() == QNetworkReply::NoError)
        take();

    // The status stays 0 when no HTTP answer came, such as on a connection failure or an abort
    // before the headers.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.reason
        = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QNetworkReply::NetworkError netError = reply->error();
    const QString netMessage = reply->errorString();
    delete reply;

    // The order matters: abort() leaves the reply with OperationCanceledError, so the own flags
    // are tested first or every abort would be reported as Network. The status test sits before
    // the generic network test so that, for example, a 404 reads "404 Not Found" as Error::Status.
    // The last branch catches an answer without a transport error that is still not 200, such as
    // 204.
    if (bTooLarge) {
        out.error = Error::TooLarge;
        out.body.clear();
        out.message = QStringLiteral("The reply exceeds the size quota of %1 bytes.").arg(m_maxBytes);
    } else if (bCancelled) {
        out.error = Error::Cancelled;
        out.message = QStringLiteral("The request was cancelled.");
    } else if (bTimedOut) {
        out.error = Error::Timeout;
        out.message = QStringLiteral("The server did not answer in time.");
    } else if (!sslErrors.isEmpty() || netError == QNetworkReply::SslHandshakeFailedError) {
        out.error = Error::Tls;
        QStringList texts;
        for (const QSslError& e : sslErrors)
            texts << e.errorString();
        out.message = QStringLiteral("The server's certificate is not trusted: %1")
                          .arg(texts.isEmpty() ? netMessage : texts.join(QStringLiteral("; ")));
    } else if (netError == QNetworkReply::HostNotFoundError) {
        out.error = Error::HostNotFound;
        out.message = netMessage;
    } else if (out.status != 0 && out.status != 200) {
        out.error = Error::Status;
        out.message = QStringLiteral("%1 %2").arg(out.status).arg(out.reason);
    } else if (netError != QNetworkReply::NoError) {
        out.error = Error::Network;
        out.message = netMessage;
    } else if (out.status != 200) {
        out.error = Error::Status;
        out.message = QStringLiteral("%1 %2").arg(out.status).arg(out.reason);
    }
    if (out.error != Error::None) {
        out.body.clear();
        qCDebug(lcHttp) << "request failed:" << url.toDisplayString(QUrl::RemoveUserInfo) << out.message;
    }
    return out;
}

// Unlike Post it also accepts http and rejects user information in the address. It adds no extra
// authorities and sends no credentials. A single-shot timer aborts the request after timeoutMs,
// and the timer is stopped before the reply is deleted so no abort can reach a freed reply.
int HeadStatus(const QUrl& url, int timeoutMs)
{
    const QString strScheme = url.scheme().toLower();
    if (!url.isValid() || (strScheme != QLatin1String("http") && strScheme != QLatin1String("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty())
        return 0;
    QNetworkRequest request(url);
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    QNetworkAccessManager manager;
    manager.setAutoDeleteReplies(false);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [reply] { reply->abort(); });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    // A status is there only when the server answered, whatever it said.
    const int nStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return nStatus;
}

} // namespace platform::http
