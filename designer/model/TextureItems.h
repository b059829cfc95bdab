// CTextureItems, the background textures record of CAPI and ACASI interviews.
#pragma once

#include "common/BlockItems.h"

#include <QByteArray>

class CBuildAIItems;
class COptsItems;

// Auxiliary index 8. Stored form: DWORD size a; DWORD size b; then the bytes
// of texture a and of texture b, written directly without value leads.
// Texture a is the CAPI texture (texture choice 1), texture b the ACASI one
// (texture choice 2). The records hold bytes; brushes are made on the window side.
class CTextureItems : public CBlockItems
{
public:
    static constexpr WORD CURRENT_VERSION = 1;

    CTextureItems();
    void Initialize() override { InitData(); }
    bool MoveData(CBlock* pBlock) override;
    void InitData();

    // The texture of a texture choice (1 CAPI, 2 ACASI); empty for any other.
    QByteArray GetFillPattern(UINT nState) const;
    void FromBuildOptions(CBuildAIItems* pBuild, COptsItems* pOpts);
    void ToBuildOptions(CBuildAIItems* pBuild, COptsItems* pOpts) const;
    void FromDefaultOptions(COptsItems* pOpts);
    void ToDefaultOptions(COptsItems* pOpts) const;
    static bool DidPatternChange(const QByteArray& before, const QByteArray& after)
    {
        return before != after;
    }

    QByteArray m_textureA;
    QByteArray m_textureB;

private:
    QByteArray* TextureOfState(UINT nState);
};
