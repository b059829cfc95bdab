// CXALApp, the data-to-text utility's run from start to end: pick a data file, open it, export it.
#pragma once

#include "xal/XalPassword.h"

#include <QString>
#include <QStringList>

// What the program asks of its windows. The Qt dialogs implement it; tests answer
// from a script.
class IXalUi
{
public:
    virtual ~IXalUi() = default;
    // The data file chosen in the open dialog (string 103 its title, the filters
    // of string 102, starting in the current folder); empty when cancelled.
    virtual QString ChooseDataFile() = 0;
    virtual IXalPasswordProvider& Passwords() = 0;
};

// The program has no main window: all work happens in InitInstance, which
// returns false so that the program ends.
class CXALApp
{
public:
    explicit CXALApp(IXalUi& ui);

    // Makes the profile's data folder ("File Settings" / "Data Path") current,
    // exports the file named first in `files`, or asks for one when none is
    // named. Always false.
    bool InitInstance(const QStringList& files = {});

    // The open dialog's filters from string 102 ("Name (*.EXT)|*.EXT|...||"):
    // one "Name (*.EXT)" entry per pair.
    static QStringList FileFilters();

private:
    IXalUi& m_ui;
};
