#pragma once
// Runs the advanced balancer's computation for one run of a project on a
// worker thread. Start checks the runs on the caller's project, copies it
// and starts the worker; the worker posts kStarted, computes, stores the
// results of the target run in its copy (or the unknown-error bit when the
// computation failed) and posts kDone. The copy is handed back through
// GetResult once IsBusy is false, which it is from the moment the results
// are stored, so a kDone that arrives before the thread has ended still
// finds them. Stop ends a computation early: nothing is stored and no kDone
// is posted.

#include <atomic>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

#include "app/threads/workerthread.h"
#include "modules/advbalancer/advproject.h"

namespace k7700
{

class AdvBalancerWorker
{
  public:
    static constexpr uint32_t kStarted = 0x8026; // WM_APP + 38
    static constexpr uint32_t kDone = 0x8027;    // WM_APP + 39

    // `post` sends a message to the window; it is called on the worker.
    using Post = std::function<void(uint32_t message)>;
    explicit AdvBalancerWorker(Post post);
    ~AdvBalancerWorker();
    AdvBalancerWorker(const AdvBalancerWorker&) = delete;
    AdvBalancerWorker& operator=(const AdvBalancerWorker&) = delete;

    // Computes the correction of `run` (the first correction, stored under
    // run P, for runs up to P). False, with the check bits in `project`,
    // when amplitudes are missing or a check fails; no worker starts then.
    bool Start(AdvBalancerProject& project, uint32_t run);
    // Asks the worker to end and waits for it.
    void Stop();
    bool IsBusy() const { return busy_.load(); }
    // The copy with the results; read only while IsBusy is false.
    const AdvBalancerProject& GetResult() const { return copy_; }
    uint32_t GetTargetRun() const { return targetRun_; }
    // The system the last computation solved (matrix and right-hand side
    // as text); read only while IsBusy is false.
    std::wstring GetDiagnostics() const { return diagnostics_.str(); }

  private:
    void ThreadBody();
    bool Compute();

    Post post_;
    WorkerThread worker_;
    // The worker's own state while busy_ is set; the caller's afterwards.
    AdvBalancerProject copy_;
    std::wostringstream diagnostics_;
    uint32_t run_ = 0;
    uint32_t targetRun_ = 0;
    std::atomic<bool> busy_{false};
};

} // namespace k7700
