// CSettingsCommands, the document commands of this folder: Tools > Audio Files, Options > Build Options and
// Language > Translations.
#pragma once

#include "designer/build/AudioRenamer.h"
#include "platform/Types.h"

#include <functional>

class CVekCmdUI;
class CVekDoc;
class QWidget;

class CSettingsCommands
{
public:
    static constexpr UINT ID_TOOLS_AUDIO_FILES = 32867;
    static constexpr UINT ID_OPTIONS_BUILD = 32909;
    static constexpr UINT ID_LANGUAGE_TRANSLATIONS = 32820;

    static bool Handles(UINT nID)
    {
        return nID == ID_TOOLS_AUDIO_FILES || nID == ID_OPTIONS_BUILD || nID == ID_LANGUAGE_TRANSLATIONS;
    }
    // Runs a command of this folder on the document; false for any other id.
    // strStatus shows a text in the main window's status bar.
    static bool OnCommand(
        UINT nID, CVekDoc* pDoc, QWidget* pParent, const std::function<void(const QString&)>& status = {});
    // Enables the commands of this folder; false for any other id.
    static bool OnUpdateCmdUI(CVekCmdUI& ui);

    // Tools > Audio Files: the renaming dialog, then the renaming. The dialog
    // is left out when pOptions is given (tests and scripted use).
    static CAudioRenamer::Result OnAudioFiles(CVekDoc* pDoc, QWidget* pParent,
        const std::function<void(const QString&)>& status, const CAudioRenameOptions* pOptions = nullptr);
    // Options > Build Options.
    static void OnEditBuildOptions(CVekDoc* pDoc, QWidget* pParent);
};
