#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Draws an opaque ARGB picture (every pixel's alpha 255) as g.drawImageTransformed(picture, transform) does
// at low resampling quality where that is a whole-pixel translation on the device: row by row straight into
// the software renderer's ARGB target, where JUCE blends each pixel on its own. Blending an opaque pixel is a
// copy, so the pixels are the same. Returns false, having drawn nothing, where it cannot tell (another
// renderer or target format, a transform other than a translation, a clip that is not a list of rectangles,
// an opacity below 1, a picture that is not ARGB).
bool blitOpaquePicture(juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform);

// The same for a picture with translucent pixels: each pixel goes onto the target with PixelARGB::blend, the
// step JUCE's renderer takes for it, four at a time where SSE2 is there; clear pixels are skipped and opaque
// ones copied, which is what that blend gives for them. Declines where blitOpaquePicture does.
bool blitTranslucentPicture(juce::Graphics& g, const juce::Image& picture,
                            const juce::AffineTransform& transform);

// Tests only: with false, every blit declines and JUCE draws the picture.
void allowOpaqueBlitsForTesting(bool allowed);

} // namespace quorvane
