// Shared pieces of the block document tests: a concrete document, row contents and a hand-made block walker.
#pragma once

#include "common/Block.h"
#include "designer/model/BlockDoc.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace blockdoctest {

// The document under test: the base needs only the defaults hook filled.
class CTestDoc : public CBlockDoc
{
public:
    CBlockItems* GetDefaults() override { return nullptr; }
    using CBlockDoc::m_nAnchor;
};

// A save dialog that answers with a fixed name and flags.
class FixedHost : public CBlockDocHost
{
public:
    bool PromptSaveName(
        const QString& title, QString& path, bool& bDiscardAfterCopy, bool& bAlwaysDiscard) override
    {
        lastTitle = title;
        proposed = path;
        if (!answer)
            return false;
        path = name;
        bDiscardAfterCopy = discardAfterCopy;
        bAlwaysDiscard = alwaysDiscard;
        return true;
    }
    bool answer = true;
    QString name;
    bool discardAfterCopy = false;
    bool alwaysDiscard = false;
    QString lastTitle;
    QString proposed;
};

// A row's data block: a lead word (kind 1, version 1) and one text.
inline void FillData(CBlock& block, const QString& text)
{
    block.SetStoring(true);
    block.PutUint(0x00010001);
    block.Put(text);
}

// The text of a row's data block, or "<unreadable>".
inline std::string RowText(CBlockDoc& doc, UINT nRow)
{
    CBlock block(GROW_RECORD);
    if (!doc.GetData(nRow, &block))
        return "<unreadable>";
    block.SetStoring(false);
    UINT lead = 0;
    QString text;
    if (!block.GetUint(lead) || !block.Get(text))
        return "<unreadable>";
    return text.toStdString();
}

// Every row as "title=text", in order.
inline std::vector<std::string> Rows(CBlockDoc& doc)
{
    std::vector<std::string> out;
    for (UINT i = 0; i < doc.GetRowCount(); ++i)
        out.push_back(doc.GetTitle(i).toStdString() + "=" + RowText(doc, i));
    return out;
}

// Inserts a row of kind nType at the active row and stores it with its text.
inline bool AddRow(CBlockDoc& doc, UINT nType, const QString& title, const QString& text)
{
    if (!doc.InsertAtActive(nType))
        return false;
    doc.SetTitle(title);
    CBlock block(GROW_RECORD);
    FillData(block, text);
    return doc.PutData(&block);
}

// Stores a new version of the active row.
inline bool ReplaceRow(CBlockDoc& doc, const QString& title, const QString& text)
{
    doc.SetTitle(title);
    CBlock block(GROW_RECORD);
    FillData(block, text);
    return doc.PutData(&block);
}

// One block as found by walking the bytes from the documented lead layout
// (WORD 0xBDBD, WORD type, DWORD length, then the data).
struct FoundBlock
{
    qsizetype offset;
    unsigned type;
    unsigned length;
};

inline unsigned Get16(const QByteArray& b, qsizetype at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

inline unsigned Get32(const QByteArray& b, qsizetype at)
{
    return Get16(b, at) | (Get16(b, at + 2) << 16);
}

// Walks the blocks from offset 0, over the tails of earlier saves, until the bytes
// left are no whole block (the last tail).
inline std::vector<FoundBlock> WalkBlocks(const QByteArray& bytes)
{
    std::vector<FoundBlock> out;
    qsizetype at = 0;
    while (at + 8 <= bytes.size()) {
        if (Get16(bytes, at) != 0xBDBD) {
            // A save's 8-byte tail, with more blocks appended after it.
            if (at + 16 <= bytes.size() && Get16(bytes, at + 8) == 0xBDBD) {
                at += 8;
                continue;
            }
            break;
        }
        const unsigned len = Get32(bytes, at + 4);
        if (at + 8 + static_cast<qsizetype>(len) > bytes.size())
            break;
        out.push_back({ at, Get16(bytes, at + 2), len });
        at += 8 + len;
    }
    return out;
}

// The n-th tagged field of a block as (tag, value) for 4-byte fields.
inline std::pair<unsigned, unsigned> Field4(const QByteArray& bytes, const FoundBlock& block, int n)
{
    qsizetype at = block.offset + 8;
    for (int i = 0; i < n; ++i)
        at += 4 + Get16(bytes, at + 2);
    return { Get16(bytes, at), Get32(bytes, at + 4) };
}

// The transaction types in file order.
inline std::vector<unsigned> TransactionTypes(const QByteArray& bytes)
{
    std::vector<unsigned> out;
    for (const FoundBlock& b : WalkBlocks(bytes)) {
        if (b.type == 0xB10A) {
            const auto [tag, value] = Field4(bytes, b, 0);
            EXPECT_EQ(tag, 0xB204u);
            out.push_back(value);
        }
    }
    return out;
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace blockdoctest
