// Encrypted data copies (.ENK): the layout, the writer CDataToEncFile, the reader CEncToDataFile and resume
// from a copy.
#pragma once

#include "common/Block.h"
#include "common/BlockDocBase.h"
#include "interview/engine/DecodeKeyPair.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CPublicKey;
class QObject;
namespace platform {
class File;
}

// An encrypted copy is a block file (all numbers little-endian):
//
// | order | part                    | content                                                        |
// |-------|-------------------------|----------------------------------------------------------------|
// | 1     | header block 0xB102     | DWORD (0xB206) type id 0x51CFCFE0; DWORD (0xB206) version 1    |
// | 2     | key block 0xB106        | UINT (0xB204) recipient count n; per recipient: string key    |
// |       |                         | container name; lead 0xB20B length L; L bytes of the session  |
// |       |                         | key as a simple key blob sealed to the recipient's public key |
// |       |                         | (platform/Crypto.h); lead 0xB20C with the same length L       |
// | 3     | raw data part, no lead  | 16-byte initial vector; DWORD cipher-text length T; T bytes:  |
// |       |                         | the data file as AES-128-CBC with PKCS#7 padding              |
// | 4     | trailer block 0xB103    | DWORD (0xB206) type id; DWORD (0xB206) offset of the raw part |
// | 5     | tail, 8 raw bytes       | DWORD type id; DWORD offset of the trailer block              |
//
// The cipher text is one CBC message, written in 512-byte pieces of plain text. The
// type id is DOCTYPE_ENCRYPTED_DATA (0x51CFCFE0).
inline constexpr DWORD ENK_FORMAT_VERSION = 1;
inline constexpr DWORD ENK_IV_LENGTH = 16;
inline constexpr DWORD ENK_LENGTH_SIZE = 4;
inline constexpr DWORD ENK_PIECE = 512;
inline constexpr DWORD ENK_TAIL_SIZE = 8;
inline constexpr std::size_t kOffEnkTailType = 0;
inline constexpr std::size_t kOffEnkTailTrailer = 4;
// The smallest recipient entry: an empty name (lead only) and the two key leads.
inline constexpr DWORD ENK_MIN_RECIPIENT = 3 * VALUE_LEAD_SIZE;
static_assert(ENK_TAIL_SIZE == kOffEnkTailTrailer + 4);

// The progress message posted to the progress window: once per recipient, once per
// 16 pieces of 512 bytes.
inline constexpr int WM_ENK_PROGRESS = 1175;
inline constexpr DWORD ENK_PIECES_PER_STEP = 16;
// One progress step of the data part, in bytes.
inline constexpr std::int64_t ENK_STEP_BYTES = 8192;
// Names of this many characters or more are not varied with a letter.
inline constexpr int ENK_MAX_VARIED_NAME = 260;

// Random bytes for the initial vector and the session key; tests fix them.
using EncRandomSource = std::function<bool(void* pBuf, std::size_t nCount)>;

// "%s %s %s.ENK": the data file's path without its extension, the date and the time,
// every non-digit of date and time made "_". The date's parts follow the user's
// date order (LOCALE_IDATE); the time is 24-hour with seconds.
QString MakeEncBaseName(const QString& strDataPath, const QDateTime& now);

// Writes an encrypted copy of a data file.
class CDataToEncFile
{
public:
    CDataToEncFile(QString strDataPath, std::vector<std::unique_ptr<CPublicKey>> recipients,
        QObject* pProgress = nullptr);
    ~CDataToEncFile();
    CDataToEncFile(const CDataToEncFile&) = delete;
    CDataToEncFile& operator=(const CDataToEncFile&) = delete;

    // Writes the copy; on failure nothing is left behind and GetErrorText says why.
    // The copy is flushed to disk before this returns true, so the caller may then
    // delete the plain file.
    bool SaveAsEncDoc();
    // The progress range: recipients + the data file's size in 8 KB steps.
    UINT GetNumStepsToComplete() const;

    const QString& GetErrorText() const { return m_strError; }
    const QString& GetOutputPath() const { return m_strOutPath; }
    const QString& GetDataPath() const { return m_strDataPath; }

    void SetRandomSource(EncRandomSource source) { m_random = std::move(source); }
    // The clock the name is made from; an invalid time fails with 19055.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

protected:
    bool OpenFiles();
    bool WriteKeys();
    bool WriteKey(CBlock& block, const CPublicKey& recipient);
    bool WriteData();
    bool WriteFileTrailer();

private:
    bool Fail(UINT nId, DWORD dwCode = 0);
    bool FailText(UINT nId, const QString& strArg);
    void Step();
    void Abandon();

    QString m_strDataPath;
    std::vector<std::unique_ptr<CPublicKey>> m_recipients;
    QPointer<QObject> m_pProgress;
    EncRandomSource m_random;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<platform::File> m_pData;
    std::unique_ptr<platform::File> m_pOut;
    platform::crypto::SecretBytes m_sessionKey;
    BYTE m_iv[ENK_IV_LENGTH] = {};
    QString m_strBaseName;
    QString m_strOutPath;
    DWORD m_dwDataOffset = 0;
    QString m_strError;
};

// Restores the data file from an encrypted copy with a key pair of this machine.
class CEncToDataFile
{
public:
    // `strStoreFolder`: the key store to look for recipients' containers in (empty:
    // the user's own).
    explicit CEncToDataFile(QString strEncPath, QObject* pProgress = nullptr, QString strStoreFolder = {});
    ~CEncToDataFile();
    CEncToDataFile(const CEncToDataFile&) = delete;
    CEncToDataFile& operator=(const CEncToDataFile&) = delete;

    // Whether one recipient is this machine's local key pair.
    bool CanBeDecryptedLocally();
    // Decrypts into the data file: with bResume the file the copy was made from,
    // else the copy's path with ".ARN". The output must not exist. What decrypts must
    // be a complete data file; otherwise, and on any failure, no output is left.
    bool SaveAsDataDoc(bool bResume);
    // The same from an open copy into an open (empty) output; for tests and fuzzing.
    bool DecryptFile(platform::File* pEnc, platform::File* pOut);
    UINT GetNumStepsToComplete() const;

    const QString& GetErrorText() const { return m_strError; }
    const QString& GetOutputPath() const { return m_strOutPath; }
    // The recipients' container names, as ReadKeyNames found them.
    const std::vector<QString>& GetKeyNames() const { return m_keyNames; }
    // Reads header and key block of an open copy and keeps the recipients' names.
    bool ReadKeyNames(platform::File* pEnc);
    // An open key pair (not owned) taken for the recipient of its container's name
    // instead of opening that container from the store; the fuzz target opens one
    // pair once, since opening a pair costs more than reading most copies.
    void UseKeyPair(CDecodeKeyPair* pPair) { m_pKeyPair = pPair; }

    // The data file a copy was made from: the copy's path without its last two
    // blank-separated parts and extension, plus ".ARN"; empty when the name has no
    // such parts.
    static QString ResumeTargetOf(const QString& strEncPath);
    // Whether the bytes are a complete data file: the header's type id, and a tail
    // that points at a trailer or a crash tail that points at an interview start.
    static bool IsCompleteDataFile(platform::File* pFile);

protected:
    bool OpenFiles();
    bool ReadFileHeader(platform::File* pEnc);
    bool ReadFileTrailer(platform::File* pEnc);
    bool ReadKey(platform::File* pEnc);
    bool ReadData(platform::File* pEnc, platform::File* pOut);

private:
    struct Recipient
    {
        QString strName;
        QByteArray blob;
    };
    bool ReadRecipients(platform::File* pEnc, std::vector<Recipient>& recipients);
    bool NotValid();
    bool Fail(UINT nId, DWORD dwCode = 0);
    void Step();

    QString m_strEncPath;
    QString m_strOutPath;
    QPointer<QObject> m_pProgress;
    QString m_strStoreFolder;
    std::unique_ptr<platform::File> m_pEnc;
    std::unique_ptr<platform::File> m_pOut;
    std::int64_t m_nKeyBlockOffset = 0;
    std::int64_t m_nTrailerOffset = 0;
    DWORD m_dwDataOffset = 0;
    platform::crypto::SecretBytes m_sessionKey;
    std::vector<QString> m_keyNames;
    QString m_strError;
    CDecodeKeyPair* m_pKeyPair = nullptr;
};

// One copy the prior-interview picker lists.
struct CPriorEncCopy
{
    QString strPath;
    QString strStatus; // "Encrypted"
    QDateTime time; // read back from the name; invalid when it does not read
};

// The interview object's side of resuming from an encrypted copy.
class CEncResumeHost
{
public:
    virtual ~CEncResumeHost() = default;
    // The dictionary's flags; 0x1000 allows resumption.
    virtual DWORD GetDictFlags() const = 0;
    // The interview's data file.
    virtual QString GetDataPath() const = 0;
    // Whether the data file was created for this interview (and holds nothing else).
    virtual bool IsDataFileCreatedNow() const = 0;
    // The prior-interview picker; the index chosen, or -1 for Cancel.
    virtual int PickPriorInterview(const std::vector<CPriorEncCopy>& copies) = 0;
    // Closes and drops the current data document.
    virtual void CloseDataDoc() = 0;
    // Opens the restored data file as the interview's data document.
    virtual bool OpenDataDoc(const QString& strPath) = 0;
    // The interview now runs on what strCopy held. The copy stays on disk: its format
    // has no check of its own, so a damaged middle would restore without a word, and
    // the copy is the only other record of the interview until a new one is written.
    virtual void SetResumedFromEncrypted(const QString& strCopy) = 0;
};

inline constexpr DWORD DICT_FLAG_ALLOW_RESUME = 0x1000;

// Lists this machine's encrypted copies of the data file, lets the user pick one and
// restores it as the interview's data file. Messages go through the prompt service.
bool ResumeFromEncrypted(CEncResumeHost& host, const QString& strStoreFolder = {});

// The copies of a data file that ResumeFromEncrypted offers: "<base> <date> <time>[A-Z].ENK"
// whose recipients include the local key pair.
std::vector<CPriorEncCopy> FindPriorEncCopies(const QString& strDataPath, const QString& strStoreFolder = {});

// The time an encrypted copy's name carries after the data file's base name; invalid
// when the six numbers do not make a date and time.
QDateTime TimeFromEncName(const QString& strEncPath, const QString& strDataPath);

// Encrypts the writer's data file and deletes the plain file once the copy is safely
// on disk. With data files written per interview the writer must be given the file
// the interview was actually written to. False (plain file kept) when the copy fails.
// strReplaced, the encrypted copy an interview was resumed from and has since been
// saved over, is deleted only after the new copy is on disk.
bool EncryptAndRemove(CDataToEncFile& writer, const QString& strReplaced = {});
