#include "window/GlossaryFactsWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace glossik::ui {
namespace {

GlossaryFactsWorker::Source& TestSource()
{
    static GlossaryFactsWorker::Source source;
    return source;
}

} // namespace

// What the thread and the worker share; the thread holds it for as long as
// it runs, which may be after the worker has gone.
struct GlossaryFactsWorker::Shared {
    struct Job {
        int key;
        QString name;
        QString folder;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::atomic<bool> cancel{false};
    QObject* owner = nullptr; // null once the worker has gone
    Source source;
    Done done;
};

GlossaryFactsWorker::GlossaryFactsWorker(Source source, Done done, QObject* owner)
    : QObject(owner), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
    shared_->source = source ? std::move(source) : DefaultSource();
    shared_->done = std::move(done);
    // Detached: a read stuck in the kernel must not make the window wait
    // for it when it closes.
    std::thread([shared = shared_] {
        for (;;) {
            Shared::Job job;
            {
                std::unique_lock<std::mutex> hold(shared->lock);
                shared->wake.wait(hold, [&] { return shared->cancel || !shared->jobs.empty(); });
                if (shared->cancel)
                    return;
                job = std::move(shared->jobs.front());
                shared->jobs.pop_front();
            }
            formats::PlacedFacts facts = shared->source(job.name, job.folder, &shared->cancel);
            const std::lock_guard<std::mutex> hold(shared->lock);
            // Posted while the worker is known to live; Qt drops what is
            // still posted to it when it goes.
            if (shared->owner)
                QMetaObject::invokeMethod(
                    shared->owner,
                    [shared, key = job.key, facts = std::move(facts)] {
                        if (shared->done)
                            shared->done(key, facts);
                    },
                    Qt::QueuedConnection);
        }
    }).detach();
}

GlossaryFactsWorker::~GlossaryFactsWorker()
{
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->owner = nullptr;
    shared_->done = {};
    shared_->cancel = true;
    shared_->wake.notify_all();
}

void GlossaryFactsWorker::Read(int key, const QString& name, const QString& folder)
{
    const std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->jobs.push_back({key, name, folder});
    shared_->wake.notify_all();
}

GlossaryFactsWorker::Source GlossaryFactsWorker::DefaultSource()
{
    if (TestSource())
        return TestSource();
    return [](const QString& name, const QString& folder, const std::atomic<bool>* cancel) {
        return formats::FactsOf(name, folder, cancel);
    };
}

void GlossaryFactsWorker::SetTestSource(Source source)
{
    TestSource() = std::move(source);
}

} // namespace glossik::ui
