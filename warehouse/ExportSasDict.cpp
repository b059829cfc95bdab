// CSasDict: descriptors and observations of the SAS transport file, by variable and for the dictionary.
#include "warehouse/ExportSasDict.h"

#include "common/ExclusionList.h"
#include "common/SymbolFixer.h"
#include "common/TextPrep.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Codepage.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSasFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Day number of 1 January 1960, where SAS dates count from.
constexpr double kSasDayZero = 21916;

// A SAS missing value: the byte (".", "_" or a letter) and seven zero bytes.
void PutMissing(std::uint8_t* out, char chLetter)
{
    out[0] = static_cast<std::uint8_t>(chLetter);
    std::memset(out + 1, 0, 7);
}

} // namespace

CSasDict::CSasDict(CVekVersDict& dict, const CExportItems& items, int nCodePage)
    : m_dict(dict)
    , m_items(items)
    , m_nCodePage(nCodePage == 0 ? platform::codepage::kUtf8 : nCodePage)
    , m_nCharSize(std::max(1, platform::codepage::MaxCharSize(m_nCodePage)))
    , m_nCharSet(static_cast<UINT>(dict.GetVersCharSet()))
{
}

bool CSasDict::Exported(const CVekVar* pVar, const CExclusionList* pList) const
{
    return pVar && pVar->m_dwFlags != 0
        && !(pList && pList->Exclude(static_cast<int>(pVar->GetIndex())) != 0);
}

int CSasDict::SasVars(const CExclusionList* pList, int nMaxName)
{
    int nCount = 0;
    for (UINT i = 0; i < m_dict.GetVarCount(); ++i) {
        const CVekVar* pVar = m_dict.GetVarInfo(i);
        if (!Exported(pVar, pList))
            continue;
        if (Encode(pVar->m_strName, 1000).size() > nMaxName) {
            m_strError = QStringLiteral(
                "Cannot create export file:\n\nVariable name %1 exceeds 8 character limit in SAS Transport "
                "files.")
                             .arg(pVar->m_strName);
            return -1;
        }
        ++nCount;
    }
    if (nCount > sasxport::kMaxVariables) {
        m_strError = QStringLiteral("Cannot create export file:\n\nThe export has %1 variables; a SAS "
                                    "Transport file holds at most %2.")
                         .arg(nCount)
                         .arg(sasxport::kMaxVariables);
        return -1;
    }
    return nCount;
}

QString CSasDict::AsciiText(const QString& strText) const
{
    return CSymbolFixer::PrepareForAscii(PlainText(strText, m_nCharSet));
}

QByteArray CSasDict::Encode(const QString& strText, int nBytes) const
{
    QByteArray bytes = platform::codepage::FromUnicode(strText, m_nCodePage);
    if (bytes.size() <= nBytes)
        return bytes;
    if (m_nCharSize == 1)
        return bytes.left(nBytes);
    // Cut whole characters until the bytes fit.
    QString str = strText;
    while (!str.isEmpty() && bytes.size() > nBytes) {
        const qsizetype nCut = str.size() >= 2 && str.back().isLowSurrogate() ? 2 : 1;
        str.chop(nCut);
        bytes = platform::codepage::FromUnicode(str, m_nCodePage);
    }
    return bytes;
}

short CSasDict::TextLength(UINT nExportLength, int nCharSize)
{
    const qint64 n = static_cast<qint64>(nExportLength) * nCharSize;
    return static_cast<short>(std::clamp<qint64>(n, sasxport::kTextMin, sasxport::kTextMax));
}

short CSasDict::TextLength(const CVekVar& var) const
{
    return TextLength(var.GetExportLength(), m_nCharSize);
}

SasNameStr CSasDict::VarSasHeader(const CVekVar& var) const
{
    SasNameStr ns;
    const bool bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
    ns.nType = bText ? 2 : 1;
    ns.nLength = bText ? TextLength(var) : 8;
    ns.name = Encode(var.m_strName, sasxport::kNameBytes);
    const QString strLabel = ExportVarLabel(var, m_nCharSet, m_items.m_iOptions[0] != 0);
    ns.label = Encode(CSymbolFixer::PrepareForAscii(strLabel), sasxport::kLabelBytes);
    if (!bText && var.IsDate()) {
        ns.format = "DATE";
        ns.nFormatLength = 9;
    } else if (!bText && var.IsTime()) {
        ns.format = "TIME";
        ns.nFormatLength = 8;
    } else {
        const qint64 n = static_cast<qint64>(var.m_nParseSetting) * (bText ? m_nCharSize : 1);
        ns.nFormatLength = static_cast<short>(std::min<qint64>(n, 0x7FFF));
    }
    // A span's fraction of its unit is shown: the width takes the point and the decimals.
    const UINT nDecimals = bText ? var.m_nDecimals : ExportDecimals(var);
    if (nDecimals > var.m_nDecimals)
        ns.nFormatLength = static_cast<short>(std::min<qint64>(
            qint64 { ns.nFormatLength } + (nDecimals - var.m_nDecimals) + (var.m_nDecimals == 0 ? 1 : 0),
            0x7FFF));
    ns.nFormatDecimals = static_cast<short>(std::min<UINT>(nDecimals, 0x7FFF));
    return ns;
}

bool CSasDict::SasHeader(CSasFile& file, const CExclusionList* pList)
{
    short nNumber = 0;
    std::int32_t lPosition = 0;
    for (UINT i = 0; i < m_dict.GetVarCount(); ++i) {
        const CVekVar* pVar = m_dict.GetVarInfo(i);
        if (!Exported(pVar, pList))
            continue;
        SasNameStr ns = VarSasHeader(*pVar);
        ns.nNumber = ++nNumber;
        ns.lPosition = lPosition;
        lPosition += ns.nLength;
        if (!file.WriteNameStr(ns))
            return false;
    }
    return file.PadRecord() && file.WriteObs();
}

std::array<std::uint8_t, 8> CSasDict::NumericValue(const CVekVar& var) const
{
    std::array<std::uint8_t, 8> out {};
    PutNumber(out.data(), var.GetVarData(), var.IsDate(), var.IsTime());
    return out;
}

void CSasDict::PutNumber(std::uint8_t* out, const CVekValue* pValue, bool bDate, bool bTime) const
{
    const int nMode = m_items.m_iSpecialMode;
    const auto putKind = [&](int nKind, bool bNumberTells) {
        const QChar ch = m_items.m_chLetters[static_cast<std::size_t>(nKind)];
        // A kind whose code is a number (no letter) carries that number, where a
        // number does not stand for a day or a time.
        if (!ch.isNull())
            PutMissing(out, static_cast<char>(ch.toUpper().toLatin1()));
        else if (bNumberTells)
            CSasFile::PutNumValue(out, m_items.m_lCodes[static_cast<std::size_t>(nKind)]);
        else
            PutMissing(out, '.');
    };
    if (!pValue || !pValue->IsValueSet() || pValue->IsMissing()) {
        if (nMode == EXPORT_SPECIAL_CODES)
            putKind(EXPORT_MISSING, !bDate && !bTime);
        else
            PutMissing(out, '.');
        return;
    }
    if (pValue->IsNumber()) {
        double d = pValue->Bottom();
        if (bDate)
            d -= kSasDayZero;
        CSasFile::PutNumValue(out, d);
        return;
    }
    // A special answer has no day or time of its own: its code, or a range's end,
    // would read as one. A missing letter chosen for its kind says which it was.
    if (pValue->IsSpecial() && (bDate || bTime)) {
        if (nMode == EXPORT_SPECIAL_CODES)
            putKind(ExportKindOf(pValue->m_wFlags), false);
        else
            PutMissing(out, '.');
        return;
    }
    // A range: of a date, its days count from SAS's day zero as the date's own.
    const double dShift = bDate ? kSasDayZero : 0;
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        CSasFile::PutNumValue(out, pValue->m_lData - dShift);
        return;
    case EXPORT_SPECIAL_BOTTOM:
        CSasFile::PutNumValue(out, pValue->Bottom() - dShift);
        return;
    case EXPORT_SPECIAL_TOP:
        CSasFile::PutNumValue(out, pValue->Top() - dShift);
        return;
    case EXPORT_SPECIAL_MIDDLE:
        CSasFile::PutNumValue(out, (pValue->Bottom() + pValue->Top()) * 0.5 - dShift);
        return;
    case EXPORT_SPECIAL_CODES:
        putKind(ExportKindOf(pValue->m_wFlags), !bDate && !bTime);
        return;
    default:
        PutMissing(out, '.');
        return;
    }
}

QByteArray CSasDict::VarSasValue(const CVekVar& var) const
{
    QByteArray bytes;
    AppendVarSasValue(bytes, var);
    return bytes;
}

void CSasDict::AppendVarSasValue(QByteArray& obs, const CVekVar& var) const
{
    const bool bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
    const int nLength = bText ? TextLength(var) : 8;
    const qsizetype nAt = obs.size();
    obs.resize(nAt + nLength);
    PutField(
        obs.data() + nAt, var.GetVarData(), { bText, var.IsDate(), var.IsTime(), var.IsFilePath(), nLength });
}

void CSasDict::PutField(char* p, const CVekValue* pValue, const Field& field) const
{
    const int nLength = field.nLength;
    if (!field.bText) {
        PutNumber(reinterpret_cast<std::uint8_t*>(p), pValue, field.bDate, field.bTime);
        return;
    }
    // A text without a value fills its field with ".", the missing mark of the
    // numeric values, so that it is not read as an answer of blanks.
    if (!pValue || !pValue->IsValueSet() || pValue->IsMissing()) {
        std::memset(p, '.', static_cast<std::size_t>(nLength));
        return;
    }
    if ((m_nCharSize == 1 || m_nCodePage == platform::codepage::kUtf8)
        && PutPlainAscii(p, pValue->m_strDisp, nLength, ' '))
        return;
    const QByteArray bytes
        = Encode(field.bFilePath ? pValue->m_strDisp : AsciiText(pValue->m_strDisp), nLength);
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::memset(p + bytes.size(), ' ', static_cast<std::size_t>(nLength - bytes.size()));
}

bool CSasDict::SasValues(CSasFile& file, const CExclusionList* pList)
{
    m_obs.resize(ObservationSize(pList));
    PutObservation(m_obs.data(), m_dict.GetValues());
    return file.Put(m_obs);
}

qsizetype CSasDict::ObservationSize(const CExclusionList* pList)
{
    // The variables, their fields and the observation's length are the same for
    // every interview: found once, each observation is its fields written in place.
    if (!m_bColumns || m_pColumnsList != pList) {
        m_columns.clear();
        qsizetype nAt = 0;
        for (UINT i = 0; i < m_dict.GetVarCount(); ++i) {
            const CVekVar* pVar = m_dict.GetVarInfo(i);
            if (!Exported(pVar, pList))
                continue;
            const bool bText = (pVar->m_dwFlags & VARFLAG_TEXT) != 0;
            const int nLength = bText ? TextLength(*pVar) : 8;
            m_columns.push_back(
                { i, nAt, { bText, pVar->IsDate(), pVar->IsTime(), pVar->IsFilePath(), nLength } });
            nAt += nLength;
        }
        m_nObsSize = nAt;
        m_bColumns = true;
        m_pColumnsList = pList;
    }
    return m_nObsSize;
}

void CSasDict::PutObservation(char* pObs, CVekIntData* pValues) const
{
    for (const Column& column : m_columns) {
        const CVekValue* pValue = BoundValue(pValues, column.nIndex);
        char* p = pObs + column.nAt;
        if (!column.field.bText && pValue && pValue->IsNumber()) {
            // Most fields are answered numbers: written here, without the calls the rest take.
            const double d = BottomOf(*pValue);
            CSasFile::PutNumValue(reinterpret_cast<std::uint8_t*>(p), column.field.bDate ? d - kSasDayZero : d);
            continue;
        }
        PutField(p, pValue, column.field);
    }
}
