// SPDX-License-Identifier: LGPL-2.1-or-later
// The program that this end-to-end binary runs unless told otherwise: the
// build gives each binary its own.
#include "tests/e2e.h"

const char* const e2e::default_program = TRAMUTEX_E2E_DEFAULT_PROGRAM;
