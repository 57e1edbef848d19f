// Message boxes: the headless backend records each box as given, and the backend in use can change.
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, HeadlessRecordsEveryBox) {
    platform::HeadlessMessageBox& headless = platform::GetHeadlessMessageBox();
    // The recorder is shared by the whole process, so boxes left by an earlier test would upset
    // the count of two below.
    headless.ClearShown();
    platform::ShowMessageBox("Corvalen Games", "Please install Direct3D.\n");
    platform::ShowMessageBox("Error", "two\nlines");
    // Plain auto makes this a copy of the record, which later clearing cannot change.
    const auto shown = headless.GetShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].mCaption, "Corvalen Games");
    EXPECT_EQ(shown[0].mText, "Please install Direct3D.\n");
    EXPECT_EQ(shown[1].mText, "two\nlines");
    headless.ClearShown();
}

TEST(MessageBox, OtherBackendTakesOver) {
    struct Counting final : platform::MessageBoxBackend {
        void Show(std::string_view, std::string_view) override { ++mShown; }
        int mShown = 0;
    } counting;
    // Emptied first, so that the empty record checked below shows the box reached the counting
    // backend alone.
    platform::GetHeadlessMessageBox().ClearShown();
    platform::SetMessageBoxBackend(&counting);
    platform::ShowMessageBox("Error", "text");
    // Null puts the headless backend back, as the address comparison below confirms; the local
    // object must not stay installed once this test returns.
    platform::SetMessageBoxBackend(nullptr);
    EXPECT_EQ(counting.mShown, 1);
    EXPECT_TRUE(platform::GetHeadlessMessageBox().GetShown().empty());
    EXPECT_EQ(&platform::GetMessageBoxBackend(), &platform::GetHeadlessMessageBox());
}

} // namespace
