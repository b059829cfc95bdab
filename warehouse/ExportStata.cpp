// CExportStata: header, descriptors, variable labels, records and value-label tables of a Stata 10 dataset.
#include "warehouse/ExportStata.h"

#include "common/DateItem.h"
#include "common/ExclusionList.h"
#include "common/SymbolFixer.h"
#include "common/TextPrep.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Codepage.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "warehouse/ExportData.h"

#include <QFile>
#include <QLocale>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// Flag-word bits of the storage rule: an automatic variable, and a combined
// variable whose later parts have no upper limit.
constexpr DWORD kFlagAutomatic = 0x80000000;
constexpr UINT kAutoKindCalculation = 7;
constexpr int kNameBytes = 33;
constexpr int kFormatBytes = 49;
constexpr int kVarLabelBytes = 81;
constexpr int kMaxLabelBytes = 32000;

void PutLE(QByteArray& bytes, std::uint64_t value, int nBytes)
{
    // One append of the value's bytes: a byte at a time, the record's growth checks
    // cost more than the numbers themselves.
    char le[8];
    for (int i = 0; i < nBytes; ++i)
        le[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    bytes.append(le, nBytes);
}

void PutLong(QByteArray& bytes, std::int32_t l)
{
    PutLE(bytes, static_cast<std::uint32_t>(l), 4);
}

std::uint64_t BitsOf(double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// A field of nSize bytes: the bytes, a terminating zero, zeros after.
void PutField(QByteArray& bytes, const QByteArray& text, int nSize)
{
    const QByteArray cut = text.left(nSize - 1);
    bytes.append(cut);
    bytes.append(nSize - cut.size(), '\0');
}

bool IsGroup(const CVekVar& var)
{
    return (var.IsCheckAll() || var.IsRanking()) && var.m_iCombo < 0;
}

// The check-all or ranking group a variable is a part of; null when none.
const CVekVar* GroupOf(const CVekVar& var)
{
    if (var.m_iCombo < 0)
        return nullptr;
    const CVekVar* pCombo = var.GetCombo();
    return pCombo && (pCombo->IsCheckAll() || pCombo->IsRanking()) ? pCombo : nullptr;
}

// The code indices of a group's don't-know, refused and not-applicable codes, in code order.
std::vector<int> SpecialCodeIndices(const CVekVar& var)
{
    std::vector<int> indices;
    for (const int n : { var.m_indexDK, var.m_indexRef, var.m_indexNA })
        if (n >= 0 && static_cast<std::size_t>(n) < var.m_Codes.size()
            && static_cast<std::size_t>(n) < var.m_Labels.size())
            indices.push_back(n);
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// The code page the texts of a version whose texts are Unicode go in. Taken as
// the system's (1252 here) they would lose every character outside it: Cyrillic,
// Greek or Japanese answers and labels would all be written as "?". The version's
// language has the code page such a system would have had; a language without one
// (Hindi, for one) is written in UTF-8. An unknown language keeps 1252.
int UnicodeTextCodePage(DWORD dwLCID)
{
    const platform::locale::LocaleInfo& info = platform::locale::Info(dwLCID);
    if (info.lcid != dwLCID)
        return 1252;
    return info.ansiCodePage != 0 ? static_cast<int>(info.ansiCodePage) : platform::codepage::kUtf8;
}

bool FitsLong(double d)
{
    return d >= STATA_LONG_MIN && d <= STATA_LONG_MAX;
}

// A number's field: a double's bits, or a long.
void PutNumber(char* p, bool bDouble, double d)
{
    if (bDouble) {
        qToLittleEndian<quint64>(BitsOf(d), p);
        return;
    }
    // A number a long cannot hold would read back as a missing code or as
    // another number: it is written as missing.
    const double t = std::trunc(d);
    const std::int32_t l = std::isfinite(t) && FitsLong(t) ? static_cast<std::int32_t>(t) : STATA_LONG_MISSING;
    qToLittleEndian<quint32>(static_cast<std::uint32_t>(l), p);
}

} // namespace

// ---- the output file ----

// The dataset beside its target: buffered writes, one patch of bytes already
// written (the observation count), renamed over the target by Commit.
class CExportStata::CStataFile
{
public:
    ~CStataFile() { Discard(); }

    bool Create(const QString& strTarget, QString& strWhy)
    {
        // A killed export's leftover of this name goes with the export that replaces it.
        // Another export of that name running now holds its own temporary file
        // from its creation to its rename, so the sweep passes over it.
        platform::RemoveLeftoverTemps(strTarget);
        m_file = platform::CreateHeldSiblingTemp(strTarget, &m_strTemp, &strWhy);
        if (!m_file) {
            m_strTemp.clear();
            Discard();
            return false;
        }
        m_strTarget = strTarget;
        m_buffer.reserve(kBufferSize);
        m_drop.Start(strTarget);
        return true;
    }

    bool IsOpen() const { return m_file != nullptr; }

    bool Write(const QByteArray& bytes)
    {
        if (!m_file)
            return false;
        m_buffer.append(bytes);
        return m_buffer.size() < kBufferSize || Drain();
    }

    // Overwrites bytes at nOffset, before the end of what was written.
    bool Patch(std::int64_t nOffset, const QByteArray& bytes)
    {
        if (!m_file || !Drain())
            return false;
        const std::int64_t nEnd = m_file->Position();
        if (!m_file->Seek(nOffset) || !m_file->Write(bytes.constData(), bytes.size()) || !m_file->Seek(nEnd))
            return Failed();
        return true;
    }

    bool Commit(QString& strWhy)
    {
        if (!m_file || !Drain() || !m_file->Flush()) {
            strWhy = ErrorText();
            return false;
        }
        m_drop.Join();
        // Held until renamed or removed (CommitReplace removes it when it fails).
        const bool ok = platform::CommitReplace(m_strTemp, m_strTarget, &strWhy);
        m_strTemp.clear();
        Discard();
        return ok;
    }

    void Discard()
    {
        m_drop.Join();
        // Removed before it is let go of, so no other export takes it for a leftover meanwhile.
        if (!m_strTemp.isEmpty())
            QFile::remove(m_strTemp);
        m_file.reset();
        m_strTemp.clear();
        m_buffer.clear();
    }

    QString ErrorText() const
    {
        if (!m_strError.isEmpty())
            return m_strError;
        return platform::WriteErrorMessage(m_error);
    }

private:
    static constexpr qsizetype kBufferSize = 256 * 1024;

    bool Drain()
    {
        if (m_buffer.isEmpty())
            return true;
        const bool ok = m_file->Write(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
        if (ok)
            m_file->StartWriteback(m_file->Position());
        return ok || Failed();
    }

    bool Failed()
    {
        m_error = m_file->LastWriteError();
        m_strError = m_file->ErrorString();
        return false;
    }

    std::unique_ptr<platform::DiskFile> m_file;
    platform::ReplacedPagesDrop m_drop; // of the file the commit replaces
    QString m_strTemp;
    QString m_strTarget;
    QByteArray m_buffer;
    platform::WriteError m_error = platform::WriteError::Other;
    QString m_strError;
};

// ---- value-label descriptors ----

bool CFormatInfo::Matches(const CFormatInfo& other) const
{
    return nCodes == other.nCodes && codes == other.codes && labels == other.labels;
}

// ---- the writer ----

CExportStata::CExportStata(const CExportItems& items, UINT nCharSet, int nCodePage, DWORD dwLCID)
    : CExportData(items)
    , m_nCharSet(nCharSet)
    , m_nCodePage(nCodePage != 0 ? nCodePage : UnicodeTextCodePage(dwLCID))
    , m_dwLCID(dwLCID)
{
}

CExportStata::~CExportStata() = default;

std::int32_t CExportStata::ToMissLong(const QString& strCode)
{
    // ".a" to ".z" are looked at before the plain ".", which any other code
    // beginning with a period stands for.
    if (strCode.size() == 2 && strCode[0] == u'.' && strCode[1] >= u'a' && strCode[1] <= u'z')
        return static_cast<std::int32_t>(0x7FFFFF85 + strCode[1].unicode());
    if (strCode.startsWith(u'.'))
        return STATA_LONG_MISSING;
    bool ok = false;
    const qlonglong n = strCode.trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > INT32_MAX)
        return STATA_LONG_MISSING;
    return static_cast<std::int32_t>(n);
}

std::uint64_t CExportStata::ToMissDouble(const QString& strCode)
{
    if (strCode.size() == 2 && strCode[0] == u'.' && strCode[1] >= u'a' && strCode[1] <= u'z')
        return static_cast<std::uint64_t>(0x7FE000 + strCode[1].unicode() - 96) << 40;
    if (strCode.startsWith(u'.'))
        return STATA_DOUBLE_MISSING;
    bool ok = false;
    const double d = strCode.trimmed().toDouble(&ok);
    return ok ? BitsOf(d) : STATA_DOUBLE_MISSING;
}

bool CExportStata::Initialize()
{
    m_nCharWidth = std::max(1, platform::codepage::MaxCharSize(m_nCodePage));
    CDateItem base;
    base.SetDate(1960, 1, 1);
    m_lBaseDate = base.GetDate();
    for (int k = 0; k < EXPORT_KINDS; ++k) {
        const QString& strCode = m_Items.m_strStataCodes[static_cast<std::size_t>(k)];
        m_lMissLong[static_cast<std::size_t>(k)] = ToMissLong(strCode);
        m_qMissDouble[static_cast<std::size_t>(k)] = ToMissDouble(strCode);
        m_bMissCode[static_cast<std::size_t>(k)] = strCode.startsWith(u'.');
    }
    return true;
}

bool CExportStata::Fail(const QString& strWhy)
{
    m_strError = QStringLiteral("Cannot create Stata file:  %1").arg(strWhy);
    if (m_pFile)
        m_pFile->Discard();
    return false;
}

std::vector<UINT> CExportStata::WrittenVariables(CVekVersDict* pDict, const CExclusionList* pList) const
{
    std::vector<UINT> vars;
    for (UINT i = 0; i < pDict->GetVarCount(); ++i) {
        const CVekVar* pVar = pDict->GetVarInfo(i);
        if (!pVar || pVar->m_dwFlags == 0 || (pList && pList->Exclude(static_cast<int>(i)) != 0))
            continue;
        vars.push_back(i);
    }
    return vars;
}

bool CExportStata::CheckDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    const std::vector<UINT> vars = WrittenVariables(pDict, pList);
    if (vars.size() > STATA_MAX_VARS) {
        m_strError = QStringLiteral("Cannot create Stata file:  the export holds %1 variables and a Stata 10 "
                                    "dataset holds at most %2.  Choose a subset with fewer variables.")
                         .arg(vars.size())
                         .arg(STATA_MAX_VARS);
        return false;
    }
    // Stata refuses a dataset with two variables of one name, and names meet
    // only once they are cased and cut to the field.
    std::map<QByteArray, UINT> names;
    for (const UINT nIndex : vars) {
        const QString& strName = pDict->GetVarInfo(nIndex)->m_strName;
        const auto [it, bNew] = names.emplace(ToCodePage(CaseVarName(strName), kNameBytes - 1), nIndex);
        if (bNew)
            continue;
        m_strError
            = QStringLiteral("Cannot create Stata file:  the variables %1 and %2 are both named \"%3\" "
                             "in a Stata dataset.  Leave one of them out of the subset.")
                  .arg(pDict->GetVarInfo(it->second)->m_strName, strName,
                      platform::codepage::ToUnicode(it->first, m_nCodePage));
        return false;
    }
    return true;
}

bool CExportStata::OpenFile(const QString& strPath)
{
    m_pFile = std::make_unique<CStataFile>();
    QString strWhy;
    if (!m_pFile->Create(strPath, strWhy)) {
        m_pFile.reset();
        return Fail(strWhy);
    }
    return true;
}

std::uint8_t CExportStata::StorageType(const CVekVar& var) const
{
    if ((var.m_dwFlags & VARFLAG_NUMERIC) == 0) {
        const UINT nBytes = var.GetExportLength() * static_cast<UINT>(m_nCharWidth);
        return static_cast<std::uint8_t>(std::clamp<UINT>(nBytes, 1, STATA_MAX_STRING));
    }
    // A time span counts its unit with the fraction its finer parts make (2 years
    // 7 months are 2.583333 years), which a long would cut off.
    if (var.m_nDecimals > 0
        || ((var.m_dwFlags & kFlagAutomatic) != 0 && var.m_nAutoKind == kAutoKindCalculation) || var.IsTime()
        || IsTimeSpan(var) || (var.m_dwFlags & VARFLAG_FIRST_PART_LIMIT) != 0)
        return STATA_TYPE_DOUBLE;
    if (var.IsDate())
        return STATA_TYPE_LONG;
    // A long holds -2147483647 to 2147483620; the values above are its missing
    // codes. A variable whose range, stored codes or chosen codes reach beyond
    // is kept in a double, so that no answer turns into a missing value.
    std::vector<double> reach
        = { static_cast<double>(var.GetMinValue()), static_cast<double>(var.GetMaxValue(true)) };
    for (const UINT nCode : var.m_Codes)
        reach.push_back(static_cast<std::int32_t>(nCode));
    for (const LONG l : { var.m_lMinDK, var.m_lMaxDK, var.m_lMinRef, var.m_lMaxRef, var.m_lMinNA,
             var.m_lMaxNA, var.m_lSkip1, var.m_lSkip2 })
        reach.push_back(l);
    if (m_Items.m_iSpecialMode == EXPORT_SPECIAL_CODES)
        for (const QString& strCode : m_Items.m_strStataCodes)
            if (!strCode.startsWith(u'.'))
                reach.push_back(strCode.trimmed().toDouble());
    for (const double d : reach)
        if (!FitsLong(d))
            return STATA_TYPE_DOUBLE;
    return STATA_TYPE_LONG;
}

QString CExportStata::DisplayFormat(const CVekVar& var) const
{
    if ((var.m_dwFlags & VARFLAG_NUMERIC) == 0)
        return QStringLiteral("%-") + QString::number(std::min<UINT>(var.GetExportLength(), STATA_MAX_STRING))
            + u's';
    if (var.IsDate())
        return var.GetPartCount() == 2 ? QStringLiteral("%tdmonCCYY") : QStringLiteral("%td");
    if (var.IsTime())
        return QStringLiteral("%tcHH:MM:SS");
    const QString strSep = platform::locale::ToQLocale(m_dwLCID).decimalPoint();
    if (var.m_nDecimals > 0)
        return QStringLiteral("%14") + strSep + QString::number(var.m_nDecimals) + QStringLiteral("fc");
    const CVekVar* pCombo = var.m_iCombo >= 0 ? var.GetCombo() : nullptr;
    return (pCombo && pCombo->IsDate() ? QStringLiteral("%10") : QStringLiteral("%14")) + strSep
        + QStringLiteral("6g");
}

QString CExportStata::CaseVarName(const QString& strName) const
{
    return m_Items.m_iLetterCase != 0 ? strName.toUpper() : strName.toLower();
}

QString CExportStata::CaseLabelName(const QString& strName) const
{
    if (m_Items.m_iLetterCase != 0)
        return strName.toUpper();
    return strName.left(2) + strName.mid(2).toLower();
}

QString CExportStata::AsciiText(const QString& strRich) const
{
    return CSymbolFixer::PrepareForAscii(PlainText(strRich, m_nCharSet));
}

QByteArray CExportStata::ToCodePage(const QString& strText, int nMax) const
{
    QByteArray bytes = platform::codepage::FromUnicode(strText, m_nCodePage);
    if (bytes.size() <= nMax)
        return bytes;
    if (m_nCharWidth == 1)
        return bytes.left(nMax);
    // A cut inside a double-byte character would leave half of it: drop
    // characters until the rest fits.
    QString str = strText.left(nMax);
    while (!str.isEmpty()) {
        bytes = platform::codepage::FromUnicode(str, m_nCodePage);
        if (bytes.size() <= nMax)
            return bytes;
        str.chop(str.size() >= 2 && str.back().isLowSurrogate() ? 2 : 1);
    }
    return {};
}

QByteArray CExportStata::PutFormatLabel(const QString& strCasedName) const
{
    QByteArray field;
    PutField(
        field, strCasedName.isEmpty() ? QByteArray() : ToCodePage(strCasedName, kNameBytes - 1), kNameBytes);
    return field;
}

bool CExportStata::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_pFile || !m_pFile->IsOpen()) {
        m_strError = QStringLiteral("Stata file must be open to perform this function.");
        return false;
    }
    // The driver has checked; a caller that has not gets no file with a wrong count.
    if (!CheckDictionary(pDict, pList)) {
        m_pFile->Discard();
        return false;
    }
    m_vars.clear();
    m_nRecordSize = 0;
    for (const UINT nIndex : WrittenVariables(pDict, pList)) {
        const CVekVar& var = *pDict->GetVarInfo(nIndex);
        const bool bNumeric = (var.m_dwFlags & VARFLAG_NUMERIC) != 0;
        const std::uint8_t nType = StorageType(var);
        // The second part of a month and year is found by its index, so that a
        // record is made from the interview's values alone, with no dictionary bound.
        const CVekVar* pSecond
            = bNumeric && var.IsDate() && var.GetPartCount() == 2 ? var.GetPart(1) : nullptr;
        m_vars.push_back({ nIndex, nType, bNumeric && var.IsDate(), bNumeric && var.IsTime(),
            var.IsFilePath(), m_nRecordSize, pSecond ? static_cast<int>(pSecond->GetIndex()) : -1 });
        m_nRecordSize += nType == STATA_TYPE_DOUBLE ? 8 : nType == STATA_TYPE_LONG ? 4 : nType;
    }
    m_nVarCount = static_cast<UINT>(m_vars.size());
    SetFmtValues(pDict);
    return WriteHeader(pDict) && WriteDescriptors(pDict) && WriteVarLabels(pDict) && WriteExpansionFields();
}

bool CExportStata::WriteHeader(CVekVersDict*)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(114));
    bytes.append(static_cast<char>(2)); // low-high
    bytes.append(static_cast<char>(1));
    bytes.append(static_cast<char>(1));
    PutLE(bytes, m_nVarCount, 2);
    PutLE(bytes, 0, 4); // the observation count, set by CloseFile
    bytes.append(81 + 18, '\0'); // data label, time stamp
    return m_pFile->Write(bytes) || Fail(m_pFile->ErrorText());
}

bool CExportStata::WriteDescriptors(CVekVersDict* pDict)
{
    QByteArray bytes;
    for (const VarOut& out : m_vars)
        bytes.append(static_cast<char>(out.nType));
    for (const VarOut& out : m_vars)
        PutField(bytes, ToCodePage(CaseVarName(pDict->GetVarInfo(out.nIndex)->m_strName), kNameBytes - 1),
            kNameBytes);
    bytes.append(2 * (static_cast<qsizetype>(m_nVarCount) + 1), '\0'); // sort list
    for (const VarOut& out : m_vars)
        PutField(
            bytes, ToCodePage(DisplayFormat(*pDict->GetVarInfo(out.nIndex)), kFormatBytes - 1), kFormatBytes);
    for (const QString& strName : m_labelNames)
        bytes.append(PutFormatLabel(strName));
    return m_pFile->Write(bytes) || Fail(m_pFile->ErrorText());
}

bool CExportStata::WriteVarLabels(CVekVersDict* pDict)
{
    QByteArray bytes;
    for (const VarOut& out : m_vars) {
        const CVekVar& var = *pDict->GetVarInfo(out.nIndex);
        const QString strLabel = ExportVarLabel(var, m_nCharSet, m_Items.m_iOptions[0] != 0);
        PutField(
            bytes, ToCodePage(CSymbolFixer::PrepareForAscii(strLabel), kVarLabelBytes - 1), kVarLabelBytes);
    }
    return m_pFile->Write(bytes) || Fail(m_pFile->ErrorText());
}

bool CExportStata::WriteExpansionFields()
{
    return m_pFile->Write(QByteArray(5, '\0')) || Fail(m_pFile->ErrorText());
}

void CExportStata::SetFmtValues(CVekVersDict* pDict)
{
    m_labelNames.assign(m_vars.size(), QString());
    m_tables.clear();
    std::map<UINT, std::vector<CFormatInfo>> buckets;
    std::map<int, QString> groupNames; // group index -> label name of its first written part
    for (std::size_t i = 0; i < m_vars.size(); ++i) {
        const CVekVar& var = *pDict->GetVarInfo(m_vars[i].nIndex);
        const bool bGroup = IsGroup(var);
        const std::vector<int> specials = bGroup ? SpecialCodeIndices(var) : std::vector<int>();
        const UINT nCount
            = bGroup ? static_cast<UINT>(specials.size()) : static_cast<UINT>(var.m_Codes.size());
        if (nCount == 0 || nCount > STATA_MAX_CODES)
            continue;
        const CVekVar* pGroup = GroupOf(var);
        if (pGroup) {
            const auto it = groupNames.find(var.m_iCombo);
            if (it != groupNames.end()) {
                m_labelNames[i] = it->second;
                continue;
            }
        }
        m_labelNames[i] = QStringLiteral("L_") + var.m_strName;
        CFormatInfo info;
        info.nVar = static_cast<UINT>(i);
        info.nCodes = nCount;
        if (bGroup) {
            for (const int n : specials) {
                info.codes.push_back(var.m_Codes[static_cast<std::size_t>(n)]);
                info.labels.push_back(var.m_Labels[static_cast<std::size_t>(n)]);
            }
        } else {
            info.codes = var.m_Codes;
            info.labels = var.m_Labels;
            info.labels.resize(info.codes.size());
            if (pGroup) {
                info.bGroup = true;
                info.nParts = pGroup->GetPartCount();
                groupNames[var.m_iCombo] = m_labelNames[i];
            }
        }
        buckets[nCount].push_back(std::move(info));
    }
    // A later table equal to an earlier one is dropped; its variable, and the
    // parts of its group that named themselves after it, take the earlier name.
    for (auto& [nCount, bucket] : buckets) {
        std::vector<bool> dropped(bucket.size(), false);
        for (std::size_t a = 0; a < bucket.size(); ++a) {
            if (dropped[a])
                continue;
            const QString strKeep = m_labelNames[bucket[a].nVar];
            for (std::size_t b = a + 1; b < bucket.size(); ++b) {
                if (dropped[b] || !bucket[a].Matches(bucket[b]))
                    continue;
                dropped[b] = true;
                const QString strGone = m_labelNames[bucket[b].nVar];
                for (QString& strName : m_labelNames)
                    if (strName == strGone)
                        strName = strKeep;
            }
        }
        for (std::size_t a = 0; a < bucket.size(); ++a)
            if (!dropped[a])
                m_tables.push_back(std::move(bucket[a]));
    }
    // Final casing, then names too long for the field are cut to 32 characters;
    // a cut name already in use has its last character advanced until it is free.
    std::set<QString> inUse;
    for (QString& strName : m_labelNames) {
        if (strName.isEmpty())
            continue;
        strName = CaseLabelName(strName);
        if (strName.size() <= 32)
            inUse.insert(strName);
    }
    std::map<QString, QString> cutNames;
    for (QString& strName : m_labelNames) {
        if (strName.size() <= 32)
            continue;
        const auto it = cutNames.find(strName);
        if (it != cutNames.end()) {
            strName = it->second;
            continue;
        }
        QString strCut = strName.left(32);
        // After "Z" comes "A" and after "z" "a"; 26 steps bring a letter back round.
        for (int nTry = 0; inUse.count(strCut) != 0 && nTry < 128; ++nTry) {
            const char16_t ch = strCut[31].unicode();
            strCut[31] = ch == u'Z' ? QChar(u'A')
                : ch == u'z'        ? QChar(u'a')
                                    : QChar(static_cast<char16_t>(ch + 1));
        }
        if (inUse.count(strCut) != 0)
            strCut.clear(); // every neighbour taken: the variable goes without labels
        else
            inUse.insert(strCut);
        cutNames[strName] = strCut;
        strName = strCut;
    }
}

bool CExportStata::WriteValues(CVekVersDict* pDict, const CExclusionList*)
{
    if (!m_pFile || !m_pFile->IsOpen()) {
        m_strError = QStringLiteral("Stata file must be open to perform this function.");
        return false;
    }
    return WriteData(pDict);
}

void CExportStata::PutNumeric(char* p, const VarOut& out, const CVekValue* pValue, CVekIntData* pValues) const
{
    const bool bDouble = out.nType == STATA_TYPE_DOUBLE;
    const int nMode = m_Items.m_iSpecialMode;
    // The value is either a number or a missing code (a long, or a double's bits).
    bool bCode = false;
    std::int32_t lCode = STATA_LONG_MISSING;
    std::uint64_t qCode = STATA_DOUBLE_MISSING;
    double d = 0;
    const auto missing = [&] {
        bCode = true;
        lCode = STATA_LONG_MISSING;
        qCode = STATA_DOUBLE_MISSING;
    };
    const auto chosenCode = [&](int nKind) {
        bCode = true;
        lCode = m_lMissLong[static_cast<std::size_t>(nKind)];
        qCode = m_qMissDouble[static_cast<std::size_t>(nKind)];
    };
    if (!pValue || !pValue->IsValueSet() || pValue->IsMissing()) {
        // A number chosen for the Missing kind would read as a day or a time.
        if (nMode == EXPORT_SPECIAL_CODES && (m_bMissCode[EXPORT_MISSING] || (!out.bDate && !out.bTime)))
            chosenCode(EXPORT_MISSING);
        else
            missing();
    } else if (pValue->IsNumber()) {
        if (out.bDate)
            d = static_cast<double>(pValue->m_range.lMin) - m_lBaseDate;
        else if (out.bTime)
            d = pValue->Bottom() * 1000.0;
        else
            d = pValue->Bottom();
    } else if (pValue->IsSpecial() && (out.bDate || out.bTime)) {
        // A special answer has no day or time of its own: its code, or a range's
        // end, would read as one. A missing code chosen for its kind says which
        // special answer it was; a number chosen for it would be a day or a time.
        const int nKind = ExportKindOf(pValue->m_wFlags);
        if (nMode == EXPORT_SPECIAL_CODES && m_bMissCode[static_cast<std::size_t>(nKind)])
            chosenCode(nKind);
        else
            missing();
    } else {
        switch (nMode) {
        case EXPORT_SPECIAL_INTEGER:
            d = pValue->m_lData;
            break;
        case EXPORT_SPECIAL_BOTTOM:
            d = pValue->Bottom();
            break;
        case EXPORT_SPECIAL_TOP:
            d = pValue->Top();
            break;
        case EXPORT_SPECIAL_MIDDLE:
            d = (pValue->Bottom() + pValue->Top()) * 0.5;
            break;
        case EXPORT_SPECIAL_CODES:
            chosenCode(ExportKindOf(pValue->m_wFlags));
            break;
        default:
            missing();
            break;
        }
        if (!pValue->IsSpecial()) {
            if (out.bDate) {
                const CVekValue* pSecondValue
                    = out.iSecond >= 0 ? BoundValue(pValues, static_cast<UINT>(out.iSecond)) : nullptr;
                if (pSecondValue && !pSecondValue->m_strDisp.isEmpty()) {
                    bCode = false;
                    d = static_cast<double>(pValue->m_range.lMin) - m_lBaseDate;
                } else if (nMode != EXPORT_SPECIAL_CODES || !m_bMissCode[EXPORT_MISSING]) {
                    // A number chosen for the Missing kind would read as a day.
                    missing();
                }
            } else if (out.bTime && !bCode) {
                d *= 1000.0;
            } else if (out.bTime && !m_bMissCode[EXPORT_MISSING]) {
                missing();
            }
        }
    }
    if (!bCode)
        PutNumber(p, bDouble, d);
    else if (bDouble)
        qToLittleEndian<quint64>(qCode, p);
    else
        qToLittleEndian<quint32>(static_cast<std::uint32_t>(lCode), p);
}

bool CExportStata::WriteData(CVekVersDict* pDict)
{
    m_record.resize(m_nRecordSize);
    PutRecord(m_record.data(), pDict->GetValues());
    if (!m_pFile->Write(m_record))
        return Fail(m_pFile->ErrorText());
    ++m_nObservations;
    return true;
}

void CExportStata::PutRecord(char* pRecord, CVekIntData* pValues) const
{
    // Every record has the same fields at the same places: each is written in place.
    for (const VarOut& out : m_vars) {
        char* p = pRecord + out.nAt;
        const CVekValue* pValue = BoundValue(pValues, out.nIndex);
        if (out.nType == STATA_TYPE_DOUBLE || out.nType == STATA_TYPE_LONG) {
            // Most fields are answered numbers: written here, without the call the rest take.
            if (pValue && pValue->IsNumber() && !out.bDate && !out.bTime)
                PutNumber(p, out.nType == STATA_TYPE_DOUBLE, BottomOf(*pValue));
            else
                PutNumeric(p, out, pValue, pValues);
            continue;
        }
        const bool bValue = pValue && pValue->IsValueSet() && !pValue->IsMissing();
        if (bValue && m_nCharWidth == 1 && PutPlainAscii(p, pValue->m_strDisp, out.nType, '\0'))
            continue;
        QByteArray text;
        if (bValue)
            text = ToCodePage(out.bFilePath ? pValue->m_strDisp : AsciiText(pValue->m_strDisp), out.nType);
        std::memcpy(p, text.constData(), static_cast<std::size_t>(text.size()));
        std::memset(p + text.size(), 0, static_cast<std::size_t>(out.nType - text.size()));
    }
}

// Records made on a reading thread: the fields as the dictionary's writing laid them out.
class CExportStata::CCaseMakerOf : public CCaseMaker
{
public:
    explicit CCaseMakerOf(const CExportStata& writer)
        : m_writer(writer)
    {
    }

    void Make(CVekIntData& values, CCaseRun& run) override
    {
        const qsizetype nAt = run.bytes.size();
        run.bytes.resize(nAt + m_writer.m_nRecordSize);
        m_writer.PutRecord(run.bytes.data() + nAt, &values);
        ++run.nCases;
    }

private:
    const CExportStata& m_writer;
};

std::unique_ptr<CCaseMaker> CExportStata::NewCaseMaker(CVekVersDict*, const CExclusionList*)
{
    // The fields are laid out when the dictionary is written.
    if (!m_pFile || !m_pFile->IsOpen())
        return nullptr;
    return std::make_unique<CCaseMakerOf>(*this);
}

bool CExportStata::WriteCases(const CCaseRun& run)
{
    if (!m_pFile || !m_pFile->IsOpen()) {
        m_strError = QStringLiteral("Stata file must be open to perform this function.");
        return false;
    }
    if (!m_pFile->Write(run.bytes))
        return Fail(m_pFile->ErrorText());
    m_nObservations += run.nCases;
    return true;
}

bool CExportStata::WriteFmtLabels()
{
    for (auto it = m_tables.rbegin(); it != m_tables.rend(); ++it) {
        const CFormatInfo& info = *it;
        std::vector<CValueLabel> entries;
        for (std::size_t k = 0; k < info.codes.size(); ++k) {
            CValueLabel entry;
            entry.lValue = static_cast<std::int32_t>(info.codes[k]);
            entry.label = platform::codepage::FromUnicode(AsciiText(info.labels[k]), m_nCodePage);
            if (entry.label.size() > kMaxLabelBytes)
                entry.label.clear();
            entries.push_back(std::move(entry));
        }
        std::stable_sort(entries.begin(), entries.end(),
            [](const CValueLabel& a, const CValueLabel& b) { return a.lValue < b.lValue; });
        std::int64_t nTxtLen = 0;
        for (const CValueLabel& entry : entries)
            nTxtLen += entry.label.size() + 1;
        const auto n = static_cast<std::int32_t>(entries.size());
        QByteArray bytes;
        PutLong(bytes, static_cast<std::int32_t>(8 * n + nTxtLen + 8));
        bytes.append(PutFormatLabel(m_labelNames[info.nVar]));
        bytes.append(3, '\0');
        PutLong(bytes, n);
        PutLong(bytes, static_cast<std::int32_t>(nTxtLen));
        std::int32_t nOffset = 0;
        for (const CValueLabel& entry : entries) {
            PutLong(bytes, nOffset);
            nOffset += static_cast<std::int32_t>(entry.label.size()) + 1;
        }
        for (const CValueLabel& entry : entries)
            PutLong(bytes, entry.lValue);
        for (const CValueLabel& entry : entries) {
            bytes.append(entry.label);
            bytes.append('\0');
        }
        if (!m_pFile->Write(bytes))
            return Fail(m_pFile->ErrorText());
    }
    return true;
}

bool CExportStata::CloseFile()
{
    if (!m_pFile || !m_pFile->IsOpen()) {
        m_strError = QStringLiteral("Stata file must be open to perform this function.");
        return false;
    }
    if (!WriteFmtLabels())
        return false;
    QByteArray count;
    PutLE(count, m_nObservations, 4);
    if (!m_pFile->Patch(6, count))
        return Fail(m_pFile->ErrorText());
    QString strWhy;
    if (!m_pFile->Commit(strWhy))
        return Fail(strWhy);
    m_pFile.reset();
    return true;
}
