#pragma once

#include "EepromImage.h"
#include "QuickAsk.h"
#include "ReadContext.h"
#include "ReadLoop.h"
#include "VerifyingRead.h"

#include <QString>

#include <optional>

// The quick read: every address as fast as the replies come, then the image
// proven by reading it again (VerifyingRead). Nothing of a read that could not
// be verified is kept.
class QuickRead : private verification::VerificationObserver {
public:
    struct Result {
        // Verified: the image, and the read's outcome as a read loop tells it.
        std::optional<image::EepromImage> image;
        ReadLoop::Outcome outcome = ReadLoop::Outcome::Stopped;
        // Not verified though every read finished: why, for the user.
        QString notVerified;
    };

    explicit QuickRead(ReadContext& context)
        : m_context(context) {}

    // The first read goes into `firstRead` as it comes.
    Result run(image::EepromImage& firstRead);

    // Whether the adapter reads after each instrument command by itself, as
    // asked of it; nothing when it does not answer at all.
    static std::optional<bool> adapterReadsByItself(ReadContext& context);

private:

    Result readAndVerify(QuickAsk& asks, image::EepromImage& firstRead);
    // After the last ask has had its reply, nothing more may come: a device
    // that talks unasked would have its talk taken for replies.
    bool lineQuietAfterReplies();

    void checkingReplies(const QList<qint32>& passes) override;
    void readingAgain(int read, const verification::ReadPlan& plan) override;

    static constexpr int kHalfWay = 50;
    static constexpr int kFull = 100;

    ReadContext& m_context;
    // The part of the progress bar the next read fills.
    ProgressSpan m_span;
};
