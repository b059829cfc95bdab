// CListItem: the base entry's description.
#include "common/ListItem.h"

QString CListItem::GetDesc() const
{
    return QString();
}
