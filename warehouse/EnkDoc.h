// CEnkDoc, an encrypted data copy (.ENK) opened as a warehouse source through a private plain copy.
#pragma once

#include "warehouse/WhDoc.h"

#include <QString>

#include <memory>

namespace platform {
class File;
class PrivateWorkDir;
}
class CDecodeKeyPair;

// Opening decrypts the .ENK into a data file in the user's private temporary folder
// and opens that file as a source; the document's path is the plain copy's.
//
// The .ENK is the only lasting copy of those interviews until a warehouse holds them,
// so it is deleted only by OnTransferCommitted (the receiving warehouse and the
// source's transfer marks were saved). The plain copy never outlives the document:
// it goes when the document closes (DeleteContents) or is destroyed; a copy left by a
// killed program goes when the next encrypted copy has been opened.
class CEnkDoc : public CWhDoc
{
public:
    CEnkDoc();
    ~CEnkDoc() override;

    bool OnOpenDocument(const QString& path) override;
    // The same with the .ENK already open (null: it could not be; a MemFile in tests and
    // fuzzing); path names it. The file is let go of once decrypted.
    bool OpenOnEncFile(std::unique_ptr<platform::File> pEnc, const QString& path);
    void DeleteContents() override;
    void OnTransferCommitted() override;

    // The key store the recipients' key pairs are looked for in (empty: the user's own).
    void SetKeyStoreFolder(const QString& strFolder) { m_strStoreFolder = strFolder; }
    // A key pair already open to decrypt with (not owned; null: the reader opens the store's own).
    void UseKeyPair(CDecodeKeyPair* pPair) { m_pKeyPair = pPair; }
    // The .ENK this document was opened from, and its plain copy (empty when closed).
    const QString& GetEncPath() const { return m_strEncPath; }
    const QString& GetPlainPath() const { return m_strPlainPath; }

private:
    // Removes the plain copy and the private folder made for it.
    void RemovePlainCopy();

    QString m_strStoreFolder;
    CDecodeKeyPair* m_pKeyPair = nullptr;
    QString m_strEncPath;
    QString m_strPlainPath;
    // Held while the copy exists, so another program can tell it from a killed one's leftover.
    std::unique_ptr<platform::PrivateWorkDir> m_pPlainDir;
    bool m_bOpening = false;
};
