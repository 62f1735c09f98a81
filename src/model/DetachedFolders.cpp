// Building the top-level folders of a large phrase document on threads of their own:
// see DetachedFolders.h.

#include "model/DetachedFolders.h"

#include "model/LoadHeap.h"

#include "core/SideThread.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/mman.h>
#endif

namespace {
thread_local TFolderJob* tJob = nullptr;

// The characters of elements given away and not yet settled, beyond which the reader
// waits for the oldest build: the text held beside the reader's own stays bounded.
constexpr qsizetype kMaxHeldChars = qsizetype(32) * 1024 * 1024;
constexpr int kMaxWorkers = 6;
std::atomic<int> WorkersSet{-1};
}  // namespace

void TDetachedFolders::SetWorkers(int Count) { WorkersSet = std::max(Count, -1); }

namespace {
// A worker's items come from the allocator's heap of its thread, which grows without the
// care the load's own heap takes (LoadHeap.h): every first touch of a fresh 4 KiB page is
// a fault of its own, on a virtual machine more than building the items on it. Such a
// heap (GNU allocator: 64 MiB, aligned to its size, its blocks marked as not of the main
// heap) is advised for transparent huge pages, one fault per 2 MiB, when the first item
// numbered on the worker is in it.
// (Not under a sanitizer: its allocator is not the GNU one, and has no such heaps.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLET_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUILLET_OWN_ALLOCATOR 1
#endif
#endif
void AdviseWorkerHeap(const void* Block)
{
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(QUILLET_OWN_ALLOCATOR)
    constexpr std::uintptr_t kHeap = std::uintptr_t(64) << 20;
    constexpr std::size_t kNotMainHeap = 4;
    thread_local std::uintptr_t advised = 0;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(Block) & ~(kHeap - 1);
    if (base == advised)
        return;
    std::size_t header;
    std::memcpy(&header, static_cast<const char*>(Block) - sizeof header, sizeof header);
    if (!(header & kNotMainHeap))
        return;
    advised = base;
    if (madvise(reinterpret_cast<void*>(base), kHeap, MADV_HUGEPAGE) == 0)
        TLoadHeapGrowth::NoteAdvisedHeap(reinterpret_cast<void*>(base), kHeap);
#else
    Q_UNUSED(Block);
#endif
}
}  // namespace

void TDetachedFolders::GiveBackFreeMemory()
{
#if defined(__GLIBC__) && !defined(QUILLET_OWN_ALLOCATOR)
    // (The workers' heaps first go back to small pages: their free room's partly used
    // huge pages are then given back too, and are not gathered again.)
    TLoadHeapGrowth::GiveBackAdvisedHeaps();
    malloc_trim(0);
#endif
}

TFolderJob* CurrentFolderJob() { return tJob; }

void LeaveFolderJob()
{
    if (!tJob)
        return;
    // (Noted too: a handler that swallowed the exception does not keep the build.)
    tJob->fLeft = true;
    throw EXMLParseAbandoned();
}

void TFolderJob::NoteID(TCustomVekFile* File, TCustomVekData* Item, int ID, bool Register)
{
    AdviseWorkerHeap(Item);
    fSteps.push_back(TStep{Register ? TKind::RegisterID : TKind::UnRegisterID, ID, Item, File, {}, {}});
}

void TFolderJob::NoteUID(TCustomVekFile* File, TCustomVekData* Item, const QString& UID, bool Register)
{
    fSteps.push_back(TStep{Register ? TKind::RegisterUID : TKind::UnRegisterUID, 0, Item, File, {}, UID});
}

void TFolderJob::NoteVisuals(TCustomVekData* Item)
{
    fSteps.push_back(TStep{TKind::Visuals, 0, Item, nullptr, {}, {}});
}

void TFolderJob::NoteClosed(TVekData* Item, const QString& Name)
{
    fSteps.push_back(TStep{TKind::Closed, 0, Item, nullptr, Name, {}});
}

void TFolderJob::NoteClose(TCustomVekData* Item, const QString& Name, const QString& Text)
{
    fSteps.push_back(TStep{TKind::Close, 0, Item, nullptr, Name, Text});
}

int TDetachedFolders::Workers()
{
    if (const int set = WorkersSet.load(); set >= 0)
        return set;
    int cpus = int(std::thread::hardware_concurrency());
#ifdef __linux__
    // (The processors this program may use, when it was given fewer.)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cpus = std::min(cpus, CPU_COUNT(&allowed));
#endif
    // The document's thread and the thread that inflates it keep two processors busy.
    // On two or three, the reading thread mostly waits and the builds are twice the
    // inflating's work: two workers share the processors with the inflating, where one
    // would be the whole opening's pace alone.
    if (cpus < 2)
        return 0;
    return cpus >= 4 ? std::min(cpus - 2, kMaxWorkers) : 2;
}

TDetachedFolders::TDetachedFolders() : fWorkers(Workers()) {}

TDetachedFolders::~TDetachedFolders()
{
    {
        std::lock_guard lock(fLock);
        fEnd = true;
        for (auto& job : fJobs)
            job->fStop = true;
    }
    fWork.notify_all();
    for (std::thread& t : fThreads)
        t.join();
}

void TDetachedFolders::Take(TCustomVekFolder* Folder, TXMLDetachedElement& Element)
{
    fUsed = true;
    // The reading thread still answers the desktop (and hears a cancel) as it goes.
    XmlYieldWhileBusy();
    // Its items' counts stay its own until its notes are taken.
    Folder->HoldCounts();
    auto job = std::make_unique<TFolderJob>();
    job->fFolder = Folder;
    job->fChars = Element.Text.size();
    // About two notes an item (its number, its end); an item takes a hundred characters
    // and more.
    job->fSteps.reserve(size_t((Element.To - Element.From) / 128));
    job->fElement = std::move(Element);
    job->fDate = CurrentItemDate();
    {
        std::lock_guard lock(fLock);
        if (!fSpare.empty()) {
            Element.Spare = std::move(fSpare.back());
            fSpare.pop_back();
        }
        fHeld += job->fChars;
        fJobs.push_back(std::move(job));
        // A worker more while builds wait and no worker is idle, up to the machine's share.
        if (fThreads.size() < size_t(fWorkers) && fJobs.size() - fNext > fIdle)
            fThreads.push_back(StartSideThread([this] { Work(); }));
    }
    fWork.notify_one();
    // The notes of the folders finished meanwhile are taken now, beside the builds; and
    // past the text the builds may hold, the reader waits for the oldest.
    TakeFinished(false);
    while (!fFailed && fHeld > kMaxHeldChars && !fJobs.empty()) {
        {
            std::unique_lock lock(fLock);
            fDoneCv.wait(lock, [this] { return fJobs.front()->fDone; });
        }
        TakeFinished(false);
    }
}

void TDetachedFolders::Work()
{
    for (;;) {
        TFolderJob* job = nullptr;
        {
            std::unique_lock lock(fLock);
            ++fIdle;
            fWork.wait(lock, [this] { return fEnd || fNext < fJobs.size(); });
            --fIdle;
            if (fNext >= fJobs.size())
                return;
            job = fJobs[fNext++].get();
        }
        Build(*job);
        {
            std::lock_guard lock(fLock);
            job->fDone = true;
            // Its text's room serves the reader again (a few are kept; the reader takes
            // one for each folder it gives away).
            if (fSpare.size() < size_t(fWorkers) + 2)
                fSpare.push_back(std::move(job->fElement.Text));
            job->fElement = TXMLDetachedElement();
        }
        fDoneCv.notify_all();
    }
}

void TDetachedFolders::Build(TFolderJob& Job)
{
    tJob = &Job;
    const TItemDateScope dates(Job.fDate);
    try {
        if (!Job.Stopped())
            Job.fFolder->ReadDetachedElement(Job.fElement);
        if (Job.Stopped() || Job.fLeft)
            Job.fFailed = true;
    } catch (...) {
        // A handler reached beyond the folder, or the element is malformed: the
        // document's ordered read tells what it holds.
        Job.fFailed = true;
    }
    tJob = nullptr;
}

void TDetachedFolders::TakeFinished(bool Wait)
{
    for (;;) {
        TFolderJob* job = nullptr;
        {
            std::unique_lock lock(fLock);
            if (fJobs.empty())
                return;
            if (Wait) {
                // The document's thread still answers the desktop while it waits.
                while (!fJobs.front()->fDone) {
                    fDoneCv.wait_for(lock, std::chrono::milliseconds(20));
                    if (!fJobs.front()->fDone) {
                        lock.unlock();
                        XmlYieldWhileBusy();
                        lock.lock();
                    }
                }
            } else if (!fJobs.front()->fDone) {
                return;
            }
            job = fJobs.front().get();
        }
        if (job->fFailed || fFailed) {
            fFailed = true;
            throw EDetachedFolderFailed();
        }
        Replay(*job);
        std::lock_guard lock(fLock);
        fHeld -= job->fChars;
        fJobs.pop_front();
        --fNext;
    }
}

void TDetachedFolders::Replay(TFolderJob& Job)
{
    Job.fFolder->ReleaseCounts();
    for (TFolderJob::TStep& step : Job.fSteps) {
        auto* file = static_cast<TCustomVekFile*>(step.Owner);
        switch (step.Kind) {
        case TFolderJob::TKind::RegisterID:
            file->RegisterID(step.ID, step.Item);
            break;
        case TFolderJob::TKind::UnRegisterID:
            file->UnRegisterID(step.ID, step.Item);
            break;
        case TFolderJob::TKind::RegisterUID:
            file->RegisterUID(step.Text, step.Item);
            break;
        case TFolderJob::TKind::UnRegisterUID:
            file->UnRegisterUID(step.Text, step.Item);
            break;
        case TFolderJob::TKind::Visuals:
            step.Item->UpdateVisuals();
            break;
        case TFolderJob::TKind::Closed:
        case TFolderJob::TKind::Close:
            // (A read abandoned meanwhile is thrown away whole: see FinishDocument.)
            if (XMLParseStop.load(std::memory_order_relaxed))
                break;
            XmlYieldWhileBusy();
            CallXMLDataHandler(
                [&] {
                    if (step.Kind == TFolderJob::TKind::Closed)
                        static_cast<TVekData*>(step.Item)->ItemElementClosed(step.Name);
                    else
                        step.Item->OnDataTag(step.Name, step.Text);
                },
                step.Name);
            break;
        }
    }
    Job.fSteps = {};
}

void TDetachedFolders::Settle()
{
    if (!fUsed)
        return;
    TakeFinished(true);
}

void TDetachedFolders::Abandon()
{
    std::unique_lock lock(fLock);
    for (auto& job : fJobs)
        job->fStop = true;
    // A build no worker took is never started; the ones started end soon.
    const size_t taken = fNext;
    fNext = fJobs.size();
    fDoneCv.wait(lock, [&] {
        for (size_t i = 0; i < taken; ++i)
            if (!fJobs[i]->fDone)
                return false;
        return true;
    });
    for (auto& job : fJobs)
        job->fFolder->ReleaseCounts();
    fJobs.clear();
    fNext = 0;
    fHeld = 0;
}
