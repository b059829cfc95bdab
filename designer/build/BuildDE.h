// CBuildDE, Build > Data Entry Application: the gate, the file name and the build of a specification into
// a data-entry control file (.KET); the window services it asks for go through CBuildHost.
#pragma once

#include "designer/build/BuildHost.h"
#include "platform/Types.h"

#include <QString>

class CBuildDEItems;
class CTransItems;
class CVekDoc;

// The command's number.
inline constexpr UINT ID_BUILD_DE = 32777;
// The build mode of the data-entry build.
inline constexpr UINT DE_BUILD_MODE = 21;

// Message ids of the data-entry build.
inline constexpr UINT MSG_DE_FILTER = 54; // "Data Entry Control File"
inline constexpr UINT MSG_DE_CANNOT_CREATE = 349;
inline constexpr UINT STR_DE_BUILDING = 139;

// The data-entry build of one specification.
class CBuildDE
{
public:
    // The host answers the save dialog and the questions; its validation display shows the errors.
    CBuildDE(CVekDoc& doc, CBuildHost& host);

    // The whole command: validation, save, build options, file name, save
    // dialog, translations, then BuildDE2. True when a control file was built.
    bool OnBuildDE();
    // Writes the control file at strPath from the document with the build
    // options and the translations of the build's language (selected). A
    // failure leaves any earlier file at strPath as it was and no new file.
    bool BuildDE2(CBuildDEItems& opts, CTransItems& trans, const QString& strPath);

    // The folder a build starts in: "File Settings"/"Data Path" + "/" (a folder
    // of only a separator or starting with a backslash counts as none), else the specification's folder.
    QString DefaultFolder() const;
    // The file name the save dialog offers.
    QString DefaultFileName(const CBuildDEItems& opts) const;
    // The last error shown (tests).
    const QString& LastError() const { return m_strLastError; }

private:
    void Error(UINT nMsgId, const QString& strText);

    CVekDoc& m_doc;
    CBuildHost& m_host;
    QString m_strLastError;
};
