#include "app/Aplicacao.h"
#include "fixture.h"

#include <gtest/gtest.h>

using namespace app;
using namespace app::teste;
