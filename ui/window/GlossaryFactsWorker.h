#pragma once
// Reads glossaries' facts one after another on a thread of its own, so that
// a large glossary, or one on a slow or hung mount, never holds the window.
// Each result comes back on the owner's thread. Destroying the worker never
// waits: a read under way is asked to stop, its thread ends when the read
// returns, and nothing of it comes back.

#include "GlossaryFacts.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace glossik::ui {

class GlossaryFactsWorker : public QObject {
    Q_OBJECT
public:
    // How facts are read; tests give one that waits where they say.
    using Source = std::function<formats::PlacedFacts(const QString& name, const QString& folder,
                                                      const std::atomic<bool>* cancel)>;
    using Done = std::function<void(int key, const formats::PlacedFacts& facts)>;

    GlossaryFactsWorker(Source source, Done done, QObject* owner);
    ~GlossaryFactsWorker() override;
    GlossaryFactsWorker(const GlossaryFactsWorker&) = delete;
    GlossaryFactsWorker& operator=(const GlossaryFactsWorker&) = delete;

    // Queues a glossary; its facts come to done with key, in queue order.
    void Read(int key, const QString& name, const QString& folder);

    // The facts read from the system, unless a test has put its own.
    static Source DefaultSource();
    static void SetTestSource(Source source);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace glossik::ui
