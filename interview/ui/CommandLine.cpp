// The command line of the interview programs.
#include "interview/ui/CommandLine.h"

void CZaiCommandLineInfo::ParseCommandLine(const QStringList& args)
{
    // Each argument goes on with one leading '-' stripped, and bLast is true only for the final
    // one: {"-r", "a.zai"} gives ("r", true, false) and then ("a.zai", false, true).
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool bFlag = arg.startsWith(QLatin1Char('-'));
        ParseParam(bFlag ? arg.mid(1) : arg, bFlag, i + 1 == args.size());
    }
}

void CZaiCommandLineInfo::ParseParam(const QString& strParam, bool bFlag, bool bLast)
{
    if (bFlag && strParam.startsWith(QLatin1Char('r'))) {
        m_bResume = true;
        return;
    }
    ParseParamDefault(strParam, bFlag, bLast);
}

void CZaiCommandLineInfo::ParseParamDefault(const QString& strParam, bool bFlag, bool)
{
    // Only the first non-empty plain parameter counts; later ones and every switch leave the file
    // name and FileOpen untouched.
    if (bFlag || strParam.isEmpty() || !m_strFileName.isEmpty())
        return;
    m_strFileName = strParam;
    m_nShellCommand = FileOpen;
}
