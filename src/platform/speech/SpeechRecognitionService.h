#pragma once

#include "core/capture/SpeechRecognizerError.h"
#include "core/capture/SpeechWord.h"
#include "platform/audio/AudioBuffer.h"

#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace brivane {

// One result of an open request: the whole text recognised so far in the request.
struct SpeechRecognitionUpdate {
    QString text;
    QList<SpeechWord> words; // one per word of `text`, in order
    bool final = false;

    bool operator==(const SpeechRecognitionUpdate &) const = default;
};

// Why a recogniser cannot be prepared; the message is shown to the user.
struct SpeechServiceError {
    QString message;

    [[nodiscard]] QString description() const { return message; }
    bool operator==(const SpeechServiceError &) const = default;
};

// Audio a request was given that its recogniser will never hear.
struct SpeechUnheardAudio {
    AudioBuffer buffer;
    double offset = 0; // seconds from the request's first audio to this buffer
};

// Receives the results of one request on the GUI thread. The sequence number counts the
// calls of the request from 1, so a receiver can drop a call that arrives after a newer one.
using SpeechResultHandler = std::function<void(const std::optional<SpeechRecognitionUpdate> &update,
                                               const std::optional<SpeechRecognizerError> &error, int sequence)>;

// One open recognition request. Used on the GUI thread.
class SpeechRecognitionSession
{
public:
    virtual ~SpeechRecognitionSession() = default;

    // Feeds the request's next buffer at `offset`, in seconds from the request's first audio:
    // audio handed back by an earlier request keeps its place, with the gaps where it was
    // shortened. A buffer never lies before the end of the one given before it, so 0 gives
    // it right after that one. True when audio given earlier, still waiting for a recogniser
    // that runs behind, had to go to make room.
    virtual bool append(const AudioBuffer &buffer, double offset) = 0;
    // The buffer right after the one given before it.
    bool append(const AudioBuffer &buffer) { return append(buffer, 0); }
    // Ends the audio; the recogniser then delivers a final result.
    virtual void finish() = 0;
    // No further results are wanted.
    virtual void cancel() = 0;
    // Ends the request as cancel() does if it is still open, and gives back, oldest first,
    // the audio given to it that its recogniser has not heard and now never will: what a
    // recogniser running behind still had waiting, or what followed the quiet at which it
    // ended the request on its own. It belongs to the caller's next request. Taken once;
    // none by default.
    [[nodiscard]] virtual QList<SpeechUnheardAudio> takeUnheardAudio() { return {}; }
    // Whether audio given after finish() is kept for takeUnheardAudio() instead of being
    // refused, so that it waits with the rest while a recogniser that runs behind finishes.
    [[nodiscard]] virtual bool keepsAudioAfterFinish() const { return false; }
    // Seconds of the request's audio the recogniser has heard so far, for telling one that
    // runs behind but keeps working from one that has stopped; 0 when it does not say.
    [[nodiscard]] virtual double heardSeconds() const { return 0; }
};

// A speech recogniser. Used on the GUI thread.
class SpeechRecognitionService
{
public:
    virtual ~SpeechRecognitionService() = default;

    [[nodiscard]] virtual std::expected<void, SpeechServiceError> prepare(const QString &locale, bool allowNetwork) = 0;
    // Opens a request on the prepared recogniser.
    [[nodiscard]] virtual std::shared_ptr<SpeechRecognitionSession> begin(bool allowNetwork,
                                                                          SpeechResultHandler handler)
        = 0;

    // Whether a recogniser exists for the locale, and whether it runs on the machine.
    [[nodiscard]] virtual bool supportsLocale(const QString &locale) const = 0;
    [[nodiscard]] virtual bool supportsOnDeviceRecognition(const QString &locale) const = 0;

    [[nodiscard]] static QString unavailableText(const QString &locale)
    {
        return QStringLiteral("Speech recognition for ") + locale + QStringLiteral(" is unavailable on this computer.");
    }
    [[nodiscard]] static QString onDeviceUnavailableText(const QString &locale)
    {
        return QStringLiteral("On-device speech recognition for ") + locale
            + QStringLiteral(" is unavailable. Choose a supported language, or enable Apple network recognition in "
                             "Settings.");
    }
};

} // namespace brivane
