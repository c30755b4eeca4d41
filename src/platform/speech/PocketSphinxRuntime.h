#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

struct ps_decoder_s;
struct ngram_model_s;

namespace brivane {

// What the PocketSphinx decoders of the process share: the one thread that runs them all,
// and the language models loaded on it. A language model is by far the largest part of a
// loaded model and is read once however many decoders use it. Its scorer keeps scratch
// state inside the model, so decoders that share one must never run at the same time:
// running them all on this thread guarantees that.
class PocketSphinxRuntime
{
public:
    // The runtime of the process, started on first use; it ends when the last holder lets go.
    [[nodiscard]] static std::shared_ptr<PocketSphinxRuntime> shared();
    ~PocketSphinxRuntime();
    PocketSphinxRuntime(const PocketSphinxRuntime &) = delete;
    PocketSphinxRuntime &operator=(const PocketSphinxRuntime &) = delete;

    [[nodiscard]] QThread *thread() { return &m_thread; }
    // An object living on the runtime's thread, for calls that must run there.
    [[nodiscard]] QObject *context() { return m_context; }

    // On the runtime thread: installs the language model at `path` as the search of
    // `decoder`, loading it only when no decoder of the same settings (`key`) holds it yet.
    // False when it cannot be read.
    [[nodiscard]] bool useLanguageModel(ps_decoder_s *decoder, const QString &path, const QString &key);
    // On the runtime thread: forgets models that no decoder uses any more.
    void releaseUnused();

    // Language models loaded in the process now.
    [[nodiscard]] static int loadedLanguageModels();

private:
    PocketSphinxRuntime();

    QThread m_thread;
    QObject *m_context;
    QHash<QString, ngram_model_s *> m_models; // runtime thread only; one reference each
};

} // namespace brivane
