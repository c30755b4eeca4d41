#include "platform/speech/PocketSphinxRuntime.h"

#include <pocketsphinx.h>

#include <atomic>
#include <mutex>

namespace brivane {

namespace {

std::atomic<int> loadedModels{0};

// The search name under which a decoder uses its language model.
constexpr const char *searchName = "brivane";

int referencesOf(ngram_model_t *model)
{
    // ngram_model_free gives the count it leaves.
    return ngram_model_free(ngram_model_retain(model));
}

} // namespace

std::shared_ptr<PocketSphinxRuntime> PocketSphinxRuntime::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<PocketSphinxRuntime> current;
    const std::lock_guard lock(mutex);
    if (auto runtime = current.lock())
        return runtime;
    std::shared_ptr<PocketSphinxRuntime> runtime(new PocketSphinxRuntime);
    current = runtime;
    return runtime;
}

PocketSphinxRuntime::PocketSphinxRuntime()
    : m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("brivane.speech"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

PocketSphinxRuntime::~PocketSphinxRuntime()
{
    // Every decoder was deleted by its service before the service let go of the runtime.
    m_thread.quit();
    m_thread.wait();
    delete m_context;
    for (ngram_model_t *model : std::as_const(m_models)) {
        ngram_model_free(model);
        --loadedModels;
    }
}

bool PocketSphinxRuntime::useLanguageModel(ps_decoder_t *decoder, const QString &path, const QString &key)
{
    ngram_model_t *model = m_models.value(key);
    if (model == nullptr) {
        // Read with the decoder's own settings and log base, as PocketSphinx itself would.
        model = ngram_model_read(ps_get_config(decoder), path.toLocal8Bit().constData(), NGRAM_AUTO,
                                 ps_get_logmath(decoder));
        if (model == nullptr)
            return false;
        m_models.insert(key, model);
        ++loadedModels;
    }
    // The decoder's search holds its own reference to the model.
    return ps_set_lm(decoder, searchName, model) == 0 && ps_set_search(decoder, searchName) == 0;
}

void PocketSphinxRuntime::releaseUnused()
{
    for (auto it = m_models.begin(); it != m_models.end();) {
        if (referencesOf(*it) == 1) {
            ngram_model_free(*it);
            --loadedModels;
            it = m_models.erase(it);
        } else {
            ++it;
        }
    }
}

int PocketSphinxRuntime::loadedLanguageModels()
{
    return loadedModels.load();
}

} // namespace brivane
