// Helpers shared by the specification document tests: documents in memory, rows, reopening.
#pragma once

#include "common/Block.h"
#include "designer/model/VekDoc.h"
#include "platform/File.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace vekdoctest {

inline QByteArray FileBytes(CVekDoc& doc)
{
    return static_cast<const platform::MemFile*>(doc.GetFile())->Data();
}

// A new specification held in memory.
inline std::unique_ptr<CVekDoc> NewDoc()
{
    auto pDoc = std::make_unique<CVekDoc>();
    EXPECT_TRUE(pDoc->OpenDocumentOnFile(std::make_unique<platform::MemFile>(), false));
    return pDoc;
}

inline std::unique_ptr<CVekDoc> OpenBytes(const QByteArray& bytes, bool* pbOpened = nullptr)
{
    auto pDoc = std::make_unique<CVekDoc>();
    const bool bOpened = pDoc->OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes), false);
    if (pbOpened)
        *pbOpened = bOpened;
    else
        EXPECT_TRUE(bOpened);
    return pDoc;
}

// Saves the document and opens what it saved in a new document.
inline std::unique_ptr<CVekDoc> SaveAndReopen(CVekDoc& doc)
{
    EXPECT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    return OpenBytes(FileBytes(doc));
}

// Inserts an element of nType at nRow and stores it with one UINT of data;
// a table or edit check gets its range first (dwRange, flagging with its bit).
inline void AddRow(CVekDoc& doc, UINT nRow, UINT nType, UINT nPayload, DWORD dwRange = 0)
{
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(nType));
    doc.SetTitle(QStringLiteral("Row %1").arg(nPayload));
    if (dwRange != 0)
        doc.SetDataWord(nRow, dwRange, nType == ITEM_TABLE ? ROW_IN_TABLE : ROW_IN_EDIT);
    CBlock data(GROW_RECORD);
    data.SetStoring(true);
    data.PutUint(nPayload);
    ASSERT_TRUE(doc.PutData(&data));
}

// The nesting bits of every element row, "T" in a table, "E" in an edit check,
// "TE" both, "." neither; rows separated by blanks.
inline std::string Nesting(CVekDoc& doc)
{
    std::string out;
    for (UINT n = 0; n < doc.GetRowCount(); ++n) {
        const DWORD dwFlags = doc.GetRowFlags(n);
        std::string cell;
        if (dwFlags & ROW_IN_TABLE)
            cell += 'T';
        if (dwFlags & ROW_IN_EDIT)
            cell += 'E';
        out += (out.empty() ? "" : " ") + (cell.empty() ? std::string(".") : cell);
    }
    return out;
}

} // namespace vekdoctest
