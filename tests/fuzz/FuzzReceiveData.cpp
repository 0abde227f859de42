// Feeds the link arbitrary received blocks, at arbitrary times, in every
// state a session passes through, with clicks and addresses typed in between;
// checks that the state machine stays within its states and the read within
// its image.
#include "LinkRig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

constexpr int kMaxBlocks = 16;
constexpr int kMaxBlockBytes = 3000;
constexpr qint64 kMaxGapMs = 700;
constexpr int kMaxTypedChars = 8;

bool validState(LinkState state) {
    switch (state) {
    case LinkState::Idle:
    case LinkState::AwaitingAdapter:
    case LinkState::AdapterFound:
    case LinkState::AdapterReady:
    case LinkState::Identifying:
    case LinkState::InstrumentReady:
    case LinkState::ReadingEeprom:
        return true;
    }
    return false;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkInvariants(const LinkRig& rig) {
    const LinkVariables& vars = rig.link.variables();
    check(validState(vars.linkState));
    check(rig.view.progress() >= 0 && rig.view.progress() <= 100);
    if (vars.linkState == LinkState::ReadingEeprom)
        check(vars.readAddress >= image::kFirstAddress && vars.readAddress <= image::kEndAddress);
    check(!rig.link.busy());
}

// Brings the rig as far as `stage`: 1 adapter ready, 2 addressed, 3 identified.
void reachStage(LinkRig& rig, int stage) {
    if (stage >= 1) {
        rig.channel.injectAt(25, "AR488 GPIB\r\n");
        rig.click(LinkButton::Open);
        rig.scheduler.runFor(200);
    }
    if (stage >= 2) {
        rig.channel.injectAt(rig.scheduler.now() + 1, "6\r\n");
        rig.scheduler.runFor(150);
    }
    if (stage >= 3) {
        rig.channel.injectAt(rig.scheduler.now() + 70, "213\r\n");
        rig.click(LinkButton::Is2955);
        rig.scheduler.runFor(150);
    }
}

LinkButton pickButton(FuzzedDataProvider& in) {
    return in.PickValueInArray(
        {LinkButton::Open, LinkButton::SearchGpib, LinkButton::Is2955, LinkButton::Read});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    sim::SimConfig config;
    config.silent = true;
    LinkRig rig(config);
    reachStage(rig, in.ConsumeIntegralInRange(0, 3));

    // The blocks arrive at times chosen by the input; a read, when one is
    // started, stops when the window closes after the last of them.
    qint64 at = rig.scheduler.now();
    const int blocks = in.ConsumeIntegralInRange(1, kMaxBlocks);
    for (int i = 0; i < blocks && in.remaining_bytes() > 0; ++i) {
        at += in.ConsumeIntegralInRange<qint64>(0, kMaxGapMs);
        rig.channel.injectAt(
            at, QByteArray::fromStdString(in.ConsumeRandomLengthString(kMaxBlockBytes)));
        if (in.ConsumeBool())
            rig.clickAt(at + in.ConsumeIntegralInRange<qint64>(0, 100), pickButton(in));
        if (in.ConsumeBool()) {
            const QString typed =
                QString::fromLatin1(in.ConsumeRandomLengthString(kMaxTypedChars).c_str());
            rig.scheduler.at(at + in.ConsumeIntegralInRange<qint64>(0, 100),
                             [&rig, typed] { rig.typeDevices(typed); });
        }
    }
    rig.scheduler.at(at + 300, [&rig] { rig.link.requestClose(); });
    if (in.ConsumeBool())
        rig.click(LinkButton::Read);
    rig.scheduler.runFor(at + 400 - rig.scheduler.now());
    checkInvariants(rig);
    return 0;
}
