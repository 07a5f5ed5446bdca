#include "HostKeys.h"

namespace quorvane
{

HostKeys::~HostKeys()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener(this);
    desktop.removeGlobalMouseListener(this);
}

bool HostKeys::keepsKeys(const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::TextEditor*>(c) != nullptr || c->getProperties().contains("qvnKeepKeys"))
            return true;
    return false;
}

} // namespace quorvane
