#include "CubeView.h"

#include "ThemePalette.h"

namespace quorvane
{

CubeView::CubeView(QuorvaneProcessor& p) : processor(p)
{
    setOpaque(false);
    cube = processor.readSnapshot().cube;
    shownMoveCount = (unsigned int)processor.readSnapshot().moveCount;
}

void CubeView::startNextTwist(double startTime, bool chained)
{
    if (twistQueue.empty())
        return;
    const TwistEvent next = twistQueue.front();
    twistQueue.pop_front();
    runningTwist = {next.axis, next.layer, next.dir};
    twistStart = startTime;
    twistRunning = true;
    shownMoveCount = (unsigned int)next.serial;

    const size_t waiting = twistQueue.size();
    const bool quick = next.fast || chained || waiting > 0;
    if (!quick)
        twistDuration = 0.26;
    else
    {
        twistDuration = waiting < 15 ? 0.115 : 0.085;
        if (!chained)
            twistDuration *= 1.7;
        else if (waiting == 0)
            twistDuration *= 1.9;
    }
}

void CubeView::animateHistory(const std::vector<Twist>& oldHistory, const std::vector<Twist>& newHistory,
                              unsigned int moveCount)
{
    if (twistRunning)
        cube.twist(runningTwist);
    twistRunning = false;
    twistQueue.clear();

    const auto queue = [&](const Twist& t) {
        twistQueue.push_back({t.axis, t.layer, t.dir, (int32_t)moveCount, true});
    };
    cube.reset();
    if (oldHistory.size() < 25)
    {
        for (const auto& t : oldHistory)
            cube.twist(t);
        for (auto it = oldHistory.rbegin(); it != oldHistory.rend(); ++it)
            queue({it->axis, it->layer, -it->dir});
    }
    for (const auto& t : newHistory)
        queue(t);
}

void CubeView::snapTo(const CubeSnapshot& snapshot)
{
    cube = snapshot.cube;
    shownMoveCount = (unsigned int)snapshot.moveCount;
    twistQueue.clear();
    twistRunning = false;
    repaint();
}

void CubeView::stepParticles(float) {}

void CubeView::paint(juce::Graphics& g)
{
    // A flat net of the six faces (U on top; L F R B across; D below).
    static constexpr int netColumn[6] = {1, 2, 1, 1, 0, 3};
    static constexpr int netRow[6] = {0, 1, 1, 2, 1, 1};
    const float cell = juce::jmin((float)getWidth() / 12.5f, (float)getHeight() / 9.5f);
    const float left = ((float)getWidth() - cell * 12.0f) * 0.5f;
    const float top = ((float)getHeight() - cell * 9.0f) * 0.5f;
    for (int face = 0; face < 6; ++face)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const float x = left + ((float)netColumn[face] * 3.0f + (float)column) * cell;
                const float y = top + ((float)netRow[face] * 3.0f + (float)row) * cell;
                g.setColour(themeColour(5 + juce::jlimit(0, 5, cube.colourAt(face, row, column))));
                g.fillRoundedRectangle(x + 1.5f, y + 1.5f, cell - 3.0f, cell - 3.0f, 3.0f);
            }
}

} // namespace quorvane
