/*
 * Runs one dictation session at a time as a chain of awaited steps: find a recogniser, ask for
 * permissions, activate the audio, open the input, start recognition. Every way a session ends
 * goes through tearDown, where the tornDown flag, set under Core's lock, lets one caller release
 * the parts and finish the stream. Because a session can end during any await, run checks after
 * each one that Core still exists and the session is still current before it goes on.
 */
#include "QuorAudio/dictation/apple_dictation_source.h"

#include "QuorAudio/microphone/microphone_source.h"
#include "core/async/resume.h"
#include "core/async/task.h"

#include <QThread>

#include <mutex>
#include <vector>

namespace quor {

// Core points to the current session; run, the result handler and the termination handler carry
// their own pointers to it. From the moment run publishes them, engine, recognizer and task are
// moved or used under Core::lock. tornDown is not cleared again: each start makes a new Session.
struct AppleDictationSource::Session {
  std::unique_ptr<AudioIoStream> engine;
  std::shared_ptr<SpeechRecognitionRequest> request = std::make_shared<SpeechRecognitionRequest>();
  DictationStream::Continuation continuation;
  std::unique_ptr<SpeechRecognizer> recognizer;
  std::unique_ptr<SpeechRecognitionTask> task;
  bool tapInstalled = false;
  bool tornDown = false;
  TaskHandle run;
};

struct AppleDictationSource::Core {
  std::shared_ptr<AudioPlatform> platform;
  std::shared_ptr<SpeechRecognizerService> recognizers;
  ActivateAudio activateAudio;
  DeactivateAudio deactivateAudio;
  RequestAccess microphoneAccess;
  detail::JobReceiver* home = nullptr;
  QThread* homeThread = nullptr;

  std::mutex lock;
  std::shared_ptr<Session> session;
  // Running deactivations; they finish on their own.
  std::vector<TaskHandle> deactivations;

  // False after a newer start has replaced the session as well as after its tear-down.
  bool isCurrent(const std::shared_ptr<Session>& s) {
    std::lock_guard guard(lock);
    return session == s && !s->tornDown;
  }

  // Once per session, from whichever party gets here first. Returns the deactivation when it
  // was started on this (the home) thread, so that stop can await it.
  std::optional<QCoro::Task<void>> tearDown(const std::shared_ptr<Session>& s,
                                            std::optional<DictationFailure> failure,
                                            const std::shared_ptr<Core>& self) {
    // The parts are moved out under the lock but destroyed after it is released. Destroying a task
    // may join the recogniser's thread, and that thread may itself be waiting for the lock in
    // tearDown, so doing it under the lock would deadlock.
    std::unique_ptr<AudioIoStream> engine;
    std::unique_ptr<SpeechRecognitionTask> task;
    std::unique_ptr<SpeechRecognizer> recognizer;
    {
      std::lock_guard guard(lock);
      if (s->tornDown) return std::nullopt;
      s->tornDown = true;
      // start installs the new session before it tears down the previous one; without this test
      // the old tear-down would clear the new session.
      if (session == s) session.reset();
      task = std::move(s->task);
      recognizer = std::move(s->recognizer);
      s->tapInstalled = false;
      engine = std::move(s->engine);
    }
    s->request->endAudio();
    if (task) task->cancel();
    // Stopping the stream removes the input callback.
    if (engine) engine->stop();
    // With a task that joins its thread on destruction, no result can arrive from that thread
    // after this line, so the failure and the end below come last in the stream.
    task.reset();
    recognizer.reset();
    engine.reset();
    if (failure) s->continuation.yield(std::unexpected(*failure));
    // If this leads back into tearDown through the termination handler, the second call finds
    // tornDown set and returns; the lock is free by now, which a non-recursive mutex needs.
    s->continuation.finish();

    auto deactivate = [deactivateAudio = deactivateAudio]() {
      return TaskHandle::start([deactivateAudio](CancellationToken) -> QCoro::Task<void> {
        if (!deactivateAudio) co_return;
        auto running = deactivateAudio();
        co_await std::move(running);
      });
    };
    const auto keep = [](Core& core, TaskHandle started) {
      // Taken before the handle is moved into the list. Finished handles are swept out on each
      // call, so the list does not grow with the number of sessions.
      auto done = started.completion();
      std::lock_guard guard(core.lock);
      std::erase_if(core.deactivations, [](const TaskHandle& t) { return t.isFinished(); });
      core.deactivations.push_back(std::move(started));
      return done;
    };
    if (QThread::currentThread() == homeThread) {
      return keep(*this, deactivate());
    }
    // The deactivation is a task of the home thread, whatever thread ended the session.
    std::weak_ptr<Core> weak = self;
    detail::postJob(home, [weak, deactivate, keep] {
      if (auto core = weak.lock()) keep(*core, deactivate());
    });
    return std::nullopt;
  }

  static QCoro::Task<void> run(std::weak_ptr<Core> weak, std::shared_ptr<Session> s,
                               QString localeIdentifier);
};

namespace {

// The handler holds weak pointers because the session owns the task that may keep the handler; a
// strong pointer would make a cycle. Locking both for the length of a call keeps them alive while
// tearDown runs.
SpeechRecognizer::Handler resultHandler(std::weak_ptr<AppleDictationSource::Core> weak,
                                        std::weak_ptr<AppleDictationSource::Session> weakSession) {
  return [weak, weakSession](std::optional<SpeechRecognitionResult> result,
                             std::optional<SpeechRecognitionError> error) {
    auto core = weak.lock();
    auto s = weakSession.lock();
    if (!core || !s) return;
    if (result) {
      if (result->isFinal) {
        // The text must go out before tearDown, which finishes the stream. If an error comes along
        // with a final result, its tearDown below has no effect.
        s->continuation.yield(DictationEvent::final(result->text));
        core->tearDown(s, std::nullopt, core);
      } else {
        s->continuation.yield(DictationEvent::partial(result->text));
      }
    }
    if (error) {
      core->tearDown(s, DictationRoute::appleFailure(error->domain, error->code), core);
    }
  };
}

}  // namespace

QCoro::Task<void> AppleDictationSource::Core::run(std::weak_ptr<Core> weak,
                                                  std::shared_ptr<Session> s,
                                                  QString localeIdentifier) {
  auto core = weak.lock();
  if (!core) co_return;
  // A null service ends in the same unavailable failure as a locale without a recogniser.
  auto recognizer = core->recognizers ? core->recognizers->recognizer(localeIdentifier) : nullptr;
  if (!recognizer || !recognizer->isAvailable()) {
    core->tearDown(s, DictationFailure::unavailable, core);
    co_return;
  }

  auto asking =
      core->microphoneAccess ? core->microphoneAccess() : requestMicrophoneAccess(core->platform);
  // Core is released before each await and locked again after it, so a permission question left
  // open does not keep Core alive once the source is gone.
  core.reset();
  const bool granted = co_await std::move(asking);
  core = weak.lock();
  if (!core) co_return;
  if (!granted) {
    core->tearDown(s, DictationFailure::micDenied, core);
    co_return;
  }
  // The session may have been stopped or replaced while the question was open. The denied branch
  // above needs no such test, since tearDown ignores a session already torn down.
  if (!core->isCurrent(s)) co_return;

  auto authorizing = core->recognizers->requestAuthorization();
  core.reset();
  const SpeechAuthorization authorization = co_await std::move(authorizing);
  core = weak.lock();
  if (!core) co_return;
  if (authorization != SpeechAuthorization::authorized) {
    core->tearDown(s, DictationFailure::speechDenied, core);
    co_return;
  }
  if (!core->isCurrent(s)) co_return;

  auto activating =
      core->activateAudio ? core->activateAudio() : []() -> QCoro::Task<bool> { co_return true; }();
  core.reset();
  const bool activated = co_await std::move(activating);
  core = weak.lock();
  if (!core) co_return;
  if (!activated) {
    core->tearDown(s, DictationFailure::failed, core);
    co_return;
  }
  if (!core->isCurrent(s)) co_return;

  s->request->shouldReportPartialResults = true;
  // The input callback holds the request alone, so the audio thread touches neither the session
  // nor the lock.
  auto request = s->request;
  auto opened = core->platform->openInput(
      std::nullopt, tapFrames, [request](const PcmBufferList& buffer) { request->append(buffer); },
      [] {});
  if (!opened) {
    core->tearDown(s, DictationFailure::failed, core);
    co_return;
  }
  const PcmFormat format = (*opened)->format();
  // The negated comparison also rejects a NaN rate. prepare has to succeed before the stream
  // starts, as append drops audio while there is no converter.
  if (!(format.sampleRate > 0) || format.channels <= 0 || !request->prepare(format)) {
    core->tearDown(s, DictationFailure::failed, core);
    co_return;
  }
  {
    std::lock_guard guard(core->lock);
    if (s->tornDown) co_return;
    s->engine = std::move(*opened);
    s->tapInstalled = true;
  }

  // Recognition starts before the input does and waits on an empty request. Its handler can
  // already report an error before the task is stored below, which is why tornDown is tested again
  // under the lock.
  auto task = recognizer->start(request, resultHandler(weak, s));
  bool started = false;
  {
    std::lock_guard guard(core->lock);
    if (s->tornDown) {
      task->cancel();
    } else {
      s->recognizer = std::move(recognizer);
      // Moving leaves the local task null; the test after the block uses that to tell a stored
      // task from one whose session was torn down.
      s->task = std::move(task);
      // Under the lock: a tear-down from the recogniser's thread waits for the start.
      started = s->engine && s->engine->start().has_value();
    }
  }
  if (task) co_return;  // torn down meanwhile; the task is dropped here
  if (!started) {
    core->tearDown(s, DictationFailure::failed, core);
    co_return;
  }
  {
    std::lock_guard guard(core->lock);
    // Yielded under the lock so that ready cannot follow the end of the stream: tearDown has to
    // set tornDown under the same lock before it finishes the stream.
    if (core->session == s && !s->tornDown) s->continuation.yield(DictationEvent::ready());
  }
}

AppleDictationSource::AppleDictationSource(std::shared_ptr<AudioPlatform> platform,
                                           std::shared_ptr<SpeechRecognizerService> recognizers,
                                           ActivateAudio activateAudio,
                                           DeactivateAudio deactivateAudio,
                                           RequestAccess microphoneAccess)
    : core_(std::make_shared<Core>()) {
  core_->platform = std::move(platform);
  core_->recognizers = std::move(recognizers);
  core_->activateAudio = std::move(activateAudio);
  core_->deactivateAudio = std::move(deactivateAudio);
  core_->microphoneAccess = std::move(microphoneAccess);
  // Ties the source to the constructing thread; tearDown compares against it and posts
  // deactivations there.
  core_->home = detail::currentResumeTarget();
  core_->homeThread = QThread::currentThread();
}

AppleDictationSource::~AppleDictationSource() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard guard(core_->lock);
    s = core_->session;
  }
  if (s) core_->tearDown(s, std::nullopt, core_);
}

DictationStream AppleDictationSource::start(const QString& localeIdentifier) {
  auto [stream, continuation] = DictationStream::make(StreamBuffering::unbounded());
  auto s = std::make_shared<Session>();
  s->continuation = continuation;
  std::shared_ptr<Session> previous;
  {
    std::lock_guard guard(core_->lock);
    // Swapped in one step under the lock, then the previous session is torn down outside it, since
    // tearDown takes the lock itself. The earlier stream ends without a failure.
    previous = std::exchange(core_->session, s);
  }
  if (previous) core_->tearDown(previous, std::nullopt, core_);

  std::weak_ptr<Core> weak = core_;
  std::weak_ptr<Session> weakSession = s;
  // Set before run starts, so a reader that ends the stream early still ends the session.
  continuation.setOnTermination([weak, weakSession](StreamTermination) {
    auto core = weak.lock();
    auto session = weakSession.lock();
    if (core && session) core->tearDown(session, std::nullopt, core);
  });
  s->run = TaskHandle::start([weak, s, localeIdentifier](CancellationToken) {
    return Core::run(weak, s, localeIdentifier);
  });
  return std::move(stream);
}

QCoro::Task<void> AppleDictationSource::stop() {
  std::shared_ptr<Session> s;
  {
    std::lock_guard guard(core_->lock);
    s = core_->session;
  }
  if (!s) co_return;
  auto deactivation = core_->tearDown(s, std::nullopt, core_);
  // Empty when another party tore the session down first; then there is nothing here to await.
  if (deactivation) co_await std::move(*deactivation);
}

}  // namespace quor
