// CReconDoc, a version reconciliation file (.LVN): exporting a warehouse's versions and reconciliations into
// it.
#pragma once

#include "warehouse/WhDoc.h"

// A reconciliation file: kind word 0x20000000; versions only, no interviews. Each
// version is a dictionary (0xB10B, variables, 0xB10C) and its extra block 0xB10F with
// the export subsets; the trailer's standard index names the standard version.
// Opened by anything but Export Reconciliations (m_bWritingRecons), CWhDoc merges the
// file into the open warehouse and does not keep it open.
class CReconDoc : public CWhDoc
{
public:
    CReconDoc();
    ~CReconDoc() override;

    // Writes every readable version of pWarehouse into this (new, open) file with its
    // subsets and font, the standard index mapped, then saves and closes. On failure
    // (a refused password, a write error) 256 is shown and the file is cut back to what
    // it held before.
    bool SaveRecons(CWhDoc* pWarehouse);
};
