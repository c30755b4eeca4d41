#pragma once

#include "core/model/Settings.h"
#include "core/modelservice/ModelPreferences.h"

#include <QMap>
#include <QString>

#include <optional>

namespace brivane {

class AppInfo;
class SpeechRecognitionService;

// The body of the "Session environment" journal record: the 18 text values that describe
// the build, the machine, the speech, model, insight and screen settings and the sign-in
// at the start of a session.
[[nodiscard]] QMap<QString, QString> sessionEnvironment(const Settings &settings, bool signedIn,
    const std::optional<ModelPreferences> &preferences, const AppInfo &app, const SpeechRecognitionService &speech);

} // namespace brivane
