// COptionCommands, the document commands over the options, languages and elements at large: the three
// option sheets, the user options file and the resets, Language > Add and Delete, Options > Font,
// File > Properties and Tools > Global Changes.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <functional>
#include <vector>

class CMainFrame;
class CVekCmdUI;
class CVekDoc;
class QWidget;

class COptionCommands
{
public:
    static constexpr UINT ID_FILE_PROPERTIES = 32797;
    static constexpr UINT ID_OPTIONS_INTERVIEW = 32812;
    static constexpr UINT ID_OPTIONS_DATA = 32794;
    static constexpr UINT ID_OPTIONS_PRODUCT = 32809;
    static constexpr UINT ID_OPTIONS_FONT = 32888;
    static constexpr UINT ID_OPTIONS_USER_RESET = 32803;
    static constexpr UINT ID_OPTIONS_SYSTEM_RESET = 32804;
    static constexpr UINT ID_OPTIONS_USER_SAVE = 32807;
    static constexpr UINT ID_LANGUAGE_ADD = 32819;
    static constexpr UINT ID_LANGUAGE_DELETE = 32855;
    static constexpr UINT ID_TOOLS_GLOBAL = 32866;

    // What the commands need from the window they run in.
    struct Context
    {
        CVekDoc* pDoc = nullptr;
        QWidget* pParent = nullptr;
        // The main window's language list and menu; null in tests without one.
        CMainFrame* pMain = nullptr;
        // The list (row) view is the active view.
        bool bListView = true;
        std::function<void(const QString&)> status;
    };

    static bool Handles(UINT nID);
    static bool OnCommand(UINT nID, const Context& ctx);
    static bool OnUpdateCmdUI(CVekCmdUI& ui, const Context& ctx);

    static void OnInterviewOptions(const Context& ctx);
    static void OnDataOptions(const Context& ctx);
    static void OnProductOptions(const Context& ctx);
    static void OnSaveOptions(const Context& ctx);
    static void OnUserOptions(const Context& ctx);
    static void OnSystemOptions(const Context& ctx);
    static void OnLangAdd(const Context& ctx);
    static void OnLangDelete(const Context& ctx);
    static void OnFontOptions(const Context& ctx);
    static void OnFileProp(const Context& ctx);
    static void OnGlobal(const Context& ctx);

    // The languages the main window offers (the locale table without one).
    static std::vector<DWORD> OfferedLanguages(const Context& ctx);
    // Hook for tests: the file the save or open dialog gives; empty is Cancel.
    using FileChooser = QString (*)(QWidget* pParent, bool bSave);
    static FileChooser SetFileChooser(FileChooser chooser);
};
