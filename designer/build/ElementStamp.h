// StampElementVariable: what a built variable keeps of the element that collects it, in every build.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QString>

class CDataItems;
class CVekDoc;
class CVekVar;

// Marks var (and its parts) with the element of row nRow that collects it: the
// row's identity pair, which the row keeps through every later edit and every
// later version of the specification, and nItem, the first control-file item
// that asks it. The warehouse recognises a variable of one version in another
// by that pair, so every build of a specification stamps an element's variable
// alike, whatever file, size or mode it builds. False when the row's header does
// not read; the variable is then left as it was.
bool StampElementVariable(CVekDoc& doc, UINT nRow, CVekVar& var, UINT nItem);

// The same for a data element, which also gives the variable its question text
// as the warehouse compares it between versions: the text of the document's
// current language, plain, without speech markup, the category code in place of
// "&C" inside tables, and its fills as written (the warehouse names them).
bool StampQuestionVariable(CVekDoc& doc, UINT nRow, const CDataItems& data, QChar chCategory, CVekVar& var,
    UINT nItem, UINT nCharSet);
