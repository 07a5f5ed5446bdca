#pragma once

#include <juce_graphics/juce_graphics.h>

// The pack store's own fixed colours; it does not follow the theme.
namespace quorvane::storecolours
{

inline const juce::Colour background{0xff0b0506};
inline const juce::Colour headerGlow{0x47e3264f};
inline const juce::Colour paper{0xffece6da};
inline const juce::Colour dimPaper{0x99ece6da};
inline const juce::Colour gold{0xffffd166};
inline const juce::Colour red{0xffe3264f};
inline const juce::Colour buttonFill{0xff1c1012};
inline const juce::Colour buttonOutline = juce::Colours::white.withAlpha((juce::uint8)0x24);
inline const juce::Colour tileEnd{0xff050203};
inline const juce::Colour footer{0xf0080405};
inline const juce::Colour footerLine = juce::Colours::white.withAlpha(0.08f);
inline const juce::Colour cardFill{0xff0d0708};

// " · ", the middle dot of the store's texts.
inline const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");

} // namespace quorvane::storecolours
