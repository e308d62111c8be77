// Everything of the audio graph engine in one include.
#pragma once

#include "audio/AudioContext.h"
#include "audio/BaseAudioContext.h"
#include "audio/OfflineAudioContext.h"
#include "audio/errors.h"
