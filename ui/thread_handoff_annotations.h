#pragma once
// Qt's event queue is not built with ThreadSanitizer, which therefore cannot
// see that an event posted on one thread is handed to another under Qt's own
// lock. Where our code hands an object over through that queue, these marks
// tell it so: the poster releases the object, the receiver acquires it. They
// are nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define TESSALY_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSALY_THREAD_SANITIZER 1
#endif
#endif

#ifdef TESSALY_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace tessaly {

inline void MarkHandedOver([[maybe_unused]] void* object) {
#ifdef TESSALY_THREAD_SANITIZER
  __tsan_release(object);
#endif
}

inline void MarkTakenOver([[maybe_unused]] void* object) {
#ifdef TESSALY_THREAD_SANITIZER
  __tsan_acquire(object);
#endif
}

}  // namespace tessaly
