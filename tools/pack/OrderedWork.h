#pragma once
#include <stddef.h>
#include <stdint.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Work items done on threads and taken by one writer in their order. The threads take the items in
// order while the cost of those done or under way but not yet taken stays within the budget (one
// item is always allowed), so that memory stays bounded whatever the number of items. Each thread
// keeps a State of its own (a coder's) for all its items. A failure is rethrown by Take when the
// writer reaches its item; no item after it is handed out, and those handed out before it are
// finished, so the writer meets the first failure in item order.
template <typename Result, typename State>
class OrderedWork {
public:
    using Work = std::function<void(size_t index, Result& result, State& state)>;

    OrderedWork(size_t count, unsigned threads, uint64_t budget, std::function<uint64_t(size_t)> cost,
                Work work)
        : count(count), budget(budget), cost(std::move(cost)), work(std::move(work)), results(count)
    {
        threads = std::max(1u, std::min<unsigned>(threads, unsigned(std::max<size_t>(count, 1))));
        try {
            while (workers.size() < threads)
                workers.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for still do all the work.
            if (workers.empty())
                throw;
        }
    }

    ~OrderedWork()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        opened.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Waits for item index, calling tick every 100 ms, and hands over its result.
    Result Take(size_t index, const std::function<void()>& tick)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (
            !finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return results[index].done; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
        Slot slot = std::move(results[index]);
        results[index] = Slot();
        inFlight -= cost(index);
        if (slot.error)
            stopped = true;
        opened.notify_all();
        if (slot.error)
            std::rethrow_exception(slot.error);
        return std::move(slot.result);
    }

private:
    struct Slot {
        bool done = false;
        std::exception_ptr error;
        Result result = Result();
    };

    bool MayHandOut() const
    {
        return stopped || next >= count || inFlight == 0 || inFlight + cost(next) <= budget;
    }

    void Run()
    {
        State state;
        for (;;) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(mutex);
                opened.wait(lock, [&] { return MayHandOut(); });
                if (stopped || next >= count)
                    return;
                index = next++;
                inFlight += cost(index);
            }
            Slot slot;
            try {
                work(index, slot.result, state);
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            std::lock_guard<std::mutex> lock(mutex);
            results[index] = std::move(slot);
            if (results[index].error)
                next = count;
            finished.notify_one();
        }
    }

    size_t count;
    uint64_t budget;
    std::function<uint64_t(size_t)> cost;
    Work work;
    std::vector<Slot> results;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable opened;    // the workers wait here for room in the budget
    std::condition_variable finished;  // the writer waits here for its next item
    size_t next = 0;
    uint64_t inFlight = 0;
    bool stopped = false;
};
