// The mastering service on its worker: hands a mix to the one mastering thread and gets back the
// mastered stereo mix and its report. Callable from any thread; requests run one at a time, in
// order; the samples move to the worker and back, never shared.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "master/master.h"

namespace app {

// What a request ends with: the result, or the Portuguese text of why it failed.
struct Masterizacao {
    std::optional<master::Masterizado> pronto;
    std::string erro;
};

// master::masterizarAgora on the mastering worker; `fim` is called on the worker when it ends (the
// application posts it on to its own thread, as every worker result). Pass the mix with std::move to
// let its channels move to the worker.
void masterizar(master::Mix buf, std::string_view modo, std::function<void(Masterizacao)> fim);

// The same for a caller that waits (command-line tools, tests): the future fails with
// std::runtime_error carrying the text.
std::future<master::Masterizado> masterizar(master::Mix buf, std::string_view modo = "pista");

}  // namespace app
