#include "core/thread_name.h"

#include <pthread.h>

namespace kestrova::core {

void name_this_thread(const char* name) {
#ifdef __APPLE__
  // macOS names only the calling thread.
  pthread_setname_np(name);
#else
  pthread_setname_np(pthread_self(), name);
#endif
}

}  // namespace kestrova::core
