// NewFileApp: the warehouse manager whose new-file dialog is answered by the test.
#pragma once

#include "warehouse/ui/HUXApp.h"

#include <QString>

namespace huxtest {

class NewFileApp : public CHUXApp
{
public:
    // What the new-file dialog answers; empty: cancelled.
    QString strNewFile;

protected:
    QString ChooseNewFile(const QString&, const QString&, const QString&, const QString&) override
    {
        return strNewFile;
    }
};

} // namespace huxtest
