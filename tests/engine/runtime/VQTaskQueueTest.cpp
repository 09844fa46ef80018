#include "engine/runtime/VQTaskQueue.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ThreadName.h"
#include "tests/support/EnvironmentTest.h"
#include "tests/support/Gate.h"
#include "tests/support/Timeouts.h"

namespace velquo {
namespace {

using namespace std::chrono_literals;
using supporttest::Gate;

// Runs `scenario` on a thread of its own and tells whether it ended within the
// limit. A scenario that deadlocks stays blocked with what it captured, so the
// test fails instead of hanging.
bool endsInTime(std::function<void()> scenario) {
  auto ended = std::make_shared<std::promise<void>>();
  auto future = ended->get_future();
  std::thread([scenario = std::move(scenario), ended]() mutable {
    scenario();
    scenario = nullptr;  // release what it holds before reporting the end
    ended->set_value();
  }).detach();
  return future.wait_for(supporttest::kLocalEventLimit) == std::future_status::ready;
}

pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Waits until the thread with the given id (0: not yet known) sleeps in the
// kernel, that is, is blocked on a lock or a join.
void waitUntilBlocked(const std::atomic<pid_t>& thread) {
  const auto end = std::chrono::steady_clock::now() + supporttest::kLocalEventLimit;
  while (std::chrono::steady_clock::now() < end) {
    if (pid_t id = thread.load()) {
      std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') return;
    }
    std::this_thread::yield();
  }
}

// The workers run at their own pace, on the real clock.
class VQTaskQueueTest : public supporttest::RealTimeTest {};

TEST_F(VQTaskQueueTest, SerialQueueRunsInOrderIncludingSelfPostedTasks) {
  auto queue = makeTaskQueue(0, "test-queue");  // a bound of 0 or less is one worker
  EXPECT_EQ(queue->maxThreads(), 1);
  std::vector<int> order;
  std::promise<void> done;
  Gate posted;
  queue->addTask([&] { posted.wait(); });
  for (int i = 0; i < 5; ++i) {
    queue->addTask([&, i] {
      order.push_back(i);
      if (i == 0) queue->addTask([&] { order.push_back(100); });
    });
  }
  queue->addTask([&] { queue->addTask([&] { done.set_value(); }); });
  posted.open();
  ASSERT_EQ(done.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 100}));
  EXPECT_EQ(queue->threadCount(), 1u);
}

TEST_F(VQTaskQueueTest, EveryWorkerCarriesItsQueuesName) {
  auto pool = makeTaskQueue(2, "vq-send");
  VQTaskQueue::VQTaskQueueThread worker("vq-receive");
  std::promise<std::string> fromPool;
  std::promise<std::string> fromWorker;
  pool->addTask([&] { fromPool.set_value(foundation::currentThreadName()); });
  worker.addTask([&] { fromWorker.set_value(foundation::currentThreadName()); });
  EXPECT_EQ(fromPool.get_future().get(), "vq-send");
  EXPECT_EQ(fromWorker.get_future().get(), "vq-receive");
}

TEST_F(VQTaskQueueTest, PoolStartsWorkersInFrontAndTiesKeepOrder) {
  auto queue = makeTaskQueue(2, "test-queue");
  Gate gate;
  std::promise<std::thread::id> first, second, third;
  queue->addTask([&] {
    first.set_value(std::this_thread::get_id());
    gate.wait();
  });
  auto a = first.get_future().get();  // A is now running its task
  queue->addTask([&] {
    second.set_value(std::this_thread::get_id());
    gate.wait();
  });
  auto b = second.get_future().get();
  EXPECT_NE(a, b);
  queue->addTask([&] { third.set_value(std::this_thread::get_id()); });
  gate.open();
  auto thirdFuture = third.get_future();
  ASSERT_EQ(thirdFuture.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_EQ(thirdFuture.get(), b);
  EXPECT_EQ(queue->threadCount(), 2u);
}

TEST_F(VQTaskQueueTest, ClearTasksReturnsOnlyAfterTheRunningTask) {
  VQTaskQueue::VQTaskQueueThread worker("test-worker");
  std::promise<void> started;
  std::atomic<bool> firstEnded{false};
  std::atomic<pid_t> clearer{0};
  worker.addTask([&] {
    started.set_value();
    // Ends only once the clearing thread sleeps (in clearTasks, waiting for
    // this task): a clear that returned at once has been seen by then.
    waitUntilBlocked(clearer);
    firstEnded = true;
  });
  started.get_future().wait();
  EXPECT_EQ(worker.taskCount(), 1u);  // the running task counts
  clearer = currentThreadId();
  worker.clearTasks();
  EXPECT_TRUE(firstEnded);
}

TEST_F(VQTaskQueueTest, ClearTasksDropsQueuedTasksOnly) {
  VQTaskQueue::VQTaskQueueThread worker("test-worker");
  std::atomic<bool> queuedRan{false};
  std::promise<void> after;
  Gate queued;
  worker.addTask([&] {
    queued.wait();
    worker.clearTasks();  // from inside the running task: drops what is behind it
    worker.addTask([&] { after.set_value(); });
  });
  worker.addTask([&] { queuedRan = true; });
  worker.addTask([&] { queuedRan = true; });
  queued.open();
  ASSERT_EQ(after.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  EXPECT_FALSE(queuedRan);
}

TEST_F(VQTaskQueueTest, DestroyingPoolFinishesRunningAndDropsQueued) {
  auto queue = makeTaskQueue(1, "test-queue");
  Gate gate;
  std::promise<void> started;
  std::atomic<bool> runningEnded{false}, queuedRan{false};
  queue->addTask([&] {
    started.set_value();
    gate.wait();
    runningEnded = true;
  });
  // The running task may end only once the destructor has dropped this one.
  struct OpenWhenDropped {
    explicit OpenWhenDropped(Gate& g) : gate(g) {}
    ~OpenWhenDropped() { gate.open(); }
    Gate& gate;
  };
  auto opener = std::make_shared<OpenWhenDropped>(gate);
  queue->addTask([&queuedRan, opener] { queuedRan = true; });
  opener.reset();
  started.get_future().wait();
  queue.reset();
  EXPECT_TRUE(runningEnded);
  EXPECT_FALSE(queuedRan);
}

// A running task posts to its own pool while another thread clears or destroys
// the pool and is therefore waiting for that task.
TEST_F(VQTaskQueueTest, TaskMayPostToItsPoolWhileThePoolWaitsForIt) {
  struct Scene {
    std::shared_ptr<VQTaskQueue> queue = makeTaskQueue(1, "test-queue");
    VQTaskQueue* pool = queue.get();
    std::atomic<pid_t> waiter{0};
    std::atomic<bool> postedRan{false};
  };
  struct Case {
    const char* name;
    std::function<void(Scene&)> wait;
    bool postedMayRun;  // a destroyed pool drops what is posted to it
  };
  const Case cases[] = {
      {"clearTasks", [](Scene& scene) { scene.queue->clearTasks(); }, true},
      {"destructor", [](Scene& scene) { scene.queue.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = std::make_shared<Scene>();
    std::promise<void> started;
    scene->queue->addTask([&started, s = scene.get()] {
      started.set_value();
      waitUntilBlocked(s->waiter);
      s->pool->addTask([s] { s->postedRan = true; });
    });
    started.get_future().wait();
    ASSERT_TRUE(endsInTime([scene, wait = c.wait] {
      scene->waiter = currentThreadId();
      wait(*scene);
    }));
    if (!c.postedMayRun) {
      EXPECT_FALSE(scene->postedRan);
    }
  }
}

// A worker whose task keeps re-posting itself lets a waiting clear go first:
// the clear drops what the running task queued, so no later task starts.
TEST_F(VQTaskQueueTest, ClearTasksGoesBeforeTheNextTaskOfARepostingWorker) {
  struct Scene {
    std::atomic<pid_t> clearer{0};
    std::atomic<bool> stop{false};
    std::atomic<int> ran{0};
    std::promise<void> started;
    VQTaskQueue::VQTaskQueueThread worker{"test-worker"};  // last: ends before what its tasks use
    void repost() {
      worker.addTask([this] {
        if (++ran == 1) started.set_value();
        if (stop) return;
        repost();
        waitUntilBlocked(clearer);
      });
    }
  };
  auto scene = std::make_shared<Scene>();
  scene->repost();
  scene->started.get_future().wait();
  const bool cleared = endsInTime([scene] {
    scene->clearer = currentThreadId();
    scene->worker.clearTasks();
  });
  scene->stop = true;  // ends the chain if the clear was starved
  ASSERT_TRUE(cleared);
  EXPECT_EQ(scene->ran, 1);
}

TEST_F(VQTaskQueueTest, ThrowingTaskDoesNotStopTheWorker) {
  auto queue = makeTaskQueue(1, "test-queue");
  std::promise<void> next;
  queue->addTask([] { throw std::runtime_error("boom"); });
  queue->addTask([] { throw 42; });
  queue->addTask([&] { next.set_value(); });
  EXPECT_EQ(next.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
}

TEST_F(VQTaskQueueTest, WorkerDestroyedFromItsOwnTaskDoesNotHang) {
  auto* worker = new VQTaskQueue::VQTaskQueueThread("test-worker");
  std::promise<void> done;
  Gate added;
  worker->addTask([&] {
    added.wait();
    delete worker;
    done.set_value();
  });
  added.open();
  EXPECT_EQ(done.get_future().wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
}

}  // namespace
}  // namespace velquo
