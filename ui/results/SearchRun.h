#pragma once
// The window's search on a thread of its own: the window asks for a search
// of its glossaries (SearchGlossaries) and goes on; the hits come back in
// batches, the first screenful as soon as
// it is found, then a batch every few dozen milliseconds, and the outcome at
// the end. A newer search, or Cancel, raises the running one's cancel flag,
// which the core's stream looks at before every read, and nothing more of
// it reaches the window: its batches and outcome are dropped unseen.
//
// The thread owns the state's term table (UZel::Terms) while a search runs;
// the window touches it only when Busy() is false.

#include "InTextSearch.h"
#include "results/HitBatch.h"
#include "results/TermPlace.h"
#include "window/UZel.h"

#include <QObject>
#include <QString>

class QTimer;

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glossik::ui {

struct SearchRequest {
    // In the order picked; each is found by the folder rule on the thread.
    std::vector<formats::GlossaryRef> glossaries;
    QString typed;
    int32_t prefixMode = 0;
    TextFolds folds = {};
    bool baseForms = false; // the text's base form tried when it finds nothing
    // Terms in a text: the entries whose sources occur in typed, instead of
    // those that hold it (the indexes kept on the thread, InTextIndexes).
    bool inText = false;
};

struct SearchOutcome {
    enum class End { Done, OutOfMemory };
    End end = End::Done;
    // What became of each glossary (opened, read, how many hits from which
    // row): the window's status and its rows' tooltips come from these.
    std::vector<formats::GlossaryOutcome> sources;
    int64_t hitCount = 0;
    std::string searchText; // as the last pass had it
    TextEncoding encoding = TextEncoding::Cp932;
    // Terms in a text: each row's term, in row order.
    std::vector<TermPlace> places;
    // The hits were found by the text's base form, this one.
    bool byBaseForm = false;
    QString baseForm;
    // Base forms were asked for and cannot run: why, in one line.
    QString baseFormProblem;
};

class Batcher;

class SearchRun : public QObject {
    Q_OBJECT
public:
    using RowsHandler = std::function<void(HitBatch&&)>;
    using EndHandler = std::function<void(const SearchOutcome&)>;

    SearchRun(UZel& unit, RowsHandler rows, EndHandler end, QObject* parent);
    // Cancels the running search and waits for its thread.
    ~SearchRun() override;

    // Cancels the running search, if any, and starts this one.
    void Start(SearchRequest request);
    // Nothing more of the running search reaches the window.
    void Cancel();
    // A search was started and its outcome has not been handed over yet.
    bool Running() const { return running_; }
    // The thread is at a search, or one waits for it.
    bool Busy() const;
    // Hands over the running search's batches as they come, until its
    // outcome; returns at once when none runs.
    void WaitForEnd();
    // Start returns only once the search's outcome has been handed over, its
    // batches handed over on the way as ever: for tests that look at the
    // window right after a search.
    void SetWaits(bool waits) { waits_ = waits; }
    // How terms in a text reads a glossary: for tests that hold the
    // search; set only while none runs.
    void SetInTextRead(formats::InTextIndexes::Read read) { inText_.SetRead(std::move(read)); }

    // How many rows the first batch holds at most before it goes, and how
    // long later batches gather.
    static constexpr std::size_t kFirstRows = 32;
    static constexpr int kBatchMs = 40;

private:
    struct Job {
        std::uint64_t generation;
        SearchRequest request;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    struct Message {
        std::uint64_t generation;
        bool end;
        HitBatch batch;
        SearchOutcome outcome;
    };

    void Loop();
    void Run(const Job& job);
    // The search of the typed text, and the terms of a text, glossary
    // after glossary, into batcher.
    void Search(const Job& job, SearchState& state, Batcher& batcher, SearchOutcome& outcome);
    void ListTerms(const Job& job, SearchState& state, Batcher& batcher, SearchOutcome& outcome);
    // Whether the analysers run; when not, why goes into the outcome.
    static bool BaseFormsReady(SearchOutcome& outcome);
    void Post(Message message);
    void Drain();
    // Hands on the rows the running search holds once they have waited a
    // batch's time: hits gathered before a long stretch without any (the
    // rest of a big file, the next glossary's load) are not kept back.
    void FlushHeld();

    UZel& unit_;
    RowsHandler rows_;
    EndHandler end_;
    bool waits_ = false;
    bool running_ = false;
    std::uint64_t generation_ = 0; // of the search the window waits for
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::size_t dropped_ = 0; // bytes of cancelled batches let go since the last trim
    QTimer* flushTimer_;

    // The running search's batcher, which the thread fills hit by hit and
    // the window's timer may flush; the lock is taken before mutex_.
    std::mutex batchMutex_;
    Batcher* batcher_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_;    // a job, or the end of the thread
    std::condition_variable arrived_; // a message for the window
    std::unique_ptr<Job> job_;        // waiting for the thread
    bool working_ = false;            // the thread is at a job
    bool quit_ = false;
    bool drainPosted_ = false;
    std::deque<Message> inbox_;
    formats::InTextIndexes inText_; // the thread's alone
    std::thread thread_;
};

} // namespace glossik::ui
