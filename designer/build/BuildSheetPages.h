// CBuildSheetPages, which pages each product's build-option sheet shows, the products of Options > Build
// Options, and the skip report's proposed file name.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

class CBuildSheetPages
{
public:
    enum PageKind : int {
        PAGE_AI_OPERATIONS,
        PAGE_AI_KEYBOARD,
        PAGE_AI_APPEARANCE,
        PAGE_AI_COLORS,
        PAGE_AI_DATETIME,
        PAGE_AI_AUDIO,
        PAGE_AI_REPORTS,
        PAGE_AI_FILES,
        PAGE_QX_LAYOUT,
        PAGE_QX_FONTS,
        PAGE_DE_OPERATIONS,
        PAGE_WEB_OPERATIONS,
        PAGE_WEB_DATES,
        PAGE_CODEBOOK,
        PAGE_SKIP_REPORT,
    };
    struct Page
    {
        PageKind kind;
        const char* pszTitle;
        UINT nDialog;
    };
    struct Product
    {
        const char* pszName;
        UINT nMode;
    };

    // The pages of mode nMode's sheet in order; none for a mode without build options.
    static std::vector<Page> Pages(UINT nMode);
    // The products of the category tree, in order.
    static const std::vector<Product>& Products();
    // The caption over a page of the category dialog: "product:  page".
    static QString Caption(const QString& strProduct, const QString& strPage);
    // The modes whose save dialog has an Options button.
    static bool HasOptions(UINT nMode);
    // The skip report's file name after its sheet: the prefix and the item ID
    // when the item ID goes into the name, else the language's own file name.
    static QString SkipReportFileName(bool bItemIdInName, const QString& strPrefix, const QString& strItemId,
        const QString& strLangFileName);
};
