// CTextureItems: the two stored textures, read with their sizes checked, and their copies to and from the
// options.
#include "designer/model/TextureItems.h"

#include "common/Block.h"
#include "designer/model/BuildItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/VekDoc.h"

namespace {

// Reads `dwSize` raw bytes into `texture`. A size larger than what the block
// still holds is refused before anything is allocated, leaving the texture empty.
bool ReadTexture(CBlock* pBlock, DWORD dwSize, QByteArray& texture)
{
    // The texture is cleared first, so any refused or failed read leaves it empty; a size of 0 is
    // a good, empty texture.
    texture.clear();
    if (dwSize == 0)
        return true;
    const DWORD dwPos = pBlock->GetPosition();
    const DWORD dwEnd = pBlock->GetDataLength();
    // The test compares against the bytes still left instead of adding dwPos and dwSize, so it
    // cannot overflow; the first test keeps the subtraction from wrapping. Example: position 8,
    // length 20 and size 13 are refused, because 13 > 12.
    if (dwPos > dwEnd || dwSize > dwEnd - dwPos)
        return false;
    // The bytes go into a temporary first, so a short read never leaves a partly filled texture
    // behind.
    QByteArray read(static_cast<qsizetype>(dwSize), Qt::Uninitialized);
    if (pBlock->GetBytes(read.data(), dwSize) != dwSize)
        return false;
    texture = std::move(read);
    return true;
}

} // namespace

CTextureItems::CTextureItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(AUX_TEXTURES);
}

void CTextureItems::InitData()
{
    m_textureA.clear();
    m_textureB.clear();
}

bool CTextureItems::MoveData(CBlock* pBlock)
{
    // Both sizes are written before either byte run, so a reader knows both lengths before it
    // reads any texture bytes.
    if (pBlock->IsStoring()) {
        pBlock->PutDword(static_cast<DWORD>(m_textureA.size()));
        pBlock->PutDword(static_cast<DWORD>(m_textureB.size()));
        if (!m_textureA.isEmpty())
            pBlock->PutBytes(m_textureA.constData(), static_cast<DWORD>(m_textureA.size()));
        if (!m_textureB.isEmpty())
            pBlock->PutBytes(m_textureB.constData(), static_cast<DWORD>(m_textureB.size()));
        return true;
    }
    DWORD dwSizeA = 0;
    DWORD dwSizeB = 0;
    // If either size is missing, both textures are cleared and the load fails.
    if (!pBlock->GetDword(dwSizeA) || !pBlock->GetDword(dwSizeB)) {
        InitData();
        return false;
    }
    // ReadTexture has already emptied texture A, so clearing B here leaves both empty after a
    // failure on A.
    if (!ReadTexture(pBlock, dwSizeA, m_textureA)) {
        m_textureB.clear();
        return false;
    }
    // A failure on B keeps texture A as it was read and leaves B empty.
    return ReadTexture(pBlock, dwSizeB, m_textureB);
}

QByteArray* CTextureItems::TextureOfState(UINT nState)
{
    // A null result lets callers skip the copy for a choice other than 1 or 2.
    return nState == 1 ? &m_textureA : nState == 2 ? &m_textureB : nullptr;
}

QByteArray CTextureItems::GetFillPattern(UINT nState) const
{
    return nState == 1 ? m_textureA : nState == 2 ? m_textureB : QByteArray();
}

void CTextureItems::FromBuildOptions(CBuildAIItems* pBuild, COptsItems* pOpts)
{
    (void)pOpts;
    if (!pBuild)
        return;
    // An ACASI build uses texture B (choice 2); every other build mode uses texture A.
    if (QByteArray* pTexture = TextureOfState(pBuild->m_nMode == BUILD_ACASI ? 2 : 1))
        *pTexture = pBuild->GetFillPattern();
}

void CTextureItems::ToBuildOptions(CBuildAIItems* pBuild, COptsItems* pOpts) const
{
    (void)pOpts;
    if (pBuild)
        pBuild->SetFillPattern(GetFillPattern(pBuild->m_nMode == BUILD_ACASI ? 2 : 1));
}

void CTextureItems::FromDefaultOptions(COptsItems* pOpts)
{
    if (!pOpts)
        return;
    // A texture choice other than 1 or 2 gives a null pointer, so nothing is copied.
    if (QByteArray* pTexture = TextureOfState(static_cast<UINT>(pOpts->m_nTextureChoice)))
        *pTexture = pOpts->m_texturePattern;
}

void CTextureItems::ToDefaultOptions(COptsItems* pOpts) const
{
    // For a choice other than 1 or 2, GetFillPattern returns an empty array, so the options'
    // pattern is cleared.
    if (pOpts)
        pOpts->m_texturePattern = GetFillPattern(static_cast<UINT>(pOpts->m_nTextureChoice));
}
