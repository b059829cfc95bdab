// CLocalWhDoc, the local warehouse (.HOB): finding an interview, its title, and the reconciliation calls.
#pragma once

#include "warehouse/WhDoc.h"

#include <QString>

class CVekIntData;

// The main window's Export command; enabled while the warehouse has a standard version.
inline constexpr int WH_CMD_EXPORT = 32826;

// The version reconciliation services the warehouse calls. The reconciliation part
// installs one (SetReconciliation); until then every call reports that nothing was done.
class IWhReconciliation
{
public:
    virtual ~IWhReconciliation() = default;
    // Whether version nVersion of pDoc is reconciled to its standard version.
    virtual bool Reconciled(CWhDoc* pDoc, UINT nVersion) = 0;
    // Makes version nVersion of pDoc the standard version.
    virtual bool Standardize(CWhDoc* pDoc, UINT nVersion) = 0;
    // Converts interview nEntry of pDoc to the standard version.
    virtual bool Convert(CWhDoc* pDoc, UINT nEntry) = 0;
    // Drops version nVersion's reconciliation.
    virtual bool DeReconcile(CWhDoc* pDoc, UINT nVersion) = 0;
};

// The local warehouse: kind word 0x80000000.
class CLocalWhDoc : public CWhDoc
{
public:
    CLocalWhDoc();
    ~CLocalWhDoc() override;

    // The entry of a live (not deleted) interview that is the same interview as
    // pData (same start and end time, site, subject and qualifier identifiers); -1 when none.
    virtual int FindInterview(const CVekIntData* pData);
    virtual bool Reconciled(UINT nVersion);
    virtual bool Standardize(UINT nVersion);
    virtual bool Convert(UINT nEntry);
    virtual bool DeReconcile(UINT nVersion);
    // The file name without an extension of up to three characters.
    QString GetFileTitle() const;
    // The Export command (WH_CMD_EXPORT) is enabled when a standard version exists.
    bool CanExport() const;

    // Installs the reconciliation services (not owned; null: none) and returns the previous ones.
    static IWhReconciliation* SetReconciliation(IWhReconciliation* pRecon);
};
