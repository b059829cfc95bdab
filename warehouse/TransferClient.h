// TransferClient, the web data service's client: the data-contract messages, their XML and the four calls.
#pragma once

#include "platform/Http.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The service's XML namespace; every element of every message is in it.
inline constexpr char kWebNamespace[] = "urn:brenlow-research:vek-web:1";

// Reply messages as they arrive (members in their serialisation order). Numbers
// are checked to be numbers of their width; their meaning is checked where they are
// converted (CTransferProcess).
struct WebSpecs
{
    UINT specFileDateTime = 0;
    UINT specFileSize = 0;
    WORD specLangCode = 0;
    WORD specMode = 0;
    WORD specPlatform = 0;
};

struct WebToken
{
    UINT tokType = 0;
    QString tokText;
};

struct WebExpression
{
    QString infix;
    UINT numTokens = 0;
    std::vector<WebToken> tokens;
};

struct WebLabel
{
    int codeValue = 0;
    QString codeLabel;
};

struct WebVariable
{
    UINT indexVar = 0;
    QString varName;
    QString questNum;
    UINT elemNum = 0;
    UINT size = 0;
    UINT pos = 0;
    WORD valueType = 0;
    int comboIndex = 0;
    UINT numParts = 0;
    std::vector<UINT> parts;
    QString respCard;
    UINT flags = 0;
    QString label;
    UINT decimals = 0;
    int minimum = 0;
    int maximum = 0;
    UINT numCodes = 0;
    UINT format = 0;
    int indexZero = -1;
    int indexMale = -1;
    int indexDK = -1;
    int indexRef = -1;
    int indexNA = -1;
    std::vector<WebLabel> labels;
    UINT createTime1 = 0;
    UINT createTime2 = 0;
    QString text;
    UINT respType = 0;
    // treatDK, lowerDK, upperDK, treatRef, lowerRef, upperRef, treatNA, lowerNA, upperNA
    std::array<int, 9> specials {};
    int skipCode = -1;
    int altSkip = -1;
    int missMonth = -1;
    int missDay = -1;
    std::vector<WebExpression> expressions;
};

struct WebDictionary
{
    UINT versionIndex = 0;
    QString qxName;
    WebSpecs specs;
    UINT indexSite = 0;
    UINT indexSubject = 0;
    UINT indexGender = 0;
    UINT numQual = 0;
    std::vector<UINT> qualvars;
    UINT indexStartDate = 0;
    UINT indexStartTime = 0;
    UINT indexEndDate = 0;
    UINT indexEndTime = 0;
    int studyConfig = 0;
    UINT indexInterviewer = 0;
    bool subWithinSite = false;
    bool multipleInts = false;
    // transYears, transMonths, transDays, transHours, transMinutes, transSeconds, transWeeks
    std::array<QString, 7> trans;
    std::vector<WebVariable> vars;
};

struct WebSurvey
{
    QString questName;
    WebDictionary version;
    UINT numInterviews = 0;
};

struct WebResponse
{
    UINT indexResp = 0;
    WORD valFlags = 0;
    std::int64_t valMin = 0;
    std::int64_t valMax = 0;
    UINT valDiv = 0;
    std::int64_t value = 0;
    QString valDisp;
    WORD hits = 0;
    QString comments;
};

struct WebInterview
{
    UINT indexInt = 0;
    WORD status = 0;
    UINT startTime = 0;
    UINT endTime = 0;
    QString site;
    QString subject;
    QString qualID;
    WORD shipDate = 0;
    std::vector<WebResponse> responses;
};

// The XML of the messages: strict about order, names, namespace and number widths.
namespace webxml {
QByteArray WriteIdentity(const QString& user, const QString& password);
// Each reader returns false with a reason in `error`.
bool ReadList(const QByteArray& xml, QStringList& surveys, QString& error);
bool ReadSurvey(const QByteArray& xml, WebSurvey& survey, QString& error);
bool ReadStartRow(const QByteArray& xml, UINT& startIndex, QString& error);
bool ReadInterviews(const QByteArray& xml, std::vector<WebInterview>& interviews, QString& error);
} // namespace webxml

// Messages of the web import.
inline constexpr UINT IDS_WEB_NOT_FOUND = 328;
inline constexpr UINT IDS_WEB_STATUS = 329;
inline constexpr UINT IDS_WEB_FORMAT = 330;
inline constexpr UINT IDS_WEB_VERSION_ERROR = 331;
inline constexpr UINT IDS_WEB_INTERVIEW_ERROR = 332;
inline constexpr UINT IDS_WEB_IO_ERROR = 333;
inline constexpr UINT IDS_WEB_SELECT_SURVEY = 334;
inline constexpr UINT IDS_WEB_COMMUNICATION = 335;
inline constexpr UINT IDS_WEB_NONE_SINCE = 336;
inline constexpr UINT IDS_WEB_BAD_URL = 345;
inline constexpr UINT IDS_WEB_NO_SURVEY = 347;
inline constexpr UINT IDS_WEB_CANCELLED = 348;
inline constexpr UINT IDS_WEB_TOO_LARGE = 349;
inline constexpr UINT IDS_WEB_REQUIRED = 23360;
QString WebString(UINT nId);

// The four calls. Every call POSTs the database identity to the service address
// plus its path over HTTPS with the service account's Basic credentials; a failure
// leaves its message (in the words the user sees) in GetErrorText.
class TransferClient
{
public:
    enum class Call { List, Survey, Recent, Interviews };

    TransferClient();
    ~TransferClient();

    void SetUrl(const QString& strUrl) { m_strUrl = strUrl; }
    void SetCredentials(const QString& strUser, const QString& strPassword);
    void SetIdentity(const QString& strUser, const QString& strPassword);
    bool AddCaCertificatesFile(const QString& strPath) { return m_http.AddCaCertificatesFile(strPath); }
    void SetMaxBytes(qint64 maxBytes) { m_http.SetMaxBytes(maxBytes); }
    void SetCancelFlag(const std::atomic<bool>* pCancel) { m_http.SetCancelFlag(pCancel); }

    bool GetList(QStringList& surveys);
    bool GetDictionary(const QString& strSurvey, WebSurvey& survey);
    bool GetFirstAfterTime(const QString& strSurvey, std::uint64_t msSince1970, UINT& startIndex);
    bool GetInterviews(const QString& strSurvey, int nMin, int nMax, std::vector<WebInterview>& interviews);

    // The request target of a call, the survey name percent-encoded as one path segment.
    QString Target(
        Call call, const QString& strSurvey, std::uint64_t time = 0, int nMin = 0, int nMax = 0) const;

    const QString& GetErrorText() const { return m_strError; }
    // The last failure was a reply past the size cap of the survey or interviews call.
    bool WasTooLarge() const { return m_bTooLarge; }
    bool WasCancelled() const { return m_bCancelled; }
    // A name the service can be asked for: not empty and not "." or "..".
    static bool IsSurveyName(const QString& strSurvey);

private:
    bool Post(Call call, const QString& strTarget, QByteArray& body);
    bool ParseFailed(const QString& strReason);

    platform::http::Client m_http;
    QString m_strUrl;
    QString m_strDbUser;
    QString m_strDbPassword;
    QString m_strError;
    bool m_bTooLarge = false;
    bool m_bCancelled = false;
    bool m_bSurveyOk = true;
};
