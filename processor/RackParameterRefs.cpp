/*
 * Caches pointers to the rack's parameter values and turns them into a RackSettings on demand.
 * lookUp has to run before read returns real values.
 */
#include "RackParameterRefs.h"

#include "ParameterLayout.h"

namespace quorvane
{

namespace
{
constexpr int numModuleOrders = 24;

// A parameter that was not found, or not looked up yet, reads as 0.
float load(const std::atomic<float>* ref) noexcept
{
    return ref != nullptr ? ref->load(std::memory_order_relaxed) : 0.0f;
}
} // namespace

juce::String RackParameterRefs::bandId(int band, int field)
{
    return bandParameterId(band, field);
}

void RackParameterRefs::lookUp(const juce::AudioProcessorValueTreeState& parameters)
{
    for (int f = 0; f < mix::numRackWideFields; ++f)
        rackWide[(size_t)f] = parameters.getRawParameterValue(rackWideId(f));
    // Bands count from 1 in the parameter ids but from 0 in the array: band 2, field 0 lands at
    // index numBandFields, where read expects it.
    for (int band = 1; band <= mix::numEqBands; ++band)
        for (int f = 0; f < mix::numBandFields; ++f)
            bands[(size_t)((band - 1) * mix::numBandFields + f)] =
                parameters.getRawParameterValue(bandId(band, f));
    ready = true;
}

mix::RackSettings RackParameterRefs::read(int32_t soloBand) const noexcept
{
    // Switch and index parameters always hold whole numbers, so the settings' own conversions
    // give the same result as the rules above.
    mix::RackSettings s;
    for (int f = 0; f < mix::numRackWideFields; ++f)
        mix::setRackWideValue(s, f, load(rackWide[(size_t)f]));
    // An order of 30 becomes 23.
    s.order = juce::jlimit(0, numModuleOrders - 1, s.order);

    for (int band = 0; band < mix::numEqBands; ++band)
        for (int f = 0; f < mix::numBandFields; ++f)
            mix::setBandValue(s.eq.bands[(size_t)band], f,
                              load(bands[(size_t)(band * mix::numBandFields + f)]));
    // Comes from the caller, not from a cached parameter.
    s.eq.soloBand = soloBand;
    return s;
}
} // namespace quorvane
