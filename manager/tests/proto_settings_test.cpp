// The new-book defaults: what the editor's book settings store in "proto" is
// where the manager's new books start.
#include <gtest/gtest.h>

#include "bookmodel/book.h"
#include "foundation/settings.h"
#include "manager/storage/book_entry.h"

namespace {

TEST(ProtoSettings, TheEditorsBookSettingsAreTheNextNewBooksDefaults) {
  // The key is set before the save, so that saving and applying both work under the test's own
  // name.
  SetProfileRegistryKey(L"Brambleworx", L"ProtoSettingsTest");
  CBook edited;
  _BOOKPROFILE& p = edited.m_profile;
  // The paired values differ, 600 with 800 and 5 with 4, so that swapping width and height or
  // group and slot would fail the checks.
  p.SetPageSize(600, 800);
  p.SetPageTurnType(1);
  p.SetRightToLeft(true);
  p.SetPaperType(2);
  p.SetPaperCell(3);
  p.SetLayoutChoice(5, 4);
  p.SetU8(profile_offset::kUserLayout, 1);
  p.SetOldLayoutCode(7);
  edited.SaveProtoSettings();

  // A second book shares no state with the edited one, so the values can reach it only through the
  // stored settings.
  CBook fresh;
  ApplyProtoSettings(fresh, false);
  const _BOOKPROFILE& n = fresh.m_profile;
  EXPECT_EQ(n.PageWidth(), 600);
  EXPECT_EQ(n.PageHeight(), 800);
  EXPECT_EQ(n.PageTurnType(), 1);
  EXPECT_TRUE(n.RightToLeft());
  EXPECT_EQ(n.PaperType(), 2);
  EXPECT_EQ(n.PaperCell(), 3);
  EXPECT_EQ(n.LayoutGroup(), 5);
  EXPECT_EQ(n.LayoutSlot(), 4);
  EXPECT_EQ(n.U8(profile_offset::kUserLayout), 1);
  EXPECT_EQ(n.OldLayoutCode(), 7);
}

}  // namespace
