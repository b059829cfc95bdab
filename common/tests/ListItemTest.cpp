// Tests of CListItem, the base entry of code lists.
#include "common/ListItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An entry kind as the code lists derive them: the value plus its own text.
class LabelledItem : public CListItem
{
public:
    LabelledItem(int nValue, const QString& strLabel)
        : CListItem(nValue)
        , m_strLabel(strLabel)
    {
    }
    QString GetDesc() const override { return m_strLabel; }
    QString m_strLabel;
};

TEST(ListItem, ListShowsEachEntrysOwnText)
{
    std::vector<std::unique_ptr<CListItem>> list;
    list.push_back(std::make_unique<CListItem>(7));
    list.push_back(std::make_unique<LabelledItem>(-2, QStringLiteral("Refused")));
    EXPECT_EQ(list[0]->GetValue(), 7);
    EXPECT_TRUE(list[0]->GetDesc().isEmpty());
    EXPECT_EQ(list[1]->GetValue(), -2);
    EXPECT_EQ(list[1]->GetDesc(), QStringLiteral("Refused"));
}

TEST(ListItem, NewEntryHasCodeZero)
{
    CListItem item;
    EXPECT_EQ(item.GetValue(), 0);
    item.SetValue(12);
    EXPECT_EQ(CListItem(item), CListItem(12));
}

} // namespace
