#include "QuorAudio/speech/speech_engine.h"
