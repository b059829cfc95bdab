// CShippingDoc, an outgoing shipment (.TRU): versions and interviews written into it for another site.
#pragma once

#include "warehouse/WhDoc.h"

class CVekIntData;
class CVekVersDict;

// A shipment file: kind word 0x40000000. Saving also leaves a byte copy beside it
// with "RCP" as its last three characters (the receipt the recipient posts back).
//
// StoreDictionary appends a version as every data file holds one:
//   0xB10B {UINT version index}; one 0xB109 block per variable;
//   0xB10C {UINT version index; the dictionary's header; variable directory}
// StoreInterview appends an interview:
//   0xB106 {UINT interview index; DWORD start time; 16 bytes version identity}
//   one value block per value (0xB107, or 0xB111 under the version's key), a combined
//   variable's parts right after it; the text of an automatic character-string
//   variable (flag word top nibble 0xA, automatic kind 6) without its markup
//   0xB108 {UINT interview index; interview properties; UINT version index;
//           UINT variable count and one DWORD value-block offset per variable}
class CShippingDoc : public CWhDoc
{
public:
    CShippingDoc();
    ~CShippingDoc() override;

    // Adds pDict as a new version of the shipment (nothing to do when it holds that
    // version already). The shipment's questionnaire identity becomes the
    // dictionary's title when it has none.
    virtual bool StoreDictionary(CVekVersDict* pDict);
    // Adds the interview (its version first, from its dictionary, when the shipment
    // lacks it) as a new entry. The caller has the interview's own version key
    // selected, as CIntDoc::GetInterview leaves it; the record itself is not changed.
    virtual bool StoreInterview(CVekIntData* pData);

    // Whether a variable's value is a character string the web service may have marked up.
    static bool IsMarkedUpString(DWORD dwFlags, UINT nAutoKind);
};
