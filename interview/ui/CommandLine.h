// CZaiCommandLineInfo, the command line of the suite's programs: the file to open and the resume switch.
#pragma once

#include <QString>
#include <QStringList>

// The framework's command-line reading, kept to what the programs use: the
// first plain parameter is the file to open. On Linux a path starts with '/',
// so only '-' starts a switch ("/r" is a file name, not a switch).
class CZaiCommandLineInfo
{
public:
    enum ShellCommand { FileNew, FileOpen };

    virtual ~CZaiCommandLineInfo() = default;

    // Reads the arguments after the program name.
    void ParseCommandLine(const QStringList& args);
    // One parameter, without its '-' when bFlag. A switch whose first
    // character is a lower-case 'r' ("-r", "-resume") sets the resume flag;
    // everything else goes to the framework's reading.
    virtual void ParseParam(const QString& strParam, bool bFlag, bool bLast);

    bool m_bResume = false;
    QString m_strFileName;
    ShellCommand m_nShellCommand = FileNew;

protected:
    // The framework's part: the first plain parameter becomes the file to
    // open; switches it does not know are ignored.
    void ParseParamDefault(const QString& strParam, bool bFlag, bool bLast);
};
