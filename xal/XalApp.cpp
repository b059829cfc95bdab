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
    // Files named on the command line are where the caller's folder says,
    // whatever folder the profile moves to below.
    QStringList named;
    for (const QString& strFile : files)
        named.append(QFileInfo(strFile).absoluteFilePath());
    const QString strDataPath
        = platform::Profile::GetString(QStringLiteral("File Settings"), QStringLiteral("Data Path"));
    if (!strDataPath.isEmpty())
        QDir::setCurrent(strDataPath);

    if (named.isEmpty()) {
        const QString strChosen = m_ui.ChooseDataFile();
        if (strChosen.isEmpty())
            return false;
        named.append(strChosen);
    }
    // Each file is converted on its own: one that cannot be read has said so
    // and does not keep the others from being written.
    for (const QString& strPath : named) {
        CXalDoc doc;
        if (!doc.OnOpenDocument(strPath))
            continue;
        doc.ExportToText(CXalDoc::OutputPathFor(strPath), m_ui.Passwords());
    }
    return false;
}
