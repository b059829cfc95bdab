// CBuildSheetPages: the page tables of the build-option sheets.
#include "designer/build/BuildSheetPages.h"

#include "designer/model/VekDoc.h"

std::vector<CBuildSheetPages::Page> CBuildSheetPages::Pages(UINT nMode)
{
    // Modes 3, 4, 6 and 8 share one list built on the same four opening pages; every other listed
    // mode has a fixed list, and an unknown mode gets none.
    switch (nMode) {
    case 3:
    case 4:
    case 6:
    case 8: {
        std::vector<Page> pages = {
            { PAGE_AI_OPERATIONS, "Operations", 228 },
            { PAGE_AI_KEYBOARD, "Keyboard", 493 },
            { PAGE_AI_APPEARANCE, "Appearance", 230 },
            { PAGE_AI_COLORS, "Colors", 0 },
        };
        // Mode 6 alone lacks the date and time page and modes 4 and 6 alone get the audio page, so
        // mode 4 shows eight pages and modes 3, 6 and 8 seven.
        if (nMode != 6)
            pages.push_back({ PAGE_AI_DATETIME, "Date and Time", 244 });
        if (nMode == 4 || nMode == 6)
            pages.push_back({ PAGE_AI_AUDIO, "Audio", 229 });
        pages.push_back({ PAGE_AI_REPORTS, "Summary Reports", 358 });
        pages.push_back({ PAGE_AI_FILES, "External Files", 383 });
        return pages;
    }
    case BUILD_PAPER_INTERVIEWER:
    case BUILD_PAPER_SELF:
        return { { PAGE_QX_LAYOUT, "Layout", 236 }, { PAGE_QX_FONTS, "Fonts", 0 } };
    case BUILD_DATAENTRY:
        return { { PAGE_DE_OPERATIONS, "Operations", 184 } };
    case BUILD_WEB:
        return { { PAGE_WEB_OPERATIONS, "Operations", 390 }, { PAGE_WEB_DATES, "Dates", 463 } };
    case BUILD_CODEBOOK:
        return { { PAGE_CODEBOOK, "Contents", 460 } };
    case BUILD_SKIP_REPORT:
        return { { PAGE_SKIP_REPORT, "Report", 473 } };
    default:
        return {};
    }
}

const std::vector<CBuildSheetPages::Product>& CBuildSheetPages::Products()
{
    // Built once on first call; every caller gets the same vector by reference.
    static const std::vector<Product> products = {
        { "Paper Questionnaire (Interviewer)", BUILD_PAPER_INTERVIEWER },
        { "Paper Questionnaire (Self-Admin)", BUILD_PAPER_SELF },
        { "Data Entry", BUILD_DATAENTRY },
        { "CAPI", BUILD_CAPI },
        { "ACASI", BUILD_ACASI },
        { "Web", BUILD_WEB },
        { "Codebook", BUILD_CODEBOOK },
        { "Skip-Edit Check Report", BUILD_SKIP_REPORT },
    };
    return products;
}

QString CBuildSheetPages::Caption(const QString& strProduct, const QString& strPage)
{
    // Two blanks separate the parts: "CAPI" and "Keyboard" give "CAPI:  Keyboard".
    return QStringLiteral("%1:  %2").arg(strProduct, strPage);
}

bool CBuildSheetPages::HasOptions(UINT nMode)
{
    // Modes 6 and 8 have pages yet report no options; every mode Pages leaves empty reports none
    // either.
    return !Pages(nMode).empty() && nMode != 6 && nMode != 8;
}

QString CBuildSheetPages::SkipReportFileName(
    bool bItemIdInName, const QString& strPrefix, const QString& strItemId, const QString& strLangFileName)
{
    // One blank joins prefix and item ID, so "SKIP" and "A1" give "SKIP A1"; the language file
    // name is used only when the item ID stays out of the name.
    if (bItemIdInName)
        return QStringLiteral("%1 %2").arg(strPrefix, strItemId);
    return strLangFileName;
}
