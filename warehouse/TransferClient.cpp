// The web data service's messages read and written as order-strict XML, and the four HTTPS calls.
#include "warehouse/TransferClient.h"

#include "platform/Crypto.h"
#include "platform/Strings.h"
#include "warehouse/ControlFileKeys.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>
#include <mutex>

// Post logs the user-facing message of each failed call under this category at info level.
Q_LOGGING_CATEGORY(lcWebTransfer, "vek.warehouse.transfer")

namespace {

// Message texts looked up by id through WebString; the %s markers are filled by
// platform::FormatMessage with the detail a caller passes.
constexpr platform::StringEntry kStrings[] = {
    { IDS_WEB_NOT_FOUND, "Web service not found.\n\n%s" },
    { IDS_WEB_STATUS, "Unable to download survey: %s" },
    { IDS_WEB_FORMAT, "Unexpected format received from server: %s" },
    { IDS_WEB_VERSION_ERROR, "Unable to process download due to error in version information." },
    { IDS_WEB_INTERVIEW_ERROR, "Unable to process download due to error in interview information." },
    { IDS_WEB_IO_ERROR, "Unable to complete download due to i/o error." },
    { IDS_WEB_SELECT_SURVEY, "Please select a survey from the list." },
    { IDS_WEB_COMMUNICATION, "A communication error has occurred.\n\n%s" },
    { IDS_WEB_NONE_SINCE, "No interviews for survey %s were conducted after %s" },
    { IDS_WEB_BAD_URL, "URL is invalid." },
    { IDS_WEB_NO_SURVEY, "Requested survey was not found." },
    { IDS_WEB_CANCELLED, "Transfer was cancelled." },
    { IDS_WEB_TOO_LARGE, "Response from server exceeds local buffer size.  Try again." },
    { IDS_WEB_REQUIRED, "This field is required.  It may not be left blank." },
};

// Far more than any message holds; a deeper or larger document is refused before it costs memory.
constexpr int kMaxDepth = 12;
// Counted over the whole document, root included, while kMaxDepth bounds how many elements can be
// open at once.
constexpr qsizetype kMaxElements = 20'000'000;

// One element: its local name, its text and its child elements in order.
struct Node
{
    // The element's local name; Parse has already checked its namespace.
    QString name;
    // All character data directly inside the element, joined, including any whitespace between
    // child elements, which is why the numeric and truth readers trim it.
    QString text;
    std::vector<Node> children;
};

// Builds the element tree of one message whose single top element must be named root, keeping
// pointers to the open elements on the stack. Each pointer stays valid because a new child is
// appended only to the innermost open element, so a reallocation moves only siblings already
// closed. Returns false with error set at the first problem, leaving out partly filled.
bool Parse(const QByteArray& xml, const QString& root, Node& out, QString& error)
{
    QXmlStreamReader reader(xml);
    std::vector<Node*> stack;
    qsizetype nElements = 0;
    bool bRoot = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Every element, root included, must carry the service namespace; this is checked
            // before the size limits.
            if (reader.namespaceUri() != QLatin1String(kWebNamespace)) {
                error = QStringLiteral("element %1 is not in the service's namespace").arg(reader.name());
                return false;
            }
            // The test comes before the push, so at most twelve elements, root included, are open
            // at once; the count is raised first, so the 20,000,001st element fails.
            if (++nElements > kMaxElements || static_cast<int>(stack.size()) >= kMaxDepth) {
                error = QStringLiteral("the message is too large or too deep");
                return false;
            }
            if (stack.empty()) {
                // A second top-level element would find the stack empty again; bRoot turns it away
                // with the same message.
                if (bRoot || reader.name() != root) {
                    error = QStringLiteral("%1 expected, %2 found").arg(root, reader.name());
                    return false;
                }
                bRoot = true;
                out = Node { reader.name().toString(), {}, {} };
                stack.push_back(&out);
            } else {
                Node* pParent = stack.back();
                pParent->children.push_back(Node { reader.name().toString(), {}, {} });
                stack.push_back(&pParent->children.back());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The reader reports an end tag only for an open start tag it reported, so the stack
            // always has an entry to pop here.
            stack.pop_back();
        } else if (token == QXmlStreamReader::Characters && !stack.empty()) {
            // Text outside the root is ignored; text that arrives as several tokens, such as
            // around a CDATA section, is joined.
            stack.back()->text += reader.text();
        } else if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            // Rejected outright rather than skipped, so no entity declared in the document can
            // expand into the tree.
            error = QStringLiteral("document type declarations are not accepted");
            return false;
        }
    }
    // A truncated or malformed message ends the loop with an error set, caught here.
    if (reader.hasError()) {
        error = reader.errorString();
        return false;
    }
    // Reached when the input held no element at all, for example an empty body.
    if (!bRoot) {
        error = QStringLiteral("%1 expected, nothing found").arg(root);
        return false;
    }
    return true;
}

// Walks an element's children in their required order.
class Seq
{
public:
    // Takes children strictly left to right through m_i; after the first failure every read
    // returns a default value and only the first message is kept in the shared error string.
    Seq(const Node& node, QString& error)
        : m_node(node)
        , m_error(error)
    {
    }

    // A name other than the next child's is a failure unless bOptional, in which case nothing is
    // consumed and the same child is offered to the next Take.
    const Node* Take(const char* name, bool bOptional = false)
    {
        if (!m_ok)
            return nullptr;
        if (m_i < m_node.children.size() && m_node.children[m_i].name == QLatin1String(name))
            return &m_node.children[m_i++];
        if (!bOptional)
            Fail(QStringLiteral("%1 expected in %2").arg(QLatin1String(name), m_node.name));
        return nullptr;
    }
    QString Text(const char* name, bool bOptional = false)
    {
        const Node* p = Take(name, bOptional);
        return p ? p->text : QString();
    }
    // Parses the trimmed text as a 64-bit value and range-checks it against T: for WORD, "65535"
    // reads but "70000" fails, and the message quotes at most 40 characters of the text.
    template <typename T> T Number(const char* name)
    {
        const Node* p = Take(name);
        if (!p)
            return T {};
        bool ok = false;
        const QString t = p->text.trimmed();
        if constexpr (std::is_signed_v<T>) {
            const qlonglong v = t.toLongLong(&ok);
            ok = ok && v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
            if (ok)
                return static_cast<T>(v);
        } else {
            const qulonglong v = t.toULongLong(&ok);
            // The explicit minus check makes "-1" fail for an unsigned T whatever the 64-bit
            // conversion would make of it.
            ok = ok && !t.startsWith(u'-') && v <= std::numeric_limits<T>::max();
            if (ok)
                return static_cast<T>(v);
        }
        Fail(QStringLiteral("%1 is not a number of its kind: \"%2\"").arg(QLatin1String(name), t.left(40)));
        return T {};
    }
    // Only "true", "1", "false" and "0" are accepted; any other text fails and yields false.
    bool Bool(const char* name)
    {
        const Node* p = Take(name);
        if (!p)
            return false;
        const QString t = p->text.trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t != QLatin1String("false") && t != QLatin1String("0"))
            Fail(QStringLiteral("%1 is not a truth value").arg(QLatin1String(name)));
        return false;
    }
    // The items of a list element (each named `item`); an absent optional list is empty.
    template <typename F> void List(const char* name, const char* item, bool bOptional, F each)
    {
        // An absent optional list returns with nothing done; a present list may hold only item
        // children, and iteration stops at the first failure.
        const Node* p = Take(name, bOptional);
        if (!p)
            return;
        for (const Node& child : p->children) {
            if (!m_ok)
                return;
            if (child.name != QLatin1String(item)) {
                Fail(QStringLiteral("%1 expected in %2").arg(QLatin1String(item), QLatin1String(name)));
                return;
            }
            each(child);
        }
    }
    template <typename T> std::vector<T> Numbers(const char* name, const char* item, bool bOptional)
    {
        std::vector<T> out;
        List(name, item, bOptional, [&](const Node& n) {
            // Wraps one item in a temporary parent so Number can take it by name with the same
            // parsing and message; a failure inside marks this Seq failed.
            Node wrap { QStringLiteral("list"), {}, { n } };
            Seq one(wrap, m_error);
            out.push_back(one.Number<T>(item));
            if (!one.Ok())
                m_ok = false;
        });
        return out;
    }
    // True when every child was taken and nothing failed.
    bool End()
    {
        // Children left after the last Take make the element fail, naming the first one not taken.
        if (m_ok && m_i != m_node.children.size())
            Fail(QStringLiteral("unexpected %1 in %2").arg(m_node.children[m_i].name, m_node.name));
        return m_ok;
    }
    bool Ok() const { return m_ok; }
    void Fail(const QString& why)
    {
        if (m_ok)
            m_error = why;
        m_ok = false;
    }
    // Nested readers are given this reference, so a failure at any depth writes into the same
    // string the top-level caller passed in.
    QString& Error() { return m_error; }

private:
    const Node& m_node;
    QString& m_error;
    std::size_t m_i = 0;
    bool m_ok = true;
};

// Children must come in schema order: infix, numTokens, then an optional token list whose entries
// each hold exactly tokType and tokText.
bool ReadExpression(const Node& node, WebExpression& e, QString& error)
{
    Seq s(node, error);
    e.infix = s.Text("infix");
    e.numTokens = s.Number<UINT>("numTokens");
    s.List("tokens", "token", true, [&](const Node& t) {
        Seq ts(t, s.Error());
        WebToken token;
        token.tokType = ts.Number<UINT>("tokType");
        token.tokText = ts.Text("tokText");
        // The inner reader has already written its message into the shared string; Fail only marks
        // this level failed and keeps that text.
        if (!ts.End())
            s.Fail(s.Error());
        e.tokens.push_back(token);
    });
    return s.End();
}

// The reads below follow the order the children must appear in the message; moving a line changes
// which messages are accepted.
bool ReadVariable(const Node& node, WebVariable& v, QString& error)
{
    Seq s(node, error);
    v.indexVar = s.Number<UINT>("indexVar");
    v.varName = s.Text("varName");
    v.questNum = s.Text("questNum");
    v.elemNum = s.Number<UINT>("elemNum");
    v.size = s.Number<UINT>("size");
    v.pos = s.Number<UINT>("pos");
    v.valueType = s.Number<WORD>("valueType");
    v.comboIndex = s.Number<int>("comboIndex");
    v.numParts = s.Number<UINT>("numParts");
    v.parts = s.Numbers<UINT>("parts", "part", true);
    v.respCard = s.Text("respCard");
    v.flags = s.Number<UINT>("flags");
    v.label = s.Text("label");
    v.decimals = s.Number<UINT>("decimals");
    v.minimum = s.Number<int>("minimum");
    v.maximum = s.Number<int>("maximum");
    v.numCodes = s.Number<UINT>("numCodes");
    v.format = s.Number<UINT>("format");
    v.indexZero = s.Number<int>("indexZero");
    v.indexMale = s.Number<int>("indexMale");
    v.indexDK = s.Number<int>("indexDK");
    v.indexRef = s.Number<int>("indexRef");
    v.indexNA = s.Number<int>("indexNA");
    // Value labels are optional; each entry must hold exactly codeValue then codeLabel.
    s.List("labels", "vlabel", true, [&](const Node& n) {
        Seq ls(n, s.Error());
        WebLabel label;
        label.codeValue = ls.Number<int>("codeValue");
        label.codeLabel = ls.Text("codeLabel");
        if (!ls.End())
            s.Fail(s.Error());
        v.labels.push_back(label);
    });
    v.createTime1 = s.Number<UINT>("CreateTime1");
    v.createTime2 = s.Number<UINT>("CreateTime2");
    v.text = s.Text("text");
    v.respType = s.Number<UINT>("respType");
    // Read in this order into v.specials, one name per slot starting from the first, so the order
    // of names must match the slots.
    static const char* const kSpecials[] = { "treatDK", "lowerDK", "upperDK", "treatRef", "lowerRef",
        "upperRef", "treatNA", "lowerNA", "upperNA" };
    for (std::size_t i = 0; i < v.specials.size(); ++i)
        v.specials[i] = s.Number<int>(kSpecials[i]);
    v.skipCode = s.Number<int>("skipCode");
    v.altSkip = s.Number<int>("altSkip");
    v.missMonth = s.Number<int>("missMonth");
    v.missDay = s.Number<int>("missDay");
    // Unlike tokens and labels, the expressions list must be present, though it may be empty.
    s.List("expressions", "expression", false, [&](const Node& n) {
        WebExpression e;
        if (!ReadExpression(n, e, s.Error()))
            s.Fail(s.Error());
        v.expressions.push_back(std::move(e));
    });
    return s.End();
}

bool ReadDictionary(const Node& node, WebDictionary& d, QString& error)
{
    Seq s(node, error);
    d.versionIndex = s.Number<UINT>("versionIndex");
    d.qxName = s.Text("qxName");
    // Taken without bOptional, so a missing specs fails the version; sp writes into the same error
    // string as s.
    if (const Node* p = s.Take("specs")) {
        Seq sp(*p, error);
        d.specs.specFileDateTime = sp.Number<UINT>("specFileDateTime");
        d.specs.specFileSize = sp.Number<UINT>("specFileSize");
        d.specs.specLangCode = sp.Number<WORD>("specLangCode");
        d.specs.specMode = sp.Number<WORD>("specMode");
        d.specs.specPlatform = sp.Number<WORD>("specPlatform");
        if (!sp.End())
            s.Fail(error);
    }
    d.indexSite = s.Number<UINT>("indexSite");
    d.indexSubject = s.Number<UINT>("indexSubject");
    d.indexGender = s.Number<UINT>("indexGender");
    d.numQual = s.Number<UINT>("numQual");
    d.qualvars = s.Numbers<UINT>("qualvars", "qual", true);
    d.indexStartDate = s.Number<UINT>("indexStartDate");
    d.indexStartTime = s.Number<UINT>("indexStartTime");
    d.indexEndDate = s.Number<UINT>("indexEndDate");
    d.indexEndTime = s.Number<UINT>("indexEndTime");
    d.studyConfig = s.Number<int>("studyConfig");
    d.indexInterviewer = s.Number<UINT>("indexInterviewer");
    d.subWithinSite = s.Bool("subWithinSite");
    d.multipleInts = s.Bool("multipleInts");
    static const char* const kTrans[] = { "transYears", "transMonths", "transDays", "transHours",
        "transMinutes", "transSeconds", "transWeeks" };
    for (std::size_t i = 0; i < d.trans.size(); ++i)
        d.trans[i] = s.Text(kTrans[i]);
    s.List("vars", "variable", false, [&](const Node& n) {
        WebVariable v;
        if (!ReadVariable(n, v, s.Error()))
            s.Fail(s.Error());
        d.vars.push_back(std::move(v));
    });
    return s.End();
}

// Only site, qualID and each response's comments may be absent; an absent one reads as an empty
// string.
bool ReadInterview(const Node& node, WebInterview& w, QString& error)
{
    Seq s(node, error);
    w.indexInt = s.Number<UINT>("indexInt");
    w.status = s.Number<WORD>("status");
    w.startTime = s.Number<UINT>("startTime");
    w.endTime = s.Number<UINT>("endTime");
    w.site = s.Text("site", true);
    w.subject = s.Text("subject");
    w.qualID = s.Text("qualID", true);
    w.shipDate = s.Number<WORD>("shipDate");
    s.List("responses", "response", false, [&](const Node& n) {
        Seq rs(n, s.Error());
        WebResponse r;
        r.indexResp = rs.Number<UINT>("indexResp");
        r.valFlags = rs.Number<WORD>("valFlags");
        r.valMin = rs.Number<std::int64_t>("valMin");
        r.valMax = rs.Number<std::int64_t>("valMax");
        r.valDiv = rs.Number<UINT>("valDiv");
        r.value = rs.Number<std::int64_t>("value");
        r.valDisp = rs.Text("valDisp");
        r.hits = rs.Number<WORD>("hits");
        r.comments = rs.Text("comments", true);
        if (!rs.End())
            s.Fail(s.Error());
        w.responses.push_back(std::move(r));
    });
    return s.End();
}

} // namespace

// Registers the table once, even under concurrent first calls, then looks the text up by id.
QString WebString(UINT nId)
{
    static std::once_flag once;
    std::call_once(once, [] { platform::Strings::RegisterShared(kStrings); });
    return platform::Strings::Get(QString(), nId);
}

namespace webxml {

// The request body every call posts: user and password as text elements under the service
// namespace, declared as default so no prefix is written. Post cleanses the returned bytes after
// use.
QByteArray WriteIdentity(const QString& user, const QString& password)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeDefaultNamespace(QString::fromLatin1(kWebNamespace));
    w.writeStartElement(QString::fromLatin1(kWebNamespace), QStringLiteral("Vekidentity"));
    w.writeTextElement(QString::fromLatin1(kWebNamespace), QStringLiteral("user"), user);
    w.writeTextElement(QString::fromLatin1(kWebNamespace), QStringLiteral("password"), password);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// The user element must come first but its value is discarded; each survey item contributes its
// text.
bool ReadList(const QByteArray& xml, QStringList& surveys, QString& error)
{
    Node root;
    if (!Parse(xml, QStringLiteral("Qmisibc"), root, error))
        return false;
    Seq s(root, error);
    s.Text("user");
    surveys.clear();
    s.List("surveys", "survey", false, [&](const Node& n) { surveys << n.text; });
    return s.End();
}

// The version element is required, and a failure inside ReadDictionary keeps that reader's
// message.
bool ReadSurvey(const QByteArray& xml, WebSurvey& survey, QString& error)
{
    Node root;
    if (!Parse(xml, QStringLiteral("Veksurvey"), root, error))
        return false;
    Seq s(root, error);
    survey.questName = s.Text("questName");
    if (const Node* p = s.Take("version")) {
        if (!ReadDictionary(*p, survey.version, error))
            s.Fail(error);
    }
    survey.numInterviews = s.Number<UINT>("numInterviews");
    return s.End();
}

// questName must come first but its value is not used.
bool ReadStartRow(const QByteArray& xml, UINT& startIndex, QString& error)
{
    Node root;
    if (!Parse(xml, QStringLiteral("Vekstartrow"), root, error))
        return false;
    Seq s(root, error);
    s.Text("questName");
    startIndex = s.Number<UINT>("startIndex");
    return s.End();
}

// interviews is cleared first, so after a failure it holds the entries read up to and including
// the faulty one.
bool ReadInterviews(const QByteArray& xml, std::vector<WebInterview>& interviews, QString& error)
{
    Node root;
    if (!Parse(xml, QStringLiteral("Vekinterviews"), root, error))
        return false;
    Seq s(root, error);
    s.Text("questName");
    interviews.clear();
    s.List("interviews", "interview", false, [&](const Node& n) {
        WebInterview w;
        if (!ReadInterview(n, w, s.Error()))
            s.Fail(s.Error());
        interviews.push_back(std::move(w));
    });
    return s.End();
}

} // namespace webxml

TransferClient::TransferClient()
{
    // Called only so the message table is registered at construction; the returned text is
    // discarded.
    WebString(IDS_WEB_BAD_URL);
}

TransferClient::~TransferClient()
{
    // The password that goes into every request body is wiped when the client is destroyed.
    WipeText(m_strDbPassword);
}

void TransferClient::SetCredentials(const QString& strUser, const QString& strPassword)
{
    // These go to the HTTP layer, apart from the identity that SetIdentity places inside each
    // body.
    m_http.SetCredentials(strUser, strPassword);
}

void TransferClient::SetIdentity(const QString& strUser, const QString& strPassword)
{
    m_strDbUser = strUser;
    // The previous password is wiped before it is replaced.
    WipeText(m_strDbPassword);
    m_strDbPassword = strPassword;
}

// Builds the address for call from m_strUrl with trailing slashes removed. For example, a base
// ending "svc/", survey "Q 1/a", Call::Interviews, nMin 1 and nMax 50 give
// "svc/interviews/Q%201%2Fa?min=1&max=50".
QString TransferClient::Target(
    Call call, const QString& strSurvey, std::uint64_t time, int nMin, int nMax) const
{
    // One path segment whatever the name holds: "/" is encoded, so a name cannot
    // climb out of its place in the service's address space (names that are dot
    // segments on their own are refused before a call).
    const QString survey = QString::fromLatin1(QUrl::toPercentEncoding(strSurvey));
    QString base = m_strUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    switch (call) {
    case Call::List:
        return base + QStringLiteral("/list/");
    case Call::Survey:
        return base + QStringLiteral("/survey/") + survey;
    case Call::Recent:
        // One pass over all arguments: the encoded name holds "%" signs that a
        // later arg() would take for its own placeholders.
        return QStringLiteral("%1/recent/%2?time=%3").arg(base, survey, QString::number(time));
    case Call::Interviews:
        return QStringLiteral("%1/interviews/%2?min=%3&max=%4")
            .arg(base, survey, QString::number(nMin), QString::number(nMax));
    }
    return {};
}

bool TransferClient::Post(Call call, const QString& strTarget, QByteArray& body)
{
    m_strError.clear();
    m_bTooLarge = false;
    m_bCancelled = false;
    // Each Get method sets m_bSurveyOk before calling, so a refused survey name ends here before
    // any request is made.
    if (!m_bSurveyOk) {
        m_strError = WebString(IDS_WEB_BAD_URL);
        return false;
    }
    // StrictMode makes QUrl mark a malformed address invalid instead of correcting it.
    const QUrl url(strTarget, QUrl::StrictMode);
    QByteArray request = webxml::WriteIdentity(m_strDbUser, m_strDbPassword);
    const platform::http::Reply reply = m_http.Post(url, request, "application/xml; charset=utf-8");
    // The body holds the password in clear, so its bytes are cleansed as soon as the reply is in,
    // whatever the outcome.
    platform::crypto::Cleanse(request);
    using platform::http::Error;
    auto communication = [&](const QString& inner) {
        m_strError = platform::FormatMessage(WebString(IDS_WEB_COMMUNICATION), { inner });
    };
    // Only Error::None fills body and returns true; every other case leaves a message in
    // m_strError and falls through to the log and false.
    switch (reply.error) {
    case Error::None:
        body = reply.body;
        return true;
    case Error::InvalidUrl:
        m_strError = WebString(IDS_WEB_BAD_URL);
        break;
    case Error::HostNotFound:
        m_strError = platform::FormatMessage(WebString(IDS_WEB_NOT_FOUND), { reply.message });
        break;
    case Error::Cancelled:
        m_bCancelled = true;
        m_strError = WebString(IDS_WEB_CANCELLED);
        break;
    case Error::TooLarge:
        // Only the two calls whose replies carry survey data set m_bTooLarge and get the size
        // message; the others show the layer's own text.
        if (call == Call::Survey || call == Call::Interviews) {
            m_bTooLarge = true;
            communication(WebString(IDS_WEB_TOO_LARGE));
        } else {
            communication(reply.message);
        }
        break;
    case Error::Status:
        // A 404 reads as service not found and a 400 on a survey call as an unknown survey; any
        // other status shows the reason phrase, or the layer's message when the reason is empty.
        if (reply.status == 404)
            m_strError = platform::FormatMessage(WebString(IDS_WEB_NOT_FOUND), { reply.message });
        else if (reply.status == 400 && call == Call::Survey)
            communication(WebString(IDS_WEB_NO_SURVEY));
        else
            m_strError = platform::FormatMessage(
                WebString(IDS_WEB_STATUS), { reply.reason.isEmpty() ? reply.message : reply.reason });
        break;
    case Error::Tls:
    case Error::Network:
    case Error::Timeout:
        // Only the first line of the layer's message goes into the communication text.
        communication(reply.message.section(u'\n', 0, 0));
        break;
    }
    qCInfo(lcWebTransfer) << "web service call failed:" << m_strError;
    return false;
}

// Always returns false, so callers can write "Read(...) || ParseFailed(why)" and report the
// parser's reason in one expression.
bool TransferClient::ParseFailed(const QString& strReason)
{
    m_strError = platform::FormatMessage(WebString(IDS_WEB_FORMAT), { strReason });
    return false;
}

// "." and ".." pass percent-encoding unchanged and would act as dot segments in the path, so they
// are refused along with the empty name.
bool TransferClient::IsSurveyName(const QString& strSurvey)
{
    return !strSurvey.isEmpty() && strSurvey != QLatin1String(".") && strSurvey != QLatin1String("..");
}

bool TransferClient::GetList(QStringList& surveys)
{
    // The list call takes no survey name, so Post always lets it through.
    m_bSurveyOk = true;
    QByteArray body;
    QString why;
    if (!Post(Call::List, Target(Call::List, {}), body))
        return false;
    // The reader fills why only when it fails.
    return webxml::ReadList(body, surveys, why) || ParseFailed(why);
}

bool TransferClient::GetDictionary(const QString& strSurvey, WebSurvey& survey)
{
    m_bSurveyOk = IsSurveyName(strSurvey);
    QByteArray body;
    QString why;
    if (!Post(Call::Survey, Target(Call::Survey, strSurvey), body))
        return false;
    return webxml::ReadSurvey(body, survey, why) || ParseFailed(why);
}

// msSince1970 goes unchanged into the time query parameter of the recent call.
bool TransferClient::GetFirstAfterTime(const QString& strSurvey, std::uint64_t msSince1970, UINT& startIndex)
{
    m_bSurveyOk = IsSurveyName(strSurvey);
    QByteArray body;
    QString why;
    if (!Post(Call::Recent, Target(Call::Recent, strSurvey, msSince1970), body))
        return false;
    return webxml::ReadStartRow(body, startIndex, why) || ParseFailed(why);
}

// nMin and nMax go as given into the min and max query parameters; the time argument is unused for
// this call.
bool TransferClient::GetInterviews(
    const QString& strSurvey, int nMin, int nMax, std::vector<WebInterview>& interviews)
{
    m_bSurveyOk = IsSurveyName(strSurvey);
    QByteArray body;
    QString why;
    if (!Post(Call::Interviews, Target(Call::Interviews, strSurvey, 0, nMin, nMax), body))
        return false;
    return webxml::ReadInterviews(body, interviews, why) || ParseFailed(why);
}
