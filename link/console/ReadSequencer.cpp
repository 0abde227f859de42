/*
 * Takes an instrument link from opening the port to an image handed over or a failure told, one
 * posted step at a time. Control meets in advance: it runs at the start, after a step and when a
 * link handler has returned, and picks the next step from the stage, the link's state and the
 * options, or ends the run once there is an outcome. The link's events arrive in between and
 * supply the notes, the progress and the failure codes. A read that needs proof passes through a
 * further stage, in which a verifying read asks for addresses again through the same link.
 */
#include "ReadSequencer.h"

#include "AdapterReplies.h"
#include "AddressText.h"

namespace console {

namespace {

// The exit status each failure of the link means.
ExitCode exitCodeFor(LinkFailure::Kind kind) {
    switch (kind) {
    case LinkFailure::Kind::PortNotOpened:
        return ExitCode::PortNotOpened;
    case LinkFailure::Kind::NoAdapter:
        return ExitCode::NoAdapter;
    case LinkFailure::Kind::NoGpibDevice:
        return ExitCode::NoGpibDevice;
    case LinkFailure::Kind::NotA2955:
        return ExitCode::NotA2955;
    case LinkFailure::Kind::ReadStalled:
        return ExitCode::ReadFailed;
    case LinkFailure::Kind::NotVerified:
        return ExitCode::ReadsDisagree;
    }
    // Reached only by a value outside the enumeration, which then counts as a failed read.
    return ExitCode::ReadFailed;
}

QString passName(QuickPass pass) {
    switch (pass) {
    case QuickPass::Reading:
        return QStringLiteral("Quick read");
    case QuickPass::CheckingReplies:
        return QStringLiteral("Checking the replies");
    case QuickPass::Verifying:
        return QStringLiteral("Verifying");
    case QuickPass::ReadingAgain:
        return QStringLiteral("Reading again");
    }
    return {};
}

} // namespace

ReadSequencer::ReadSequencer(InstrumentLink& link, SequencerHost& host, ConsoleText& text,
                             const ReadOptions& options, ImageHandler onImage)
    : m_link(link)
    , m_host(host)
    , m_text(text)
    , m_options(options)
    , m_onImage(std::move(onImage)) {}

void ReadSequencer::interrupt() {
    if (m_finished)
        return;
    m_interrupted = true;
    // With a handler still running, the advance below returns at once because the link is busy;
    // the interrupt is then settled by the advance that follows the handler.
    m_link.requestClose();
    advance();
}

void ReadSequencer::advance() {
    // A second step posted while one is queued would click twice, and a busy link is in the middle
    // of a handler, so its state is not yet one to act on.
    if (m_finished || m_stepPosted || m_link.busy())
        return;
    // An outcome reached before the interrupt is settled stands, with its own exit code.
    if (m_interrupted && !m_outcome) {
        m_text.note(QStringLiteral("Interrupted."));
        m_outcome = ExitCode::Interrupted;
    }
    if (m_outcome) {
        // Set before the host is told, so that a call coming back from finish into advance or
        // interrupt does nothing and the host hears of the end once.
        m_finished = true;
        m_host.finish(*m_outcome);
        return;
    }
    const LinkState state = m_link.variables().linkState;
    switch (m_stage) {
    case Stage::Start:
        post(&ReadSequencer::openStep);
        return;
    case Stage::Opening:
        // Any other state posts nothing, and the stage waits for the next advance. With a GPIB
        // address given, the search is skipped.
        if (state == LinkState::AdapterReady)
            post(m_options.gpibAddress ? &ReadSequencer::identifyStep : &ReadSequencer::searchStep);
        return;
    case Stage::Searching:
        // The link was in this state before the search as well, so the state alone does not show
        // that a device was found: the deviceAddressed event must have come too.
        if (state == LinkState::AdapterReady && m_deviceAddressed)
            post(&ReadSequencer::identifyStep);
        return;
    case Stage::Identifying:
        if (state == LinkState::InstrumentReady)
            post(m_options.probe ? &ReadSequencer::probeStep : &ReadSequencer::readStep);
        return;
    case Stage::Verifying:
        post(&ReadSequencer::verifyStep);
        return;
    // The read and the probe run to their end within their own step, which leaves an outcome, the
    // verifying stage or an interrupt behind. There is nothing to post from here.
    case Stage::Reading:
        return;
    }
}

void ReadSequencer::post(Step step) {
    // Stays set until the queued call runs, so at most one step is waiting.
    m_stepPosted = true;
    m_host.post([this, step] {
        m_stepPosted = false;
        // Posted events are dispatched inside a pausing handler too: the
        // click waits until that handler has returned and advances again.
        if (m_finished || m_link.busy())
            return;
        // An interrupt or a failure may have come while the step was queued. The step is then left
        // out, and the advance below ends the run.
        if (!m_interrupted && !m_outcome)
            (this->*step)();
        advance();
    });
}

void ReadSequencer::openStep() {
    // The stage changes before the click, as in the other steps, so that whichever advance comes
    // next judges the link by the new stage.
    m_stage = Stage::Opening;
    m_link.btnOpenClick();
}

void ReadSequencer::searchStep() {
    m_stage = Stage::Searching;
    m_link.btnSearchGPIBClick();
}

void ReadSequencer::identifyStep() {
    m_stage = Stage::Identifying;
    m_link.btnIs2955Click();
}

void ReadSequencer::readStep() {
    m_stage = Stage::Reading;
    m_progress.start(QStringLiteral("Reading"), image::kImageSize);
    m_link.btnReadClick();
    // The click returns when the read is over, whether it succeeded or not; only a complete
    // document counts as an image.
    if (m_interrupted || !m_link.document().complete()) {
        readStopped();
        return;
    }
    m_progress.finish();
    const image::EepromImage& read = m_link.document().values();
    // A quick read is verified already.
    if (m_options.quick)
        m_text.note(QStringLiteral("Verified: every address gave the same value twice."));
    // A paced read with verifyTwice asks for every address again. Otherwise the confirm function,
    // if set, picks the addresses, after a quick read too; when it picks none, the image is handed
    // over at once.
    if (m_options.verifyTwice && !m_options.quick) {
        m_verification = std::make_unique<verification::VerifyingRead>(
            read, verification::VerifyingRead::everyAddress(), true);
    } else if (const QList<qint32> toConfirm =
                   m_options.confirm ? m_options.confirm(read) : QList<qint32>();
               !toConfirm.isEmpty()) {
        m_text.note(QStringLiteral("%1 of the addresses differ from the file: reading them "
                                   "again.")
                        .arg(toConfirm.size()));
        m_verification = std::make_unique<verification::VerifyingRead>(read, toConfirm, false);
    } else {
        m_outcome = m_onImage(read);
        return;
    }
    // No outcome is set yet, so the advance after this step posts verifyStep.
    m_stage = Stage::Verifying;
}

void ReadSequencer::probeStep() {
    m_stage = Stage::Reading;
    const std::optional<ProbeReport> report = m_link.probeReplies();
    // Leaves without an outcome: the advance after this step makes it Interrupted.
    if (m_interrupted)
        return;
    if (!report) {
        fail(ExitCode::ReadFailed,
             QStringLiteral("The instrument stopped answering while it was probed."));
        return;
    }
    tellAdapter();
    if (m_options.gpibAddress) {
        m_text.result(QStringLiteral("Search: not made, --address %1 given.")
                          .arg(*m_options.gpibAddress));
    } else {
        QStringList found;
        for (qint32 address : m_listeners)
            found.append(QString::number(address));
        // With several listeners the first is named as the one used; otherwise the address comes
        // from the link's own variables.
        m_text.result(found.size() > 1 ? QStringLiteral("Search: found %1; %2 is used.")
                                             .arg(found.join(QStringLiteral(", ")), found.first())
                                       : QStringLiteral("Search: found %1.")
                                             .arg(m_link.variables().gpibAddress));
    }
    m_text.result(QStringLiteral("Firmware version: %1").arg(m_link.variables().firmwareVersion));
    QList<std::chrono::nanoseconds> times;
    for (const verification::Ask& ask : report->asks) {
        if (ask.replyTime)
            times.append(*ask.replyTime);
    }
    // Sorting puts the slowest time last and the median at half the size: index 2 of 5 times, and
    // also index 2 of 4, the upper of the middle two. Asks without a reply time are left out here
    // but counted in the total.
    std::sort(times.begin(), times.end());
    const auto milliseconds = [](std::chrono::nanoseconds time) {
        return QString::number(std::chrono::duration<double, std::milli>(time).count(), 'f', 1);
    };
    if (!times.isEmpty())
        m_text.result(QStringLiteral("Replies: %1 asks, median %2 ms, slowest %3 ms; %4.")
                          .arg(report->asks.size())
                          .arg(milliseconds(times[times.size() / 2]), milliseconds(times.last()),
                               report->readsByItself
                                   ? QStringLiteral("the adapter reads after each command by "
                                                    "itself")
                                   : QStringLiteral("each ask carries the adapter's fetch")));
    // The finding has three values: unset for a silent adapter, true for a repeated reply, false
    // for an instrument with nothing to say. Testing only for true would merge the other two.
    m_text.result(QStringLiteral("Read again without a new command, the instrument %1.")
                      .arg(!report->repeats ? QStringLiteral("left the adapter silent")
                           : *report->repeats ? QStringLiteral("repeats its last reply")
                                              : QStringLiteral("says nothing")));
    m_outcome = ExitCode::Success;
}

void ReadSequencer::tellAdapter() {
    m_text.result(QStringLiteral("Adapter: ") + m_link.adapterDialect().description());
}

void ReadSequencer::verifyStep() {
    // The verifying read decides which addresses to ask and calls this function for each batch. As
    // its observer, this object hears through checkingReplies and readingAgain what a batch is
    // for.
    const verification::VerificationOutcome outcome = m_verification->run(
        [this](const QList<qint32>& addresses) {
            const std::optional<QList<verification::Ask>> asks = m_link.readEach(
                addresses, m_options.quick ? ReadChoice::Quick : ReadChoice::PacedWholeValues);
            // Only a batch announced by readingAgain has started a progress run to finish. The
            // flag drops after each batch, so a check of the replies cannot finish the run of an
            // earlier one.
            if (asks && !m_interrupted && m_progressShown)
                m_progress.finish();
            m_progressShown = false;
            // An interrupt discards even a full batch, so that no verdict rests on it.
            return m_interrupted ? std::nullopt : asks;
        },
        *this);
    // Agreement takes at least two reads to compare, so a shorter or stopped verification reports
    // no proof.
    if (outcome.kind != verification::VerificationOutcome::Kind::Stopped && outcome.reads >= 2)
        proofReported(
            {static_cast<int>(outcome.differed.size()), outcome.reads, m_verification->faults()});
    switch (outcome.kind) {
    case verification::VerificationOutcome::Kind::Verified:
        reportAgreement(outcome);
        m_outcome = m_onImage(outcome.image);
        return;
    case verification::VerificationOutcome::Kind::RepliesLate:
    case verification::VerificationOutcome::Kind::Unsteady:
    case verification::VerificationOutcome::Kind::CannotCheck:
    case verification::VerificationOutcome::Kind::NeverAgreed:
        fail(ExitCode::ReadsDisagree, m_verification->describe(outcome));
        return;
    case verification::VerificationOutcome::Kind::Stopped:
        // A stop may come from an interrupt or from a failure already told; readStopped and fail
        // add a message only when neither happened.
        readStopped();
        return;
    }
}

void ReadSequencer::checkingReplies(const QList<qint32>&) {
    m_text.note(QStringLiteral("Checking that the replies keep to the addresses asked."));
    // A handful of passes that ask the same addresses on purpose: no
    // progress of a read, and no passes repeated.
    m_checkingReplies = true;
}

void ReadSequencer::readingAgain(int read, const verification::ReadPlan& plan) {
    // The image handed to the verification counts as read 1, so read 2 is the first made here.
    // Only from read 3 on are there addresses that an earlier comparison left unproven.
    if (read > 2)
        m_text.note(QStringLiteral("%1 of the addresses are not proven yet: reading them again.")
                        .arg(plan.addresses.size()));
    m_checkingReplies = false;
    // Under verifyTwice read 2 goes over the whole image. Later reads, and those that only confirm
    // some addresses, are named as reading again.
    const bool secondWholeRead = read == 2 && m_options.verifyTwice;
    // Each ask is a pass, those before an address so that a late reply would
    // show included.
    m_progress.start(secondWholeRead ? QStringLiteral("Verifying")
                                     : QStringLiteral("Reading again"),
                     plan.asks.size());
    m_progressShown = true;
}

void ReadSequencer::reportAgreement(const verification::VerificationOutcome& outcome) {
    const QStringList differed = m_verification->addressesThatDiffered(outcome);
    for (const QString& line : differed)
        m_text.note(line);
    if (m_options.verifyTwice)
        m_text.note(QStringLiteral("Verified: every address gave the same value twice "
                                   "(%1 gave differing values).")
                        .arg(differed.size()));
}

void ReadSequencer::proofReported(const ProofReport& report) {
    m_text.note(report.text() + QLatin1Char('.'));
}

void ReadSequencer::readStopped() {
    // An interrupted read ends as interrupted, whatever else happened.
    if (m_interrupted)
        return;
    fail(ExitCode::ReadFailed, QStringLiteral("The read stopped at address %1 before its end.")
                                   .arg(image::addressText(m_link.variables().readAddress)));
}

void ReadSequencer::fail(ExitCode code, const QString& message) {
    // The first failure wins: when the link has already reported one, the stopped read that
    // follows neither prints a second message nor changes the exit code.
    if (m_outcome)
        return;
    m_text.note(message);
    m_outcome = code;
}

void ReadSequencer::adapterFound(const QByteArray& answer, qint32, const AdapterDialect& dialect) {
    QString line = QStringLiteral("Adapter: ") + QString::fromLatin1(adapter::adapterLine(answer));
    // An AR488 whose version text does not name it is shown with that text, so that a person can
    // tell which adapter answered.
    if (dialect.kind() == AdapterDialect::Kind::Prologix)
        line += QStringLiteral(" (a Prologix controller)");
    else if (!adapter::namesAdapter(dialect.versionAnswer()))
        line += QStringLiteral(" (an AR488 answering \"%1\")")
                    .arg(QString::fromLatin1(dialect.versionAnswer()));
    m_text.note(line);
}

void ReadSequencer::deviceAddressed(qint32 address) {
    // Lets the searching stage move on to the identification.
    m_deviceAddressed = true;
    m_text.note(QStringLiteral("GPIB address: %1").arg(address));
}

void ReadSequencer::listenersFound(const QList<qint32>& addresses) {
    // Kept even for a single device, since the probe's report lists them later; the note below is
    // for a choice among several.
    m_listeners = addresses;
    if (addresses.size() < 2)
        return;
    QStringList texts;
    for (qint32 address : addresses)
        texts.append(QString::number(address));
    m_text.note(QStringLiteral("GPIB devices found: %1; the first is used (--address N picks "
                               "another).")
                    .arg(texts.join(QStringLiteral(", "))));
}

void ReadSequencer::searchUnavailable() {
    // The probe step will not be reached after this failure, so the adapter is told here.
    if (m_options.probe)
        tellAdapter();
    fail(ExitCode::NoGpibDevice,
         QStringLiteral("This adapter cannot search the GPIB bus: give the instrument's GPIB "
                        "address with --address N (1 to 30)."));
}

void ReadSequencer::firmwareAccepted(const QByteArray& version) {
    m_text.note(QStringLiteral("Firmware version: ") + QString::fromLatin1(version));
}

void ReadSequencer::passStarted(qint32 address) {
    // The check asks the same addresses on purpose; counted here, its passes would show as
    // progress or as repeats.
    if (!m_checkingReplies)
        m_progress.passStarted(address);
}

void ReadSequencer::quickPassStarted(QuickPass pass, qsizetype addresses) {
    if (pass == QuickPass::CheckingReplies) {
        m_text.note(QStringLiteral("Checking that the replies keep to the addresses asked."));
        return;
    }
    m_progress.start(passName(pass), addresses);
}

void ReadSequencer::valueStored(qint32 address, qint32) {
    // In a paced read passStarted counts an address once the next one begins. Counting its stored
    // value as well would count it twice.
    if (m_options.quick)
        m_progress.valueStored(address);
}

void ReadSequencer::adapterCatchingUp(qint32 address) {
    m_progress.adapterBehind(address);
}

void ReadSequencer::askedAgain(qint32) {
    m_progress.askedAgain();
}

void ReadSequencer::failed(const LinkFailure& failure) {
    QString message = failure.text;
    // Which port and why, in the system's words, and what to do about a
    // device that is not there.
    if (!failure.reason.isEmpty()) {
        message += QStringLiteral("\nCould not open %1: %2").arg(failure.device, failure.reason);
        if (failure.deviceMissing)
            message += QStringLiteral(". Check that the adapter is plugged in and that --port "
                                      "names its device (ls /dev/ttyACM* /dev/ttyUSB* "
                                      "/dev/serial/by-id/ lists them).");
    }
    fail(exitCodeFor(failure.kind), message);
}

} // namespace console
