// The pictures of the designer's tool strips: the desktop's icon theme where it has the command, else a
// picture drawn here, one of its own per command.
#pragma once

#include "platform/Types.h"

#include <QIcon>
#include <QPixmap>

class CStripPictures
{
public:
    // The icon of the strip button with that bitmap id at nSize pixels.
    static QIcon Icon(UINT nBitmap, int nSize);
    // The drawn picture alone; an unknown id gives a plain frame.
    static QPixmap Drawn(UINT nBitmap, int nSize);
    // The theme name standing for the bitmap id; empty when the theme has none.
    static QString ThemeName(UINT nBitmap);
};
