#pragma once
// The final drawing record of the suite's drawing component. The shape
// records carry one; the converter does nothing with it, so it holds no data.

struct FinalDraw {
    FinalDraw();
    bool operator==(const FinalDraw&) const = default;
};
