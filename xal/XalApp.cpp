// CXALApp: the data-to-text utility's single pass.
#include "xal/XalApp.h"

#include "platform/Profile.h"
#include "xal/XalDoc.h"
#include "xal/XalStrings.h"

#include <QDir>
#include <QFileInfo>

CXALApp::CXALApp(IXalUi& ui)
    : m_ui(ui)
{
    XalRegisterStrings();
}

QStringList CXALApp::FileFilters()
{
    const QStringList parts = XalMessage(IDS_XAL_FILTER).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            filters.append(parts[i]);
    }
    return filters;
}

bool CXALApp::InitInstance(const QStringList& files)
{
    // A file named on the command line is where the caller's folder says.
    const QString strNamed = files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();
    const QString strDataPath
        = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Data Path"));
    if (!strDataPath.isEmpty())
        QDir::setCurrent(strDataPath);

    const QString strPath = files.isEmpty() ? m_ui.ChooseDataFile() : strNamed;
    if (strPath.isEmpty())
        return false;
    CXalDoc doc;
    if (!doc.OnOpenDocument(strPath))
        return false;
    doc.ExportToText(CXalDoc::OutputPathFor(strPath), m_ui.Passwords());
    return false;
}
