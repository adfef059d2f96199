#pragma once
// Topic storage reports the programming interface's error codes.

#include "tomebox/title.h"
