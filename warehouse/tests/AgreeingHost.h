// AgreeingHost: the list commands' questions answered as a willing user answers them, for tests.
#pragma once

#include "warehouse/IntCommands.h"

// Every password is taken, the log user is "pat", a reason is "r"; no comment is given.
class AgreeingHost : public IIntCmdHost
{
public:
    bool AskModifyPassword(const QString&, const CIntPassword&, bool, QString&, QString&) override
    {
        return true;
    }
    bool AskUserName(bool, QString& strUser) override
    {
        strUser = QStringLiteral("pat");
        return true;
    }
    bool AskReason(QString& strReason) override
    {
        strReason = QStringLiteral("r");
        return true;
    }
    bool AskComments(QString&) override { return false; }
};
