// Build > Data Entry Application in a specification window.
#include "designer/shell/BuildDEHost.h"

#include "designer/build/BuildDE.h"
#include "designer/shell/BuildCommands.h"

bool OnBuildDataEntry(CVekDoc* pDoc, CVekFrame* pFrame)
{
    CBuildWindowHost host(pDoc, pFrame);
    CBuildDE build(*pDoc, host);
    const bool bOk = build.OnBuildDE();
    host.SaveWriteBacks();
    return bOk;
}
