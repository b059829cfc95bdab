// Build > Data Entry Application in a specification window, through the builds' window host.
#pragma once

class CVekDoc;
class CVekFrame;

// Builds the document's data-entry control file with the designer's save
// dialog, boxes, progress and validation window; false when nothing was built.
bool OnBuildDataEntry(CVekDoc* pDoc, CVekFrame* pFrame);
