// The mastering service on its worker: hands a mix to the one mastering thread and gets back the
// mastered stereo mix and its report. Callable from any thread; requests run one at a time, in
// order; the samples move to the worker and back, never shared.
#pragma once

#include <future>
#include <string_view>

#include "master/master.h"

namespace app {

// master::masterizarAgora on the mastering worker. The future fails with std::runtime_error
// carrying a Portuguese text. Pass the mix with std::move to let its channels move to the worker.
std::future<master::Masterizado> masterizar(master::Mix buf, std::string_view modo = "pista");

}  // namespace app
