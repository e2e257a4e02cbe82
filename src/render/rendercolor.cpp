#include "rendercolor.h"
