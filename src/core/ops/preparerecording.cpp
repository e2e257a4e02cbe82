#include "core/ops/preparerecording.h"

#include "core/view/viewstats.h"
#include "core/ops/channelops.h"

#include <new>

namespace kav {

ShownChannels ShownChannelsOf(const TRecording& rec) { return {rec.ChannelCount(), rec.ChannelShown}; }

void PrepareRecording(TRecording& rec, const ShownChannels& before, int graphWidth) {
    try {
        // Channels 8 and 9 named "Res1" and "Res2" are reserved device columns.
        if (rec.ChannelCount() >= 10 && rec.Channels[8]->DisplayName() == u"Res1" &&
            rec.Channels[9]->DisplayName() == u"Res2") {
            DeleteChannel(rec, 9);
            DeleteChannel(rec, 8);
        }
        rec.SelectedChannel = 0;
        rec.ChannelShown.fill(false);
        if (rec.ChannelCount() == before.count) {
            for (int i = 0; i < before.count; ++i) {
                rec.ChannelShown[std::size_t(i)] = before.shown[std::size_t(i)];
                if (before.shown[std::size_t(i)]) rec.SelectedChannel = i;
            }
        } else {
            rec.ChannelShown[0] = true;
        }
        makestats(rec, true, graphWidth);
        rec.Modified = false;
    } catch (const KavError&) {
        rec.ClearRecording();
        throw;
    } catch (const std::bad_alloc&) {
        const QString name = rec.DocumentFileName;
        rec.ClearRecording();
        throw KavError(QStringLiteral("Not enough memory for reading \"%1\"").arg(name));
    } catch (const std::exception& e) {
        rec.ClearRecording();
        throw KavError(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace kav
