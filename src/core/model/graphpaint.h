#pragma once
// What a paint of the graph found out and the window keeps for the mouse and its dialogs: the
// value range it drew and where it put the comments and the audio bars on the screen.

#include "core/base/kavtypes.h"

#include <vector>

namespace kav {

struct GraphPaintResult {
    double YTop = 0;  // value range of the plot
    double YBottom = 0;
    // Per entry of rec.Comments (same index): the text box or "AUDIO" mark, None when not drawn.
    std::vector<TRect> CommentBoxes;
    // Per entry of rec.AudioComments: the bar with its play button, None when not drawn.
    std::vector<TRect> AudioBars;

    // The last entry hit at (x, y), edges included; -1 when none.
    int CommentAt(int x, int y) const { return LastHit(CommentBoxes, x, y); }
    int AudioBarAt(int x, int y) const { return LastHit(AudioBars, x, y); }

private:
    static int LastHit(const std::vector<TRect>& rects, int x, int y) {
        int found = -1;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (rects[i].Contains(x, y)) found = int(i);
        return found;
    }
};

}  // namespace kav
