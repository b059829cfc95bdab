// Data files for the data-to-text tests and benchmark, written through the interview data document.
#pragma once

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/EncryptProcess.h"
#include "common/IntDoc.h"
#include "common/IntPassword.h"
#include "common/PasswordToBytes.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace xaltest {

// A variable's name, type and flags; the defaults give a numeric variable.
struct VarDef
{
    QString strName;
    int iType = VARTYPE_NUMERIC;
    DWORD dwFlags = VARFLAG_NUMERIC;
};

inline VarDef Numeric(const char* name)
{
    return { QString::fromUtf8(name), VARTYPE_NUMERIC, VARFLAG_NUMERIC };
}

// Text variables use type 0 and VARFLAG_TEXT, ORed with any extra flags the caller passes.
inline VarDef Text(const char* name, DWORD dwExtra = 0)
{
    return { QString::fromUtf8(name), 0, VARFLAG_TEXT | dwExtra };
}

inline VarDef Date(const char* name)
{
    return { QString::fromUtf8(name), VARTYPE_DATE, VARFLAG_NUMERIC };
}

// A value as an interview stores it.
inline void SetNumber(CVekValue& value, LONG lMin, LONG lDiv = 1)
{
    // The range collapses to the single value with divisor lDiv; for example, SetNumber(v, 42)
    // gives range 42..42, m_lData 42, display "42" and flags VAL_SET.
    value.SetRange(lMin, lMin, lDiv);
    value.m_lData = lMin;
    value.m_strDisp = QString::number(lMin);
    value.m_wFlags = VAL_SET;
}

inline void SetText(CVekValue& value, const QString& strText)
{
    // A text value stores 0 as its number and keeps the text only in the display string.
    value.SetRange(0, 0, 1);
    value.m_lData = 0;
    value.m_strDisp = strText;
    value.m_wFlags = VAL_SET;
}

inline void SetSpecial(CVekValue& value, WORD wKind, LONG lData, LONG lMin, LONG lMax)
{
    // The stored value is lData, the range is lMin..lMax, the display is empty, and the flags are
    // VAL_SET ORed with wKind.
    value.SetRange(lMin, lMax, 1);
    value.m_lData = lData;
    value.m_strDisp.clear();
    value.m_wFlags = VAL_SET | wKind;
}

// Writes a data file through CIntDoc: versions, then interviews in the order given.
class SampleWriter
{
public:
    // Encryption is a static CBlock setting, so it is cleared on construction and on destruction;
    // a password version's key then cannot carry over into another writer.
    SampleWriter() { CBlock::SetEncryption(nullptr); }
    ~SampleWriter() { CBlock::SetEncryption(nullptr); }

    bool Create(const QString& path, DWORD dwKind = DATAKIND_AUTOMATED)
    {
        // The data kind and identity are set before the document is opened at path; the result is
        // the open's result.
        m_doc.SetDataKind(dwKind);
        m_doc.SetIdentity(QStringLiteral("Household Survey"));
        return m_doc.OnOpenDocument(path);
    }

    // A version of the given variables; with a read password its values are
    // enciphered with the key that password gives, and its password entry carries
    // dwPasswordFlags. Returns its index, -1 on failure.
    int AddVersion(DWORD dwModTime, const std::vector<VarDef>& vars, const QString& strReadPassword = {},
        DWORD dwPasswordFlags = 0)
    {
        // The dictionary is kept in m_dicts after m_doc takes its pointer, so it stays alive as
        // long as the writer.
        auto pDict = std::make_unique<CVekVersDict>();
        pDict->m_strTitle = QStringLiteral("Household Survey");
        pDict->m_Version.dwModTime = dwModTime;
        pDict->m_Version.dwSize = 4096;
        pDict->m_Version.dwLCID = 0x0409;
        pDict->m_Version.wMode = QMODE_CAPI;
        // With a read password, its hash becomes the version's password entry, and the platform
        // field is marked as password-protected.
        if (!strReadPassword.isEmpty()) {
            BYTE word[CIntPassword::kMaxWord] = {};
            DWORD dwSize = 0;
            CCnvtToSecret secret;
            if (!secret.DefineHash(strReadPassword, word, &dwSize, sizeof word))
                return -1;
            pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
            if (!pDict->m_Password.Initialize(word, static_cast<WORD>(dwSize), nullptr, 0, dwPasswordFlags))
                return -1;
        }
        for (const VarDef& def : vars) {
            CVekVar* pVar = pDict->AddVar();
            if (!pVar)
                return -1;
            pVar->m_strName = def.strName;
            pVar->m_iType = def.iType;
            pVar->m_dwFlags = def.dwFlags;
            pVar->m_lMin = 0;
            pVar->m_lMax = 1000000;
        }
        const int n = m_doc.AddVersion(pDict.get(), -1);
        if (n < 0)
            return -1;
        // The key is attached after AddVersion because ResetCryptData needs the new version's
        // index n.
        if (!strReadPassword.isEmpty()) {
            const CPasswordToBytes password(strReadPassword);
            platform::crypto::SecretBytes bytes;
            if (!password.GetBytes(bytes))
                return -1;
            auto pKey = m_doc.DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size()));
            if (!pKey)
                return -1;
            m_doc.ResetCryptData(static_cast<UINT>(n), std::move(pKey));
        }
        m_dicts.push_back(std::move(pDict));
        return n;
    }

    // Writes an interview of version n; fill sets the values (all start unset).
    bool AddInterview(int n, const std::function<void(CVekIntData&)>& fill, bool bDeleted = false)
    {
        // Only versions added through this writer can be used, because each one needs its
        // dictionary in m_dicts.
        if (n < 0 || static_cast<std::size_t>(n) >= m_dicts.size())
            return false;
        CVekVersDict& dict = *m_dicts[static_cast<std::size_t>(n)];
        CVekIntData data;
        // Start and end times come from m_nWritten (start + 1700000000, end 100 seconds later), so
        // each interview gets distinct times.
        dict.BeginInterview(1700000000 + m_nWritten, &data, m_doc.GetFile());
        m_doc.SetCurrent(&dict, &data);
        // The header is written before the values are filled; if it fails, fill is never called.
        bool ok = m_doc.WriteIntHeader();
        if (ok) {
            fill(data);
            dict.EndInterview(1700000100 + m_nWritten, 2, static_cast<int>(dict.GetVarCount()));
            // The deleted status is set after EndInterview, so it is in place when the interview
            // is written.
            if (bDeleted)
                data.m_nStatus |= INTSTATUS_DELETED;
            ok = m_doc.WriteInterview();
        }
        // The current dictionary and its values are cleared even on failure, and m_nWritten
        // advances in every case.
        m_doc.SetCurrent(nullptr, nullptr);
        dict.SetValues(nullptr);
        ++m_nWritten;
        return ok;
    }

    // The offset of interview n's trailer block.
    DWORD TrailerOffset(UINT n) const
    {
        const CBlockEntry* pEntry = m_doc.GetIntEntry(n);
        // Returns 0 when interview n has no entry.
        return pEntry ? pEntry->m_dwOffset : 0;
    }

    bool Save()
    {
        // Saves with an empty path, then clears the document whether or not the save succeeded.
        const bool ok = m_doc.OnSaveDocument(QString());
        m_doc.DeleteContents();
        return ok;
    }

private:
    CIntDoc m_doc;
    std::vector<std::unique_ptr<CVekVersDict>> m_dicts;
    DWORD m_nWritten = 0;
};

} // namespace xaltest
