// CZaiAssignDlg, the file picker of the stored study-password commands, listing only the control files they
// apply to.
#pragma once

#include "common/VekVersion.h"

#include <QFileDialog>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>

#include <functional>
#include <vector>

// What the picker needs to know about a control file; the frame supplies both.
struct ZaiAssignSource
{
    // The versions of the control file that carry study passwords; empty when
    // the file does not open as a control file or has none.
    std::function<std::vector<tagQVERSION>(const QString& strPath)> studyVersions;
    // Whether a password stored for the control file matches the version.
    std::function<bool(const QString& strPath, const tagQVERSION& version)> storedMatches;
};

// A control file is listed when it has study passwords and, to add, one of
// its versions has no stored password yet, or, to remove, one has.
bool ZaiAssignKeepsFile(const QString& strPath, bool bRemove, const ZaiAssignSource& source);

// Passes folders, and files ZaiAssignKeepsFile keeps (asked once per listing).
class CZaiAssignFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    CZaiAssignFilter(bool bRemove, ZaiAssignSource source, QObject* pParent = nullptr);
    void Forget();

protected:
    bool filterAcceptsRow(int nSourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_bRemove;
    ZaiAssignSource m_source;
    mutable QHash<QString, bool> m_kept;
};

class CZaiAssignDlg : public QFileDialog
{
    Q_OBJECT

public:
    static constexpr UINT IDS_TITLE_ADD = 23334;
    static constexpr UINT IDS_TITLE_REMOVE = 23335;

    // strFilter: the program's control-file filter ("... (*.MUR)");
    // strFolder: where the listing starts ("File Settings"/"Admin Path").
    CZaiAssignDlg(bool bRemove, ZaiAssignSource source, const QString& strFilter, const QString& strFolder,
        QWidget* pParent = nullptr);

    bool IsRemoveMode() const { return m_bRemove; }
    CZaiAssignFilter* Filter() const { return m_pFilter; }

private:
    bool m_bRemove;
    CZaiAssignFilter* m_pFilter = nullptr;
};
