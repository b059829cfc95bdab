// Steps the whole-chain tests share: an interview data file added to a new local warehouse,
// and an SPSS system file read back by pspp.
#pragma once

#include "testsupport/TestSupport.h"
#include "warehouse/WhDoc.h"

#include <QByteArray>
#include <QString>

namespace chain {

// Adds the interviews of the data file strArn to a new local warehouse at strWh: how many were
// added, or -1 when the warehouse cannot be made or the file not added.
inline int ArnIntoNewWarehouse(const QString& strArn, const QString& strWh)
{
    CWhDoc warehouse;
    warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    if (!warehouse.CreateDocument(strWh))
        return -1;
    CWhDoc source;
    UINT nCount = 0;
    if (!source.AutoCopy(strArn, &warehouse, nCount))
        return -1;
    return static_cast<int>(nCount);
}

// pspp reads strSav (through the syntax file strSps), writes its values as CSV with the
// variables' names to strCsv and describes the variables strVars: what pspp printed.
inline QByteArray PsppReadBack(const QString& strSav, const QString& strCsv, const QString& strSps, const QString& strVars)
{
    if (!vektest::WriteFile(strSps,
            QStringLiteral("GET FILE='%1'.\n"
                           "SAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /CELLS=VALUES /REPLACE.\n"
                           "DISPLAY DICTIONARY /VARIABLES=%3.\n")
                .arg(strSav, strCsv, strVars)
                .toUtf8()))
        return {};
    return vektest::RunTool(QStringLiteral("pspp"),
        { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("format=csv"), strSps });
}

} // namespace chain
