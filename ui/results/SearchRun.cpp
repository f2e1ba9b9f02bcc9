#include "results/SearchRun.h"

#include "window/Cp932Text.h"

#include "glossik/BaseForms.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>

namespace glossik::ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// Rows a batch holds at most: a batch of placed hits has no block to fill,
// and a growing vector of a second's hits would hold twice their room.
constexpr std::size_t kBatchRows = std::size_t{1} << 16;

} // namespace

// Gathers hits into batches and hands each on when it is due.
class Batcher {
public:
    Batcher(SearchState& state, std::function<void(HitBatch&&)> post)
        : state_(state), post_(std::move(post)), last_(Clock::now())
    {
    }

    void Take(int64_t row, std::string_view left, std::string_view right, std::string_view comment,
              const formats::HitOrigin& origin)
    {
        if (row != next_) {
            // The search started again, or a glossary that failed part way
            // is followed by the next: what was gathered is replaced too.
            Flush();
            batch_.firstRow = row;
        }
        next_ = row + 1;
        const bool placed = origin.place.length != 0;
        // A batch's hits share one rule: the next glossary's text (another
        // encoding), or the fallback's shorter one, starts a new batch; so
        // does the next glossary's file.
        // All of them come from the one typed text: in one encoding, a
        // text of another length is another text (compared at every hit,
        // their bytes would cost more than the hit).
        if (!batch_.rows.empty() && (state_.Encoding != batch_.match.encoding ||
                                     state_.SearchText.size() != batch_.match.text.size() ||
                                     (placed && batch_.file && batch_.file != origin.file)))
            Flush();
        if (batch_.rows.empty())
            batch_.match =
                MatchRule{state_.SearchText, state_.PrefixMode != 0, state_.Encoding, state_.Folds};
        if (placed) {
            // Read back from the file when drawn: the fields stay where they are.
            batch_.file = origin.file;
            batch_.rows.push_back(HitRow{origin.place.offset, HitRow::kPlaced | origin.place.length,
                                         origin.place.check});
        } else {
            Keep(left, right, comment);
        }
        const std::size_t rows = batch_.rows.size();
        if (rows >= kBatchRows) {
            Flush();
            return;
        }
        // The clock is asked at every hit while they are few, then now and
        // then: it costs more than a hit.
        if (rows < 64 || rows % 256 == 0) {
            const bool firstScreen = first_ && rows >= SearchRun::kFirstRows;
            if (firstScreen ||
                Clock::now() - last_ >= std::chrono::milliseconds(SearchRun::kBatchMs))
                Flush();
        }
    }

    // The hit's fields into the batch's block.
    void Keep(std::string_view left, std::string_view right, std::string_view comment)
    {
        // Longer fields than a row can place are shown cut.
        left = left.substr(0, HitRow::kPlaced - 1);
        right = right.substr(0, HitRow::kPlaced - 1);
        // Blocks of a fixed size, so that none holds twice the room it needs
        // as a growing one would.
        const std::size_t need = left.size() + right.size() + comment.size();
        if (!batch_.rows.empty() && batch_.bytes.size() + need > kBlockBytes) {
            Flush();
            batch_.match =
                MatchRule{state_.SearchText, state_.PrefixMode != 0, state_.Encoding, state_.Folds};
        }
        if (batch_.bytes.capacity() == 0)
            batch_.bytes.reserve(std::max(kBlockBytes, need));
        const std::size_t at = batch_.bytes.size();
        batch_.bytes.insert(batch_.bytes.end(), left.begin(), left.end());
        batch_.bytes.insert(batch_.bytes.end(), right.begin(), right.end());
        if (!comment.empty()) {
            batch_.comments.push_back(HitComment{at + left.size() + right.size(),
                                                 static_cast<std::uint32_t>(batch_.rows.size()),
                                                 static_cast<std::uint32_t>(comment.size())});
            batch_.bytes.insert(batch_.bytes.end(), comment.begin(), comment.end());
        }
        batch_.rows.push_back(HitRow{at, static_cast<std::uint32_t>(left.size()),
                                     static_cast<std::uint32_t>(right.size())});
    }

    // A batch that has waited its time goes even when no hit follows.
    void FlushIfDue()
    {
        if (Clock::now() - last_ >= std::chrono::milliseconds(SearchRun::kBatchMs))
            Flush();
    }

    void Flush()
    {
        if (batch_.rows.empty())
            return;
        const int64_t next = batch_.firstRow + static_cast<int64_t>(batch_.rows.size());
        post_(std::move(batch_));
        batch_ = HitBatch{};
        batch_.firstRow = next;
        first_ = false;
        last_ = Clock::now();
    }

private:
    SearchState& state_;
    std::function<void(HitBatch&&)> post_;
    HitBatch batch_;
    int64_t next_ = 0;
    bool first_ = true;
    Clock::time_point last_;
};

SearchRun::SearchRun(UZel& unit, RowsHandler rows, EndHandler end, QObject* parent)
    : QObject(parent), unit_(unit), rows_(std::move(rows)), end_(std::move(end)),
      flushTimer_(new QTimer(this)), thread_([this] { Loop(); })
{
    flushTimer_->setInterval(kBatchMs);
    connect(flushTimer_, &QTimer::timeout, this, &SearchRun::FlushHeld);
}

SearchRun::~SearchRun()
{
    Cancel();
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SearchRun::Start(SearchRequest request)
{
    Cancel();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    running_ = true;
    {
        const std::lock_guard lock(mutex_);
        // A search still waiting for the thread never starts.
        job_ = std::make_unique<Job>(Job{++generation_, std::move(request), cancel_});
    }
    wake_.notify_all();
    flushTimer_->start();
    if (waits_)
        WaitForEnd();
}

void SearchRun::Cancel()
{
    if (cancel_)
        cancel_->store(true);
    cancel_.reset();
    running_ = false;
    flushTimer_->stop();
    const std::lock_guard lock(mutex_);
    ++generation_;
    job_.reset();
}

bool SearchRun::Busy() const
{
    const std::lock_guard lock(mutex_);
    return working_ || job_;
}

void SearchRun::WaitForEnd()
{
    while (running_) {
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return !inbox_.empty(); });
        }
        Drain();
    }
}

void SearchRun::Loop()
{
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || job_; });
            if (!job_)
                return;
            job = std::move(job_);
            working_ = true;
        }
        Run(*job);
        const std::lock_guard lock(mutex_);
        working_ = false;
    }
}

void SearchRun::Run(const Job& job)
{
    const std::uint64_t generation = job.generation;
    SearchOutcome outcome;
    SearchState state;
    state.PrefixMode = job.request.prefixMode;
    state.Folds = job.request.folds;
    state.Cancel = job.cancel.get();
    try {
        Batcher batcher(state, [&](HitBatch&& batch) {
            Post(Message{generation, false, std::move(batch), {}});
        });
        // The window's timer sees the batcher only while it lives.
        struct Shown {
            SearchRun& run;
            Shown(SearchRun& r, Batcher& b) : run(r)
            {
                const std::lock_guard lock(run.batchMutex_);
                run.batcher_ = &b;
            }
            ~Shown()
            {
                const std::lock_guard lock(run.batchMutex_);
                run.batcher_ = nullptr;
            }
        } shown(*this, batcher);
        if (job.request.inText)
            ListTerms(job, state, batcher, outcome);
        else
            Search(job, state, batcher, outcome);
        const std::lock_guard lock(batchMutex_);
        batcher.Flush();
    } catch (const std::bad_alloc&) {
        outcome.end = SearchOutcome::End::OutOfMemory;
    }
    bool failed = outcome.end != SearchOutcome::End::Done;
    for (const formats::GlossaryOutcome& source : outcome.sources)
        failed = failed || source.status != LoadStatus::Loaded;
    if (job.cancel->load() || failed)
        unit_.Terms.ReleaseLargeBuffers();
    if (job.cancel->load()) {
        ReturnFreedMemory();
        return;
    }
    outcome.hitCount = state.HitCount;
    outcome.searchText = state.SearchText;
    outcome.encoding = state.Encoding;
    Post(Message{generation, true, {}, std::move(outcome)});
}

void SearchRun::Search(const Job& job, SearchState& state, Batcher& batcher, SearchOutcome& outcome)
{
    state.SearchText = SearchBytes(job.request.typed);
    // The typed text goes to each glossary's encoding, whichever it
    // turns out to be; the base form, in the same way, for the round after
    // the text.
    const auto toEncoding = [](void* context, TextEncoding encoding, SearchState& s) {
        const QString& text = *static_cast<const QString*>(context);
        s.SearchText = encoding == TextEncoding::Utf8 ? Utf8SearchBytes(text) : SearchBytes(text);
    };
    SearchTextHook textFor{toEncoding, const_cast<QString*>(&job.request.typed)};
    QString base;
    BaseFormText baseForm{{}, {toEncoding, &base}};
    const BaseFormText* tried = nullptr;
    if (job.request.baseForms && BaseFormsReady(outcome)) {
        base = QString::fromStdString(BaseForms::Shared().TextOf(
            job.request.typed.normalized(QString::NormalizationForm_C).toStdString()));
        baseForm.text = SearchBytes(base);
        tried = &baseForm;
    }
    outcome.sources = formats::SearchGlossaries(
        job.request.glossaries, unit_.Terms, state, textFor,
        [&](const formats::GlossaryHit& hit) {
            const std::lock_guard lock(batchMutex_);
            batcher.Take(hit.row, hit.first, hit.second, hit.comment, hit.origin);
        },
        tried);
    outcome.byBaseForm = !outcome.sources.empty() && outcome.sources.front().byBaseForm;
    if (outcome.byBaseForm)
        outcome.baseForm = base;
}

bool SearchRun::BaseFormsReady(SearchOutcome& outcome)
{
    const BaseForms& forms = BaseForms::Shared();
    if (!forms.Ready())
        outcome.baseFormProblem = QString::fromStdString(forms.Problem());
    return forms.Ready();
}

void SearchRun::ListTerms(const Job& job, SearchState& state, Batcher& batcher,
                          SearchOutcome& outcome)
{
    // No text to mark in the rows: a row's term is its first field whole,
    // and where it stands is the outcome's places.
    state.SearchText.clear();
    outcome.sources =
        inText_.List(job.request.glossaries, job.request.typed, false, job.cancel.get(),
                     [&](const formats::InTextHit& hit) {
                         const std::lock_guard lock(batchMutex_);
                         state.Encoding = hit.encoding;
                         batcher.Take(state.HitCount, hit.first, hit.second, hit.comment, {});
                         ++state.HitCount;
                         outcome.places.push_back({hit.offset, hit.length});
                     },
                     {job.request.folds, job.request.baseForms && BaseFormsReady(outcome)});
}

void SearchRun::FlushHeld()
{
    const std::lock_guard lock(batchMutex_);
    if (batcher_)
        batcher_->FlushIfDue();
}

void SearchRun::Post(Message message)
{
    bool post = false;
    {
        const std::lock_guard lock(mutex_);
        inbox_.push_back(std::move(message));
        post = !drainPosted_;
        drainPosted_ = true;
    }
    arrived_.notify_all();
    if (post)
        QMetaObject::invokeMethod(this, &SearchRun::Drain, Qt::QueuedConnection);
}

void SearchRun::Drain()
{
    std::deque<Message> messages;
    {
        const std::lock_guard lock(mutex_);
        messages.swap(inbox_);
        drainPosted_ = false;
    }
    for (Message& message : messages) {
        // A handler may start or cancel a search: each message is checked
        // against the search the window waits for then.
        if (!running_ || message.generation != generation_) {
            dropped_ += message.batch.bytes.capacity();
            std::vector<char>().swap(message.batch.bytes);
            continue;
        }
        if (message.end) {
            running_ = false;
            flushTimer_->stop();
            cancel_.reset();
            end_(message.outcome);
        } else {
            rows_(std::move(message.batch));
        }
    }
    // A few at a time: a cancelled search's last batches come one by one.
    if (dropped_ > (std::size_t{4} << 20)) {
        dropped_ = 0;
        ReturnFreedMemory();
    }
}

} // namespace glossik::ui
