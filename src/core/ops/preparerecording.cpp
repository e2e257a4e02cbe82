/*
 * Turns a freshly read recording into one ready to show: colours, reserved columns, visible
 * channels, first statistics. ShownChannelsOf has to be called before the load replaces the old
 * recording, and its result is handed to PrepareRecording afterwards. The failures caught here
 * empty both recording and view before a KavError leaves.
 */
#include "core/ops/preparerecording.h"

#include "core/view/viewstats.h"
#include "core/ops/channelops.h"
#include "core/text/texts.h"

#include <new>

namespace kav {

ShownChannels ShownChannelsOf(const TRecording& rec, const TViewState& view) {
    return {rec.ChannelCount(), view.ChannelShown};
}

TViewStats PrepareRecording(TRecording& rec, TViewState& view, const TStatsCache& cache, const ShownChannels& before,
                            int graphWidth) {
    try {
        // Colours are given before the deletion below, so they follow the channel positions of the
        // file.
        for (int i = 0; i < rec.ChannelCount(); ++i) rec.Channel(i)->Color = view.ChannelPalette[std::size_t(i)];
        view.HideAll();
        view.TakeSavedRange(rec);
        // Channels 8 and 9 named "Res1" and "Res2" are reserved device columns.
        if (rec.ChannelCount() >= 10 && rec.Channels[8]->DisplayName() == u"Res1" &&
            rec.Channels[9]->DisplayName() == u"Res2") {
            // The higher index goes first; deleting 8 first would move the old 9 to 8.
            DeleteChannel(rec, view, 9);
            DeleteChannel(rec, view, 8);
        }
        view.SelectedChannel = 0;
        view.HideAll();
        // The count is compared after the deletion: ten channels including both reserved ones
        // match a `before` of eight.
        if (rec.ChannelCount() == before.count) {
            for (int i = 0; i < before.count; ++i) {
                view.ChannelShown[std::size_t(i)] = before.shown[std::size_t(i)];
                if (before.shown[std::size_t(i)]) view.SelectedChannel = i;
            }
        } else {
            view.ChannelShown[0] = true;
        }
        TViewStats stats = makestats(rec, view, cache, true, graphWidth);
        rec.Modified = false;
        return stats;
    } catch (const KavError&) {
        rec.ClearRecording();
        view.ForgetRecording();
        throw;
    } catch (const std::bad_alloc&) {
        // Taken before the recording is cleared, since the message needs it.
        const QString name = rec.DocumentFileName;
        rec.ClearRecording();
        view.ForgetRecording();
        throw KavError(Tr(TextId::NotEnoughMemoryReading).arg(name));
    } catch (const std::exception& e) {
        rec.ClearRecording();
        view.ForgetRecording();
        throw KavError(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace kav
