// Puts the element pages and the new-element dialog into the specification window's views.
#pragma once

#include <QString>

class CBlockPage;
struct COptsChecks;
class QWidget;

// The page of a class name; null for a class these pages do not make.
CBlockPage* MakeElementPage(const QString& strClass, QWidget* pParent);
// Installs the page maker, the Insert command's new-element dialog and the option sheets' checks.
void InstallElementPages();
// The option sheets' field checks made of the pages' validators.
COptsChecks PageOptsChecks();
