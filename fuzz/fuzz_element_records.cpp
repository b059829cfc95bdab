// Fuzz target: the element records (skip, marker, comment, automatic variable, edit
// check, section, format, table, report, data, information), the response records
// and cards, and the variable dictionary reading arbitrary block content; what was
// read is written, read back and written again to the same bytes.
#include "common/Block.h"
#include "common/VekVar.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

class CountingPrompt : public platform::Prompt
{
public:
    void Show(const QString&, platform::Icon) override { ++m_nShown; }
    platform::Button Ask(const QString&, platform::Buttons, platform::Icon) override
    {
        return platform::Button::No;
    }
    int m_nShown = 0;
};

void Fill(CBlock& block, const std::uint8_t* data, std::size_t size)
{
    block.SetStoring(true);
    if (size > 0)
        block.PutBytes(data, static_cast<DWORD>(size));
    block.SetPosition(0);
}

QByteArray Bytes(const CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Low four bits (modulo 11) the kind; bit 5 an element inside a table.
std::unique_ptr<CElementItems> NewRecord(std::uint8_t selector)
{
    std::unique_ptr<CElementItems> pItems;
    switch ((selector & 0x0F) % 11) {
    case 0:
        pItems = std::make_unique<CSkipItems>();
        break;
    case 1:
        pItems = std::make_unique<CMarkerItems>();
        break;
    case 2:
        pItems = std::make_unique<CCommItems>();
        break;
    case 3:
        pItems = std::make_unique<CAutoItems>();
        break;
    case 4:
        pItems = std::make_unique<CEditItems>();
        break;
    case 5:
        pItems = std::make_unique<CSectItems>();
        break;
    case 6:
        pItems = std::make_unique<CFormatItems>();
        break;
    case 7:
        pItems = std::make_unique<CTableItems>();
        break;
    case 8:
        pItems = std::make_unique<CReportItems>();
        break;
    case 9:
        pItems = std::make_unique<CDataItems>();
        break;
    default:
        pItems = std::make_unique<CInfoItems>();
        break;
    }
    pItems->SetInTable((selector & 0x20) != 0);
    return pItems;
}

void CheckRecord(std::uint8_t selector, const std::uint8_t* data, std::size_t size)
{
    CBlock block;
    Fill(block, data, size);
    auto pItems = NewRecord(selector);
    if (!pItems->ParseData(&block, false))
        return;
    if ((selector & 0x10) != 0)
        pItems->Process(0x0407);
    CBlock packed;
    packed.SetPosition(0);
    // Every record read is written, a language added or not.
    Require(pItems->PackData(&packed));
    const QByteArray first = Bytes(packed);
    packed.SetPosition(0);
    auto pAgain = NewRecord(selector);
    Require(pAgain->ParseData(&packed, false));
    (void)pAgain->Changes(pItems.get());
    CBlock repacked;
    repacked.SetPosition(0);
    Require(pAgain->PackData(&repacked));
    Require(Bytes(repacked) == first);
    if (auto* pData = dynamic_cast<CDataItems*>(pAgain.get())) {
        (void)pData->GetTitle();
        CVekVar var;
        pData->SetVarMgmt(&var, nullptr, nullptr, 1);
    }
}

// A response record of the type and card kind the selector names, read at the
// element version given; or a response card.
void CheckResponse(std::uint8_t typeByte, std::uint8_t version, const std::uint8_t* data, std::size_t size)
{
    CBlock block;
    Fill(block, data, size);
    if ((typeByte & 0x80) != 0) {
        CCardItems card;
        if (!card.ParseData(&block, false))
            return;
        CBlock packed;
        packed.SetPosition(0);
        Require(card.PackData(&packed));
        const QByteArray first = Bytes(packed);
        packed.SetPosition(0);
        CCardItems again;
        Require(again.ParseData(&packed, false));
        CBlock repacked;
        repacked.SetPosition(0);
        Require(again.PackData(&repacked));
        Require(Bytes(repacked) == first);
        std::vector<CCodeItem> codes;
        std::vector<CCheckItem> checks;
        Require(again.CopySetTo(&codes) + again.CopySetTo(&checks)
            == static_cast<int>(again.m_arrCodes.size() + again.m_arrChecks.size()));
        return;
    }
    static COptsItems opts;
    const int iType = typeByte & 0x1F;
    const int iKind = (typeByte >> 5) & 0x3;
    auto pItems = MakeResponseItems(iType, iKind, &opts);
    const DWORD dwStart = block.GetPosition();
    if (!pItems->Read(block, version))
        return;
    Require(block.GetPosition() >= dwStart && block.GetPosition() <= block.GetDataLength());
    CBlock packed;
    packed.SetPosition(0);
    Require(pItems->Write(packed));
    const QByteArray first = Bytes(packed);
    packed.SetPosition(0);
    auto pAgain = MakeResponseItems(iType, iKind, &opts);
    Require(pAgain->Read(packed, RESP_WRITE_VERSION));
    Require(packed.GetPosition() == packed.GetDataLength());
    CBlock repacked;
    repacked.SetPosition(0);
    Require(pAgain->Write(repacked));
    Require(Bytes(repacked) == first);
    Require(!pAgain->AnyChange(pItems.get()) && !pAgain->AnyChangeToTest(pItems.get()));
    // The members that the pages and the build call on what a file held.
    CVekVar var;
    pAgain->SetVarMgmt(&var, &opts, nullptr, 1);
    for (UINT n = 0; n < pAgain->GetMaxTestTypes(); ++n) {
        QString strLabel;
        Require(pAgain->GetTestLabel(n, strLabel));
        (void)pAgain->CalcTestValue(n);
    }
    (void)pAgain->CorrectTest();
    Require(pAgain->ValidateTest());
}

void CheckDict(std::uint8_t selector, const std::uint8_t* data, std::size_t size, CountingPrompt& prompt)
{
    CBlock block;
    Fill(block, data, size);
    CVarDict dict;
    dict.SetVersion((selector & 1) != 0 ? 2 : 1);
    const int nShown = prompt.m_nShown;
    if (!dict.ParseDict(&block)) {
        // A refused dictionary says so, is empty and leaves the block where it was.
        Require(prompt.m_nShown == nShown + 1);
        Require(dict.GetSize() == 0);
        Require(block.GetPosition() == 0);
        return;
    }
    Require(prompt.m_nShown == nShown);
    dict.SetVersion(2);
    CBlock packed;
    packed.SetPosition(0);
    dict.PackDict(&packed);
    const QByteArray first = Bytes(packed);
    packed.SetPosition(0);
    CVarDict again;
    again.SetVersion(2);
    Require(again.ParseDict(&packed));
    Require(again.GetSize() == dict.GetSize());
    CBlock repacked;
    repacked.SetPosition(0);
    again.PackDict(&repacked);
    Require(Bytes(repacked) == first);
    (void)dict.MakeName(QStringLiteral("VARIABLE"));
}

} // namespace

// The first byte chooses what reads the rest: bit 7 the dictionary (bit 0 its
// version); bit 6 a response record, whose type byte (low five bits the type,
// the next two the card kind, bit 7 a response card instead) and element
// version byte come next; else an element record (low four bits modulo 11; bit 4
// adds a language, bit 5 places it inside a table).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    static CountingPrompt prompt;
    static platform::ScopedPrompt scoped(&prompt);
    const std::uint8_t selector = data[0];
    if ((selector & 0x80) != 0)
        CheckDict(selector, data + 1, size - 1, prompt);
    else if ((selector & 0x40) != 0 && size >= 3)
        CheckResponse(data[1], data[2], data + 3, size - 3);
    else if ((selector & 0x40) != 0)
        return 0;
    else
        CheckRecord(selector, data + 1, size - 1);
    return 0;
}
