#include "NewsPill.h"

namespace quorvane
{

NewsPill::NewsPill()
{
    setVisible(false);
    news::fetch(
        [safe = juce::Component::SafePointer<NewsPill>(this)](const news::Item& i)
        {
            if (safe != nullptr)
                safe->itemArrived(i);
        });
}

NewsPill::~NewsPill()
{
    stopTimer();
}

void NewsPill::itemArrived(const news::Item& newItem)
{
    item = newItem;
}

void NewsPill::paint(juce::Graphics&) {}

} // namespace quorvane
