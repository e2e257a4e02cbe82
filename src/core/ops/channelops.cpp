#include "core/ops/channelops.h"

#include "core/base/parallelblocks.h"
#include "core/model/units.h"
#include "core/text/messages.h"
#include "core/view/viewstats.h"
#include "core/text/texts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kav {

namespace {

// Fills out with fn(source value) for every sample, on every core for long channels; false when
// any result is not a finite number.
template <typename F>
bool MapValues(const TKanal& source, TKanal& out, F fn) {
    const std::size_t n = source.Values().size();
    // Sized without zeroing: the blocks below write every cell, so the pages are first touched
    // on every core instead of once more on this thread.
    auto w = out.WriteSamples();
    FloatVec& values = w.Values();
    ByteVec& marks = w.EventMarks();
    values.resize(n);
    marks.resize(n);
    std::vector<char> finite(ParallelBlockCount(n), 1);
    ParallelBlocks(n, [&](std::size_t block, std::size_t begin, std::size_t end) {
        bool ok = true;
        for (std::size_t i = begin; i < end; ++i) {
            const float v = float(fn(double(source.Values()[i])));
            ok &= std::isfinite(v);
            values[i] = v;
            marks[i] = 0;
        }
        finite[block] = ok;
    });
    return std::all_of(finite.begin(), finite.end(), [](char ok) { return ok != 0; });
}

void RequireRoom(const TRecording& rec) {
    if (rec.ChannelCount() >= kMaxChannels) throw KavError(TooManyChannelsMessage());
}

// A new channel whose values came out as infinities or NaN is not kept.
void RequireFinite(bool finite, const TKanal& source) {
    if (!finite) throw KavError(Tr(TextId::InvalidFloatOperation)).withContext(source.DisplayName());
}

// Adds a finished converted channel, drawn at once.
int AppendShown(TRecording& rec, TViewState& view, std::unique_ptr<TKanal> ch) {
    const int index = AppendChannel(rec, view, std::move(ch));
    view.ChannelShown[std::size_t(index)] = true;
    rec.Modified = true;
    return index;
}

// Every combined channel that has ch among its components stops being a sum of components: it
// keeps the values it has and is never recomputed, because without ch (deleted, or now in
// another unit) a recomputation would silently give other values under the same name.
void FreezeSumsOf(TRecording& rec, const TKanal* ch) {
    for (auto& sum : rec.Channels) {
        if (std::find(sum->Children.begin(), sum->Children.end(), ch) != sum->Children.end()) sum->Children.clear();
    }
}

}  // namespace

void DeleteChannel(TRecording& rec, TViewState& view, int index) { TakeChannel(rec, view, index); }

std::unique_ptr<TKanal> TakeChannel(TRecording& rec, TViewState& view, int index) {
    if (index < 0 || index >= rec.ChannelCount()) return nullptr;
    // A combined channel must not keep pointing at a freed child.
    FreezeSumsOf(rec, rec.Channels[std::size_t(index)].get());
    const int last = rec.ChannelCount() - 1;
    std::unique_ptr<TKanal> taken = std::move(rec.Channels[std::size_t(index)]);
    rec.Channels[std::size_t(index)] = std::move(rec.Channels[std::size_t(last)]);
    view.ChannelShown[std::size_t(index)] = view.ChannelShown[std::size_t(last)];
    view.ChannelShown[std::size_t(last)] = false;
    rec.Channels.pop_back();
    if (view.SelectedChannel >= rec.ChannelCount()) view.SelectedChannel = rec.ChannelCount() - 1;
    rec.Modified = true;
    return taken;
}

QString TooManyChannelsMessage() { return Tr(TextId::TooManyChannelsAdded).arg(kMaxChannels); }

int AppendChannel(TRecording& rec, TViewState& view, std::unique_ptr<TKanal> ch) {
    RequireRoom(rec);
    const int index = rec.ChannelCount();
    ch->Color = view.ChannelPalette[std::size_t(index)];
    rec.Channels.push_back(std::move(ch));
    return index;
}

QString SumChannelsName(const TRecording& rec, const TViewState& view) {
    QString name;
    for (int i = 0; i < rec.ChannelCount(); ++i)
        if (view.ChannelShown[std::size_t(i)]) name += rec.Channel(i)->DisplayName() + u' ';
    // Characters at or below the blank go at both ends.
    qsizetype from = 0, to = name.size();
    while (from < to && name.at(from).unicode() <= 32) ++from;
    while (to > from && name.at(to - 1).unicode() <= 32) --to;
    return name.mid(from, to - from);
}

int SumChannels(TRecording& rec, TViewState& view) {
    const TKanal* selected = rec.Channel(view.SelectedChannel);
    if (!selected) return -1;
    const char unit = selected->UnitCode;
    std::vector<TKanal*> shown;
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!view.ChannelShown[std::size_t(i)]) continue;
        TKanal* k = rec.Channel(i);
        if (k->UnitCode != unit) throw KavError(Msg(MsgId::OnlySameUnitChannelsAdded));
        shown.push_back(k);
    }
    RequireRoom(rec);
    auto sum = std::make_unique<TKanal>(SumChannelsName(rec, view), unit);
    for (TKanal* k : shown) sum->AddChild(k);
    sum->Recompute3D();
    return AppendChannel(rec, view, std::move(sum));
}

void UpdateStatsForView(TRecording& rec, const TViewState& view, const TStatsCache& cache, int index, int width) {
    TKanal* k = rec.Channel(index);
    if (!k || !view.RangeValid(rec)) return;
    // The same request as the screen's statistics run makes, so that run finds them current.
    const auto r = cache.Of(*k, ViewStatParams(*k, view, width), RangeInterval(rec, view.ViewFrom, view.ViewTo));
    if (k->Criterion.Threshold < 0 && r->Valid) k->Criterion = r->Stats.Params.Criterion();
}

char ConvertTeslaGauss(TRecording& rec, TViewState& view) {
    TKanal* k = rec.Channel(view.SelectedChannel);
    if (!k || (k->UnitCode != 'B' && k->UnitCode != 'b')) return 0;
    const bool toGauss = k->UnitCode == 'B';
    const auto scale = [toGauss](double v) { return toGauss ? v / 100.0 : v * 100.0; };
    {
        auto w = k->WriteSamples();
        ParallelBlocks(w.Values().size(), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                w.Values()[i] = float(scale(double(w.Values()[i])));
                w.EventMarks()[i] = 0;
            }
        });
    }
    // A combined channel is the sum of its components in one unit. The sums the converted
    // channel belongs to keep their values and are no longer recomputed, and so does a
    // converted sum, so that no later recomputation (a sum nested in a new one) mixes nT and mG.
    FreezeSumsOf(rec, k);
    k->Children.clear();
    k->SetUnitCode(toGauss ? 'b' : 'B');
    if (k->Criterion.Threshold >= 0 && k->Criterion.Kind != fs_relAnst)
        k->Criterion.Threshold = scale(k->Criterion.Threshold);
    rec.Modified = true;
    return k->UnitCode;
}

int ConvertByFormula(TRecording& rec, TViewState& view, const TFormula& f, const QString& targetUnit) {
    const TKanal* source = rec.Channel(view.SelectedChannel);
    if (!source) return -1;
    RequireRoom(rec);
    auto ch = std::make_unique<TKanal>(source->DisplayName() + QStringLiteral(" in ") + targetUnit, ' ');
    ch->SetUnitText(targetUnit);
    RequireFinite(MapValues(*source, *ch, f), *source);
    // The code's own text replaces the typed one; a text the unit table does not know leaves none.
    ch->SetUnitCode(UnitCodeOf(targetUnit));
    return AppendShown(rec, view, std::move(ch));
}

int ConvertHF(TRecording& rec, TViewState& view, double factor) {
    const TKanal* source = rec.Channel(view.SelectedChannel);
    if (!source) return -1;
    RequireRoom(rec);
    // The factor is per millivolt: a channel recorded in volts is read in millivolts.
    const double perSample = source->UnitCode == 'u' ? factor * 1000.0 : factor;
    auto ch = std::make_unique<TKanal>(QStringLiteral("HF"), ' ');
    RequireFinite(MapValues(*source, *ch, [perSample](double v) { return std::fabs(perSample * v); }), *source);
    ch->SetUnitCode('P');
    return AppendShown(rec, view, std::move(ch));
}

}  // namespace kav
