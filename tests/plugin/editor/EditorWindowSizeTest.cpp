#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

TEST_F(EditorTest, CreateEditorOpensTheCanvasAtTheProcessorsScale)
{
    auto& e = open();
    EXPECT_EQ(e.getWidth(), 1080);
    EXPECT_EQ(e.getHeight(), 860);
    EXPECT_EQ(e.sizeButton.getButtonText(), "100%");
    EXPECT_EQ(e.content.getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_TRUE(e.isResizable());
    EXPECT_NEAR(e.getConstrainer()->getFixedAspectRatio(), 1080.0 / 860.0, 1e-12);
    EXPECT_EQ(e.getConstrainer()->getMinimumWidth(), 648);
    EXPECT_EQ(e.getConstrainer()->getMaximumHeight(), 1376);
}

} // namespace
} // namespace quorvane::test
