// A local HTTPS server for tests: its own certificate authority made with openssl, Python's http.server with
// ssl, canned replies from a folder and a log of what each request carried.
#pragma once

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vektest {

// A certificate authority and a server certificate for 127.0.0.1 and localhost it signed.
struct TestPki
{
    QString caCert;
    QString serverCert;
    QString serverKey;
};

inline TestPki MakeTestPki(const QString& folder, const QString& name)
{
    const QString openssl = QStringLiteral("openssl");
    const QDir dir(folder);
    TestPki pki { dir.filePath(name + QStringLiteral("-ca.pem")),
        dir.filePath(name + QStringLiteral("-server.pem")),
        dir.filePath(name + QStringLiteral("-server.key")) };
    const QString caKey = dir.filePath(name + QStringLiteral("-ca.key"));
    const QString csr = dir.filePath(name + QStringLiteral("-server.csr"));
    const QString ext = dir.filePath(name + QStringLiteral("-ext.cnf"));
    RunTool(openssl,
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), caKey,
            QStringLiteral("-out"), pki.caCert, QStringLiteral("-days"), QStringLiteral("2"),
            QStringLiteral("-subj"), QStringLiteral("/CN=Vekora test CA ") + name });
    RunTool(openssl,
        { QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), pki.serverKey, QStringLiteral("-out"), csr,
            QStringLiteral("-subj"), QStringLiteral("/CN=localhost") });
    WriteFile(ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    RunTool(openssl,
        { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
            pki.caCert, QStringLiteral("-CAkey"), caKey, QStringLiteral("-CAcreateserial"),
            QStringLiteral("-out"), pki.serverCert, QStringLiteral("-days"), QStringLiteral("2"),
            QStringLiteral("-extfile"), ext });
    return pki;
}

// Serves POST requests from a folder: the reply to a request target (path and query)
// is the file named by its percent-encoded form; "<file>.status" holds another status.
// A missing file gives 404; a request without the expected Basic credentials 401.
// A reply may go without a declared length, ended by closing the connection.
// Each request is logged (target, Authorization header, body) to "requests.log".
class HttpsTestServer
{
public:
    HttpsTestServer(const TestPki& pki, const QByteArray& expectedAuthorization)
    {
        const QString script = m_dir.filePath(QStringLiteral("server.py"));
        WriteFile(script, kScript);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({ script, m_dir.path(), pki.serverCert, pki.serverKey,
            QString::fromLatin1(expectedAuthorization) });
        m_process.start();
        if (!m_process.waitForStarted(30000) || !m_process.waitForReadyRead(30000)) {
            ADD_FAILURE() << "test server did not start: " << m_process.readAllStandardError().toStdString();
            return;
        }
        m_port = m_process.readLine().trimmed().toInt();
        EXPECT_GT(m_port, 0);
    }
    ~HttpsTestServer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    QString Base(const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("https://%1:%2").arg(host).arg(m_port);
    }
    // The reply (and status) for a request target such as "/svc/list/".
    void SetReply(const QString& target, const QByteArray& body, int status = 200, bool bDeclareLength = true)
    {
        const QString name = QString::fromLatin1(QUrl::toPercentEncoding(target, "", ""));
        // Python's quote(safe='') encodes the same characters as Qt with no exceptions.
        WriteFile(m_dir.filePath(name), body);
        if (status != 200)
            WriteFile(m_dir.filePath(name + QStringLiteral(".status")), QByteArray::number(status));
        // Without a declared length the body ends when the server closes the connection.
        if (!bDeclareLength)
            WriteFile(m_dir.filePath(name + QStringLiteral(".nolength")), "");
    }
    struct Request
    {
        QString target;
        QByteArray authorization;
        QByteArray body;
    };
    QList<Request> Requests() const
    {
        QList<Request> out;
        const QByteArray log = ReadFile(m_dir.filePath(QStringLiteral("requests.log")));
        for (const QByteArray& line : log.split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            out.append({ o.value(QStringLiteral("path")).toString(),
                o.value(QStringLiteral("auth")).toString().toLatin1(),
                o.value(QStringLiteral("body")).toString().toUtf8() });
        }
        return out;
    }

private:
    static constexpr char kScript[] = R"PY(
import http.server, json, os, ssl, sys, urllib.parse
root, cert, key, auth = sys.argv[1:5]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path, "auth": self.headers.get("Authorization", ""),
                                  "body": body.decode("utf-8", "replace")}) + "\n")
        status, data = 200, b""
        if self.headers.get("Authorization", "") != auth:
            status, data = 401, b"unauthorized"
        else:
            name = os.path.join(root, urllib.parse.quote(self.path, safe=""))
            if not os.path.exists(name):
                status, data = 404, b"not found"
            else:
                with open(name, "rb") as f:
                    data = f.read()
                if os.path.exists(name + ".status"):
                    with open(name + ".status") as f:
                        status = int(f.read())
        self.send_response(status)
        self.send_header("Content-Type", "application/xml; charset=utf-8")
        if not os.path.exists(os.path.join(root, urllib.parse.quote(self.path, safe="")) + ".nolength"):
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace vektest
