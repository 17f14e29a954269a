// SPDX-License-Identifier: LGPL-2.1-or-later
// The messages of a run (messages.h) and the files of the command line
// (inputs.h), for the code that still includes them as one.
#ifndef TRAMUTEX_TRAMUTA_COMMON_H_
#define TRAMUTEX_TRAMUTA_COMMON_H_

#include "tramuta/inputs.h"
#include "tramuta/messages.h"

#endif  // TRAMUTEX_TRAMUTA_COMMON_H_
