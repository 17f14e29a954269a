#include "tramuta/tramuta.h"
