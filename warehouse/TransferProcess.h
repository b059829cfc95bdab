// CTransferProcess, the web import: settings, the survey list, the conversion of downloads and the new
// shipment.
#pragma once

#include "common/Expr.h"
#include "platform/Types.h"
#include "warehouse/TransferClient.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class CShippingDoc;
class CVekIntData;
class CVekVar;
class CVekVersDict;

// Profile values of the import (section "Warehouse Settings").
namespace websettings {
inline constexpr char kUrl[] = "WebUrl";
inline constexpr char kUser[] = "WebUser";
inline constexpr char kMesgSize[] = "WebMesgSize";
// The service account every request authenticates with, and extra trusted
// certificate authorities (a PEM file) for a private or test server.
inline constexpr char kServiceUser[] = "WebServiceUser";
inline constexpr char kServicePassword[] = "WebServicePassword";
inline constexpr char kCaFile[] = "WebCaFile";
inline constexpr int kDefaultMesgSize = 4;
inline constexpr int kMaxMesgSize = 2048;
} // namespace websettings

class CTransferProcess
{
public:
    enum class Outcome { Done, NoneSince, Failed, Cancelled };
    // Progress: a position, or (bRange) the range of the bar.
    using Progress = std::function<void(int nValue, bool bRange)>;

    CTransferProcess();
    ~CTransferProcess();
    CTransferProcess(const CTransferProcess&) = delete;
    CTransferProcess& operator=(const CTransferProcess&) = delete;

    // Reads the address, the database user, the reply cap and the service account
    // from the profile; the database password is never kept there.
    void LoadSettings();
    // Writes the address, the user and the (possibly raised) cap back.
    void SaveSettings() const;

    void SetUrl(const QString& strUrl) { m_strUrl = strUrl; }
    void SetDbUser(const QString& strUser) { m_strDbUser = strUser; }
    void SetDbPassword(const QString& strPassword);
    void SetServiceAccount(const QString& strUser, const QString& strPassword);
    void SetCaFile(const QString& strPath) { m_strCaFile = strPath; }
    void SetMaxMiB(int nMiB) { m_nMaxMiB = nMiB; }
    void SetCancelFlag(const std::atomic<bool>* pCancel) { m_pCancel = pCancel; }
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // The clock and locale that name the shipment (tests fix them).
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void SetLocale(const QLocale& locale) { m_locale = locale; }

    const QString& GetUrl() const { return m_strUrl; }
    const QString& GetDbUser() const { return m_strDbUser; }
    int GetMaxMiB() const { return m_nMaxMiB; }
    const QString& GetErrorText() const { return m_strError; }

    bool GetList(QStringList& surveys);

    // Fetches the survey into a new shipment in strDataFolder: all interviews, or
    // those run after the end of `since`. On success strShipment names the saved
    // file; otherwise no file is left and GetErrorText says why.
    Outcome Import(const QString& strSurvey, std::optional<QDate> since, const QString& strDataFolder,
        QString& strShipment);

    // "<survey>_<date>_<time>.TRU" with the date in the locale's order; the survey
    // name loses separators, control characters and "..".
    static QString ShipmentName(const QString& strSurvey, const QDateTime& now, const QLocale& locale);
    // Interviews per request for a version of nVars variables.
    static int BatchSize(UINT nVars);

    // Conversion of downloads; false (with 331 or 332 as the error) on any index out
    // of range or token stream that is not one whole expression.
    bool CreateDictionary(const WebDictionary& web, CVekVersDict& dict);
    bool CreateVariable(const WebVariable& web, UINT nVars, CVekVar& var);
    bool CreateExpression(const WebExpression& web, const WebDictionary& dict, CExpr& expr);
    bool CreateInterview(const WebInterview& web, CVekVersDict& dict, CVekIntData& data);

private:
    Outcome Fetch(const QString& strSurvey, std::optional<QDate> since, CShippingDoc& ship);
    void Report(int nValue, bool bRange = false) const;
    bool Cancelled() const { return m_pCancel && m_pCancel->load(); }
    bool VersionError();
    bool InterviewError();
    void Configure(TransferClient& client) const;

    QString m_strUrl;
    QString m_strServiceUser;
    QString m_strServicePassword;
    QString m_strDbUser;
    QString m_strDbPassword;
    QString m_strCaFile;
    int m_nMaxMiB = websettings::kDefaultMesgSize;
    QString m_strError;
    const std::atomic<bool>* m_pCancel = nullptr;
    Progress m_progress;
    std::function<QDateTime()> m_clock;
    QLocale m_locale;
};
