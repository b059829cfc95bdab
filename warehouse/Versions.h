// The rules behind the Questionnaire Versions dialog and the version details sheet, without windows:
// CVersionsList (rows, standard and deletion marks, OK), CVarSubsets (the standard's export subsets) and
// CConvMap (a version variable's mapping on the conversion page).
#pragma once

#include "common/ExclusionList.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CVekVar;
class CVekVersDict;
class CWhDoc;

inline constexpr char MSG_VERSION_DELETED[] = "This version has been deleted."; // 119
inline constexpr char MSG_NAMES_UNIQUE[]
    = "Version names must be unique.  Please assign a different name."; // 120
inline constexpr char MSG_VERSION_HAS_INTS[]
    = "This version cannot be deleted until all its interviews have been converted or removed."; // 121
inline constexpr char MSG_STANDARD_NOT_DELETED[]
    = "This version cannot be deleted because it is marked as the Standard Version."; // 153
inline constexpr char MSG_RECONCILE_NOW[] = "This version is not the current standard and has not yet been "
                                            "reconciled to the standard.  Reconcile now?"; // 212
inline constexpr char MSG_UNDO_RECONCILE[]
    = "This version has been reconciled to the current standard.  Are you "
      "sure you want to undo that reconciliation?"; // 225
inline constexpr char MSG_FIELD_REQUIRED[] = "This field is required."; // 282
inline constexpr char MSG_SELECT_SUBSET[] = "Please select a subset from list."; // 285
inline constexpr char MSG_NAME_LETTER[] = "Name must begin with a letter."; // 288
inline constexpr char MSG_NAME_IN_LIST[] = "Name is already in list.  Do you wish to replace?"; // 289
inline constexpr char TEXT_DESIGNER_SUBSET[] = "<settings from Dividi Dudodi>";

// Version row pictures.
enum VersionPicture { VPIC_DELETED = 0, VPIC_NOT_RECONCILED = 1, VPIC_RECONCILED = 2, VPIC_STANDARD = 3 };

// The versions dialog's rows and marks; nothing reaches the warehouse before Apply.
class CVersionsList
{
public:
    struct Row
    {
        UINT nVersion = 0;
        QString strName;
        QString strShown; // the name as the list opened with it
        QString strDated;
        QString strAdmin; // language abbreviation, a blank, the mode
        bool bDelete = false;
    };

    explicit CVersionsList(CWhDoc* pDoc);

    const std::vector<Row>& Rows() const { return m_rows; }
    void SetName(int nRow, const QString& strName);
    int StandardRow() const { return m_nStdRow; }
    int Picture(int nRow) const;

    // Each returns an empty text on success, else the message to show.
    QString SetStandard(int nRow);
    QString ToggleDelete(int nRow);
    // Whether Details and Delete apply to the row (not for the standard marked in this dialog).
    bool CanChange(int nRow) const;
    // A reconciled version that is not the standard.
    bool CanUndoReconcile(int nRow) const;
    // The row whose name is not unique, or -1.
    int DuplicateNameRow() const;
    // OK: names checked (false and the row in nBadRow when one repeats), then the
    // deletions, the standard and the names go to the warehouse.
    bool Apply(int& nBadRow);

private:
    CWhDoc* m_pDoc;
    std::vector<Row> m_rows;
    int m_nStdRow = -1;
};

// The working include/exclude state of the standard version's variables page, and
// its saved subsets.
class CVarSubsets
{
public:
    // piChosen, when given, is the warehouse's remembered export subset of this
    // version: it keeps naming the same subset as subsets are replaced and deleted.
    explicit CVarSubsets(CVekVersDict* pDict, int* piChosen = nullptr);

    // 0 included, 1 excluded ("*"), 2 identifier (always included).
    int State(int nVar) const;
    void SetExcluded(const std::vector<int>& vars, bool bExclude);
    // Reset to the designer's settings (-1) or to saved subset nSubset.
    void Reset(int nSubset);
    // Names of the saved subsets, with their descriptions.
    std::vector<std::pair<QString, QString>> Subsets() const;
    // The saved subset named strName (case-insensitive), or -1.
    int FindSubset(const QString& strName) const;
    // The name check of the save dialog: an empty text, or the message.
    static QString CheckName(const QString& strName);
    // Stores the working state as a named subset, replacing one of the same name.
    void Save(const QString& strName, const QString& strLabel);
    void Delete(int nSubset);
    bool IsChanged() const { return m_bChanged; }
    const CExclusionList& Working() const { return m_working; }

private:
    CVekVersDict* m_pDict;
    int* m_piChosen;
    CExclusionList m_working;
    bool m_bChanged = false;
};

// The conversion kinds the conversion page offers, in its list's order.
struct ConvKind
{
    const char* text;
    int iState;
};
inline constexpr ConvKind kConvKinds[] = { { "Identical", 40 }, { "Name change", 30 }, { "Equivalent", 25 },
    { "Meaning", 20 }, { "Recode needed", 10 } };

// The conversion page: each version variable's target and kind, and how many version
// variables map to each standard variable.
class CConvMap
{
public:
    CConvMap(CVekVersDict* pVer, CVekVersDict* pStd);
    int Count(int nStdVar) const;
    // Maps version variable nVar to standard variable iTarget (-1: none) with the state.
    void SetMapping(int nVar, int iTarget, int iState);
    // Makes a new standard variable from version variable nVar (kept even when the
    // dialog is cancelled); its index, or -1 with the reason in strError.
    int NewTarget(int nVar, QString& strError);
    bool IsChanged() const { return m_bChanged; }

private:
    CVekVersDict* m_pVer;
    CVekVersDict* m_pStd;
    std::vector<int> m_counts;
    bool m_bChanged = false;
};
