// Shared by the report tests: an interview record over a small dictionary, and checks of written RTF.
#pragma once

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "testsupport/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace reporttest {

// A dictionary bound to an interview record held in memory.
struct Interview
{
    CVekVersDict dict;
    CVekIntData data;

    Interview() { dict.m_Version.dwLCID = 0x0409; }

    CVekVar* Add(
        const QString& strName, const QString& strNumber = QString(), const QString& strLabel = QString())
    {
        CVekVar* pVar = dict.AddVar();
        pVar->m_strName = strName;
        pVar->m_strText2 = strNumber;
        pVar->m_strText11 = strLabel;
        return pVar;
    }
    // Call once every variable is added.
    void Begin() { dict.BeginInterview(0, &data, nullptr); }
    CVekValue* Value(UINT n) { return data.GetVarData(n); }
    void Answer(UINT n, const QString& strDisp, LONG lData = 0, const QString& strNote = QString())
    {
        CVekValue* p = Value(n);
        ASSERT_NE(p, nullptr);
        p->m_strDisp = strDisp;
        p->m_lData = lData;
        p->m_wFlags = VAL_SET;
        p->m_strNotes = strNote;
    }
};

// True when every unescaped brace closes one opened before it and none is left open.
inline bool BracesBalance(const QByteArray& rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i; // the escaped character, whatever it is
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

// The document as unrtf's plain-text output reads it.
inline QString UnrtfText(const QString& strPath)
{
    return QString::fromUtf8(
        vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), strPath }));
}

inline QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace reporttest
