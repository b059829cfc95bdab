// A data file's handle that passes everything through and, at one chosen write or flush, makes it fail or
// kills the process there; and a paper-interview document that opens its file through one.
#pragma once

#include "dataentry/PelDoc.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kettest {

// Where a CFaultFile strikes. Writes and flushes are counted together from 0
// (nOp); a write may instead be chosen as the nth write (from 0) of a block of
// one of wTypes. At a write, the first dCut share of its bytes reach the file
// before a kill; a failed write puts none of them.
struct FaultPlan
{
    enum class Action { None, Fail, Kill };
    Action action = Action::None;
    int nOp = -1;
    std::vector<WORD> wTypes;
    int nOccurrence = -1;
    double dCut = 0.0;
};

class CFaultFile : public platform::File
{
public:
    CFaultFile(std::unique_ptr<platform::File> inner, FaultPlan plan,
        std::function<void(const std::string&)> onKill = {})
        : m_inner(std::move(inner))
        , m_plan(std::move(plan))
        , m_onKill(std::move(onKill))
    {
    }

    // The type of the block a write starts, 0 for bytes that are no block (the tail).
    static WORD BlockTypeOf(const void* buf, std::int64_t count)
    {
        const auto* p = static_cast<const BYTE*>(buf);
        if (count < 8 || p[0] != 0xBD || p[1] != 0xBD)
            return 0;
        return static_cast<WORD>(p[2] | (p[3] << 8));
    }

    std::int64_t Read(void* buf, std::int64_t count) override { return m_inner->Read(buf, count); }
    bool Write(const void* buf, std::int64_t count) override
    {
        const WORD wType = BlockTypeOf(buf, count);
        bool bStrike = m_nOps++ == m_plan.nOp;
        for (WORD w : m_plan.wTypes) {
            if (w == wType) {
                bStrike = bStrike || m_nTyped == m_plan.nOccurrence;
                ++m_nTyped;
                break;
            }
        }
        if (bStrike && m_plan.action == FaultPlan::Action::Fail) {
            m_plan.action = FaultPlan::Action::None;
            SetWriteError(platform::WriteError::DiskFull, QStringLiteral("no room (test)"));
            return false;
        }
        if (bStrike && m_plan.action == FaultPlan::Action::Kill) {
            const auto nCut = static_cast<std::int64_t>(m_plan.dCut * static_cast<double>(count));
            if (nCut > 0)
                m_inner->Write(buf, std::min(nCut, count - 1));
            Die("k " + std::to_string(wType) + " " + std::to_string(nCut) + " " + std::to_string(count)
                + "\n");
        }
        ClearError();
        if (m_inner->Write(buf, count))
            return true;
        SetWriteError(m_inner->LastWriteError(), m_inner->ErrorString());
        return false;
    }
    bool Seek(std::int64_t pos) override { return m_inner->Seek(pos); }
    std::int64_t Position() const override { return m_inner->Position(); }
    std::int64_t Length() const override { return m_inner->Length(); }
    bool SetLength(std::int64_t length) override { return m_inner->SetLength(length); }
    bool Flush() override
    {
        const bool ok = m_inner->Flush();
        if (m_nOps++ == m_plan.nOp && m_plan.action == FaultPlan::Action::Kill)
            Die("k flush\n");
        return ok;
    }
    QString Path() const override { return m_inner->Path(); }

    int GetOpCount() const { return m_nOps; }
    int GetTypedCount() const { return m_nTyped; }

private:
    [[noreturn]] void Die(const std::string& where)
    {
        if (m_onKill)
            m_onKill(where);
        ::raise(SIGKILL);
        ::_exit(9);
    }

    std::unique_ptr<platform::File> m_inner;
    FaultPlan m_plan;
    std::function<void(const std::string&)> m_onKill;
    int m_nOps = 0;
    int m_nTyped = 0;
};

// A paper-interview document whose file on disk is reached through a CFaultFile
// with the plan given before it opens.
class CFaultPelDoc : public CPelDoc
{
public:
    void SetPlan(FaultPlan plan, std::function<void(const std::string&)> onKill = {})
    {
        m_plan = std::move(plan);
        m_onKill = std::move(onKill);
    }
    CFaultFile* GetFaultFile() const { return m_pFault; }

    bool OnOpenDocument(const QString& path) override
    {
        std::unique_ptr<platform::DiskFile> file = platform::DiskFile::Open(
            path, platform::DiskFile::Mode::OpenOrCreate, platform::DiskFile::Share::Exclusive);
        if (!file)
            return false;
        auto fault = std::make_unique<CFaultFile>(std::move(file), m_plan, m_onKill);
        m_pFault = fault.get();
        return OpenOnFile(std::move(fault));
    }

private:
    FaultPlan m_plan;
    std::function<void(const std::string&)> m_onKill;
    CFaultFile* m_pFault = nullptr;
};

} // namespace kettest
